#!/usr/bin/env bash
# Pictures of the plot extras under a virtual display (Xvfb :55 unless EXTRAS_DISPLAY says
# otherwise), against a simulated test system on a pseudo-terminal:
#   ivl-log-sweep.png   a four-pixel sweep on a logarithmic current axis, status bar during the run
#   ivl-log-done.png    the same sweep finished (nothing in the status bar)
#   lifetime-run.png    a lifetime test with its progress in the status bar
#   cli-ivl-plot.png    the PNG that quarvel-cli ivl --plot writes (logarithmic current axis, as
#                       kept in the settings store)
# Usage: scripts/extras-screenshots.sh [output-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

BUILD=${BUILD:-build}
OUT=$(realpath -m "${1:-$BUILD/extras-shots}")
NUM=${EXTRAS_DISPLAY:-55}
mkdir -p "$OUT"
cmake --build "$BUILD" -j2 --target plot_run_preview quarvel-cli quarvel-sim >/dev/null

if [[ -e /tmp/.X11-unix/X$NUM ]]; then
    echo "Display :$NUM is already in use" >&2
    exit 1
fi
SANDBOX=$(mktemp -d)
export HOME=$SANDBOX/home XDG_CONFIG_HOME=$SANDBOX/config TMPDIR=$SANDBOX/tmp LOCALAPPDATA=$SANDBOX/local
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Zelvan" "$TMPDIR" "$LOCALAPPDATA" "$SANDBOX/data"

pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$SANDBOX"
}
trap cleanup EXIT

Xvfb ":$NUM" -screen 0 1440x960x24 -nolisten tcp >/dev/null 2>&1 &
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

shot() { /usr/bin/import -display ":$NUM" -window root "$OUT/$1"; echo "$OUT/$1"; }

"$BUILD/tests/gui/plot_run_preview" ivl "$PTS" --log &
preview=$!
pids+=($preview)
sleep 25
shot ivl-log-sweep.png
sleep 50
shot ivl-log-done.png
kill "$preview"
wait "$preview" 2>/dev/null || true

"$BUILD/tests/gui/plot_run_preview" lifetime "$PTS" &
preview=$!
pids+=($preview)
sleep 20
shot lifetime-run.png
kill "$preview"
wait "$preview" 2>/dev/null || true

# quarvel-cli keeps to the same settings store as the window: the current axis is logarithmic.
printf '[plots]\nIVL\\primary_logarithmic=true\n' >"$XDG_CONFIG_HOME/Zelvan/Quarvel.conf"
printf '[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 1\r\nosr = 0\r\n\r\n[IVL]\r\nmeas_light = 1\r\nstart_v = 0.0\r\nend_v = 6.0\r\ninc_v = 0.1\r\nsettle_time = 0.0\r\nhysteresis = 0\r\n\r\n[DEVICE]\r\npixel_list = [2, 5, 7, 8]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n[SAVE]\r\nauto_save = 1\r\ndirectory = %s\r\ndevice = Shot\r\n\r\n' "$SANDBOX/data" >"$SANDBOX/ivl.ini"
QT_QPA_PLATFORM=offscreen "$BUILD/cli/quarvel-cli" ivl --profile "$SANDBOX/ivl.ini" --address "$PTS" \
    --plot "$OUT/cli-ivl-plot.png"
echo "$OUT/cli-ivl-plot.png"
