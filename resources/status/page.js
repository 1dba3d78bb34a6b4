"use strict";
// The page asks the same server for everything; a token in the page's own address goes along.
const token = new URLSearchParams(window.location.search).get("token");
const query = token ? "?token=" + encodeURIComponent(token) : "";
const percents = ["95", "90", "80", "70", "50"];

function text(id, value) {
  document.getElementById(id).textContent = value === null || value === undefined ? "–" : String(value);
}

function number(value, digits) {
  return value === null || value === undefined ? "–" : Number(value).toPrecision(digits || 4);
}

function hours(value) {
  return value === null || value === undefined ? "–" : Number(value).toFixed(2) + " h";
}

function ltCell(lt) {
  const cell = document.createElement("td");
  if (!lt) {
    cell.textContent = "–";
    return cell;
  }
  if (lt.withheld) {
    cell.textContent = "withheld";
    cell.className = "withheld";
    cell.title = typeof lt.withheld === "string" ? lt.withheld : (lt.reason || "");
    return cell;
  }
  let shown = Number(lt.hours).toPrecision(4);
  if (lt.extrapolated) {
    shown += lt.beyond_data !== null && lt.beyond_data > 6 ? " *!" : " *";
    cell.className = "projected";
  }
  if (lt.low !== undefined && lt.high !== undefined && lt.low !== null && lt.high !== null)
    shown += " (" + Number(lt.low).toPrecision(3) + "–" + Number(lt.high).toPrecision(3) + ")";
  cell.textContent = shown;
  return cell;
}

function pixelRow(p) {
  const row = document.createElement("tr");
  row.id = "pixel-" + p.pixel;
  row.className = String(p.state).replace(" ", "-");
  const cells = [
    "Pixel " + p.pixel,
    p.state + (p.reason ? " (" + p.reason + ")" : ""),
    number(p.l_over_l0),
    number(p.current),
    number(p.voltage),
  ];
  for (const value of cells) {
    const cell = document.createElement("td");
    cell.textContent = value;
    row.appendChild(cell);
  }
  for (const percent of percents)
    row.appendChild(ltCell(p.lt ? p.lt[percent] : null));
  return row;
}

function showLifetime(life) {
  const section = document.getElementById("lifetime");
  section.hidden = !life;
  if (!life)
    return;
  text("lifetime-state", life.state);
  text("lifetime-device", life.device || "–");
  text("lifetime-started", life.started ? new Date(life.started).toLocaleString() : "–");
  text("lifetime-elapsed", hours(life.elapsed_h));
  text("lifetime-left", hours(life.time_left_h));
  text("lifetime-cycles", life.cycles);
  const total = (life.elapsed_h || 0) + (life.time_left_h || 0);
  document.getElementById("lifetime-progress").style.width =
    total > 0 ? Math.min(100, (100 * (life.elapsed_h || 0)) / total) + "%" : "0";
  const body = document.getElementById("pixels");
  body.replaceChildren(...life.pixels.map(pixelRow));
  document.body.dataset.cycles = String(life.cycles);
  const plot = document.getElementById("plot");
  if (life.cycles > 0) {
    plot.hidden = false;
    // The picture of the plot as the window shows it, which costs the window least to give.
    plot.src = "/plot.png" + (query ? query + "&" : "?") + "cycle=" + life.cycles;
  }
}

function showCharacterisation(c) {
  const section = document.getElementById("characterisation");
  section.hidden = !c;
  if (!c)
    return;
  text("char-state", c.state);
  text("char-device", c.device || "–");
  text("char-pixel", c.pixel);
  text("char-point", c.point === null ? null : c.point + " of " + c.points);
}

function messageItem(m) {
  const item = document.createElement("li");
  item.className = m.error ? "error" : "";
  const time = m.time ? new Date(m.time).toLocaleTimeString() : "";
  item.textContent = time + " [" + m.tab + "] " + m.text;
  return item;
}

function showMessages(messages) {
  const list = document.getElementById("messages");
  list.replaceChildren(...messages.slice().reverse().map(messageItem));
}

function show(status) {
  const s = status.software || {};
  text("software", (s.program || "") + " " + (s.version || ""));
  showLifetime(status.lifetime);
  showCharacterisation(status.characterisation);
  showMessages(status.messages || []);
}

function connection(state) {
  const element = document.getElementById("connection");
  element.textContent = state;
  element.className = "connection " + (state === "live" ? "live" : "lost");
}

fetch("/api/status" + query)
  .then((response) => (response.ok ? response.json() : Promise.reject(response.status)))
  .then(show)
  .catch((status) => connection(status === 401 ? "access token needed" : "no answer"));

const events = new EventSource("/events" + query);
let updates = 0;
events.addEventListener("status", (e) => {
  connection("live");
  show(JSON.parse(e.data));
  document.body.dataset.updates = String(++updates);
});
events.addEventListener("message", (e) => {
  const list = document.getElementById("messages");
  list.insertBefore(messageItem(JSON.parse(e.data)), list.firstChild);
  while (list.children.length > 50)
    list.removeChild(list.lastChild);
});
events.onerror = () => connection("reconnecting…");

// The program draws the plot when someone has asked for it: the first ask may come before any
// drawing, so a missing picture is asked for again a little later.
document.getElementById("plot").addEventListener("error", (e) => {
  const plot = e.target;
  const asked = plot.src;
  setTimeout(() => {
    if (plot.src === asked)
      plot.src = asked.replace(/([?&]cycle=\d+)(&retry=\d+)?$/, "$1&retry=" + Date.now());
  }, 3000);
});
