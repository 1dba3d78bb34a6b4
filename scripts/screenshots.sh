#!/usr/bin/env bash
# Screenshots under Xvfb: the splash screen with its progress bar, the maximised main window, its two
# menus opened, and the About and licence windows.
# A small window manager (openbox) runs so that "maximised" means something. Output: PNG files in
# the folder given as the first argument (default build/screenshots) and the run's log file.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

OUT=${1:-build/screenshots}
mkdir -p "$OUT"
if [[ ! -f build/build.ninja ]]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build build -j2 --target quarvel splash_preview menu_preview >/dev/null

# The first free display from 99 on, or the one named by QUARVEL_XVFB_DISPLAY.
display=${QUARVEL_XVFB_DISPLAY:-99}
while [[ -e /tmp/.X${display}-lock ]]; do display=$((display + 1)); done
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
}
trap cleanup EXIT

Xvfb ":$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
openbox >/dev/null 2>&1 &
pids+=($!)

# The program's temporary folder (and so its log) is a fresh one.
run_tmp=$(mktemp -d)
export TMPDIR=$run_tmp
mkdir -m 700 "$run_tmp/runtime"
export XDG_RUNTIME_DIR=$run_tmp/runtime

wait_for_window() { # name
    for _ in $(seq 200); do
        if xwininfo -root -tree | grep -q "\"$1\""; then return 0; fi
        sleep 0.1
    done
    echo "window \"$1\" did not appear" >&2
    return 1
}

build/tests/gui/splash_preview >/dev/null 2>&1 &
splash_pid=$!
pids+=($splash_pid)
wait_for_window "Quarvel splash preview"
sleep 1 # let it paint
import -window root "$OUT/splash.png"
kill $splash_pid

build/src/gui/quarvel >"$OUT/quarvel.stderr" 2>&1 &
quarvel_pid=$!
pids+=($quarvel_pid)
main_title="Zelvan Quarvel $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)"
wait_for_window "$main_title"
sleep 1.5 # maximise, then paint
import -window root "$OUT/main-window.png"
cp "$run_tmp/Zelvan Quarvel.log" "$OUT/quarvel.log"
kill $quarvel_pid
wait $quarvel_pid 2>/dev/null || true

# The menus and the information windows, each over the main window.
for shot in file:menu-file help:menu-help about:about-window license:license-window; do
    build/tests/gui/menu_preview "${shot%%:*}" >/dev/null 2>&1 &
    preview_pid=$!
    pids+=($preview_pid)
    wait_for_window "$main_title"
    case ${shot%%:*} in
        about) wait_for_window "About" ;;
        license) wait_for_window "Zelvan Quarvel License" ;;
    esac
    sleep 2 # maximise, open the menu, then paint
    import -window root "$OUT/${shot##*:}.png"
    kill $preview_pid
    wait $preview_pid 2>/dev/null || true
done
rm -rf "$run_tmp"
echo "Screenshots in $OUT: splash.png main-window.png menu-file.png menu-help.png about-window.png" \
    "license-window.png (log: quarvel.log)"
