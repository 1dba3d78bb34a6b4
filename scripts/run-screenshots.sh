#!/usr/bin/env bash
# Screenshots under Xvfb of the main window driven against quarvel-sim: a finished four-pixel IVL
# run with hysteresis, and a lifetime test of four pixels while it runs. Output: PNG files in the
# folder given as the first argument (default build/screenshots). The display number can be set
# with QUARVEL_SCREENSHOT_DISPLAY (default: the first free one from 99).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

OUT=${1:-build/screenshots}
mkdir -p "$OUT"
if [[ ! -f build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j2 --target run_preview quarvel-sim >/dev/null

display=${QUARVEL_SCREENSHOT_DISPLAY:-99}
while [[ -e /tmp/.X${display}-lock ]]; do display=$((display + 1)); done
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
work=$(mktemp -d)
trap cleanup EXIT

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)

# Profiles, window state and the log of these runs stay in the work folder.
export TMPDIR=$work LOCALAPPDATA=$work/appdata XDG_CONFIG_HOME=$work/config
mkdir -m 700 "$work/runtime" && export XDG_RUNTIME_DIR=$work/runtime

address=127.0.0.$((200 + RANDOM % 50))
build/sim/quarvel-sim --address "$address" --log "$work/sim.log" >/dev/null 2>&1 &
pids+=($!)
sleep 1

shoot() { # mode, picture
    mkdir -p "$work/data-$1"
    rm -f "$work/ready"
    build/tests/gui/run_preview "$1" "$address" "$work/data-$1" "$work/ready" >"$work/$1.out" 2>&1 &
    local pid=$!
    for _ in $(seq 6000); do [[ -f "$work/ready" ]] && break; sleep 0.1; done
    [[ -f "$work/ready" ]] || { echo "the $1 run did not reach its state" >&2; cat "$work/$1.out" >&2; exit 1; }
    import -window root "$OUT/$2"
    kill "$pid"
    wait "$pid" 2>/dev/null || true
}
shoot ivl ivl-hysteresis-finished.png
shoot lifetime lifetime-running.png
echo "Screenshots in $OUT: ivl-hysteresis-finished.png lifetime-running.png"
