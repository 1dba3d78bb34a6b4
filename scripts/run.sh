#!/usr/bin/env bash
# Installs what is missing, builds, starts the simulated test system on 127.0.0.1 and then the
# application against it. The simulator stops when the application exits.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

bash scripts/setup.sh run
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUARVEL_BUILD_TESTS=OFF -DQUARVEL_BUILD_BENCH=OFF >/dev/null
cmake --build build -j "$(nproc)" | grep -Ev '^\[[0-9]+/[0-9]+\] ' || true
test "${PIPESTATUS[0]}" -eq 0

SIM=build/sim/quarvel-sim
APP=build/src/gui/quarvel
sim_pid=""
if [[ -x $SIM ]]; then
    "$SIM" --address 127.0.0.1 --time-scale "${QUARVEL_SIM_TIME_SCALE:-60}" --log build/sim-commands.log \
        >build/sim.out 2>&1 &
    sim_pid=$!
    trap '[[ -n $sim_pid ]] && kill $sim_pid 2>/dev/null || true' EXIT
    sleep 0.3
fi
xvfb_pid=""
if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
    # Headless machine: run on a virtual display of our own (loopback only, no TCP).
    display=99
    while [[ -e /tmp/.X${display}-lock ]]; do display=$((display + 1)); done
    Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
    for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
    openbox >/dev/null 2>&1 &
    wm_pid=$!
    trap '[[ -n $sim_pid ]] && kill $sim_pid 2>/dev/null; kill $wm_pid $xvfb_pid 2>/dev/null || true' EXIT
    echo "No display found: running on the virtual display $DISPLAY (look with: DISPLAY=$DISPLAY import -window root shot.png)."
fi
"$APP"
