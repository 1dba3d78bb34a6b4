#!/usr/bin/env bash
# Pictures of the plot extras under a virtual display (Xvfb :56 unless EXTRAS_DISPLAY says
# otherwise): the real main window (tests/gui/run_preview) against a simulated test system on a
# pseudo-terminal, with the characterisation plot's current axis logarithmic (as kept in the
# settings store), and the picture quarvel-cli draws:
#   window-sweep-running.png   a four-pixel sweep with hysteresis, second pixel, progress in the
#                              status bar
#   window-sweep-done.png      the same sweep finished: nothing in the status bar
#   window-lifetime-running.png  a lifetime test of four pixels with its progress in the status bar
#   cli-ivl-plot.png           the PNG that quarvel-cli ivl --plot writes
# Usage: scripts/extras-screenshots.sh [output-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

BUILD=${BUILD:-build}
OUT=$(realpath -m "${1:-$BUILD/extras-shots}")
NUM=${EXTRAS_DISPLAY:-56}
mkdir -p "$OUT"
cmake --build "$BUILD" -j2 --target run_preview quarvel-cli quarvel-sim >/dev/null

if [[ -e /tmp/.X11-unix/X$NUM ]]; then
    echo "Display :$NUM is already in use" >&2
    exit 1
fi
SANDBOX=$(mktemp -d)
export HOME=$SANDBOX/home XDG_CONFIG_HOME=$SANDBOX/config TMPDIR=$SANDBOX/tmp LOCALAPPDATA=$SANDBOX/local
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Zelvan" "$TMPDIR" "$LOCALAPPDATA" "$SANDBOX/data"
mkdir -m 700 "$SANDBOX/runtime" && export XDG_RUNTIME_DIR=$SANDBOX/runtime

pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$SANDBOX"
}
trap cleanup EXIT

Xvfb ":$NUM" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
"$BUILD/sim/quarvel-sim" --no-tcp --serial --no-discovery >"$SANDBOX/sim.out" 2>&1 &
pids+=($!)
deadline=$((SECONDS + 20))
until grep -qo '/dev/pts/[0-9]*' "$SANDBOX/sim.out"; do
    ((SECONDS < deadline)) || { echo "simulator did not start" >&2; cat "$SANDBOX/sim.out" >&2; exit 1; }
    sleep 0.2
done
PTS=$(grep -o '/dev/pts/[0-9]*' "$SANDBOX/sim.out" | head -1)
until [[ -e /tmp/.X11-unix/X$NUM ]]; do sleep 0.2; done
export DISPLAY=:$NUM QT_QPA_PLATFORM=xcb

# The window and quarvel-cli keep to the same settings store: the current axis is logarithmic.
printf '[plots]\nIVL\\primary_logarithmic=true\n' >"$XDG_CONFIG_HOME/Zelvan/Quarvel.conf"

shoot() { # mode, picture
    mkdir -p "$SANDBOX/data-$1"
    rm -f "$SANDBOX/ready"
    "$BUILD/tests/gui/run_preview" "$1" "$PTS" "$SANDBOX/data-$1" "$SANDBOX/ready" >"$SANDBOX/$1.out" 2>&1 &
    local pid=$!
    pids+=($pid)
    for _ in $(seq 6000); do [[ -f "$SANDBOX/ready" ]] && break; sleep 0.1; done
    [[ -f "$SANDBOX/ready" ]] || { echo "the $1 run did not reach its state" >&2; cat "$SANDBOX/$1.out" >&2; exit 1; }
    /usr/bin/import -display ":$NUM" -window root "$OUT/$2"
    echo "$OUT/$2"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
shoot ivl-running window-sweep-running.png
shoot ivl window-sweep-done.png
shoot lifetime window-lifetime-running.png

printf '[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 1\r\nosr = 0\r\n\r\n[IVL]\r\nmeas_light = 1\r\nstart_v = 0.0\r\nend_v = 6.0\r\ninc_v = 0.1\r\nsettle_time = 0.0\r\nhysteresis = 0\r\n\r\n[DEVICE]\r\npixel_list = [2, 5, 7, 8]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n[SAVE]\r\nauto_save = 1\r\ndirectory = %s\r\ndevice = Shot\r\n\r\n' "$SANDBOX/data" >"$SANDBOX/ivl.ini"
QT_QPA_PLATFORM=offscreen "$BUILD/cli/quarvel-cli" ivl --profile "$SANDBOX/ivl.ini" --address "$PTS" \
    --plot "$OUT/cli-ivl-plot.png"
echo "$OUT/cli-ivl-plot.png"
