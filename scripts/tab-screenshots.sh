#!/usr/bin/env bash
# Pictures of both measurement tabs of the running main window under a virtual display:
#   window-1440x960-<tab>.png   the window (without frame) at its minimum size, 1440 x 960
#   window-1920x1080-<tab>.png  a 1920 x 1080 screen, the window maximised
#   window-scale2-<tab>.png     QT_SCALE_FACTOR=2, the window (without frame) at 1440 x 960
#                               logical pixels, so 2880 x 1920 device pixels
# <tab> is "characterisation" or "lifetime". A small window manager (openbox) maximises the
# window. Each run starts from a fresh home, settings store and profile folder; the current tab
# comes from the settings store. Usage: scripts/tab-screenshots.sh [output-dir]
# The display number is TAB_SHOTS_DISPLAY (default 51).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

BUILD=${BUILD:-build}
OUT=$(realpath -m "${1:-$BUILD/tab-shots}")
NUM=${TAB_SHOTS_DISPLAY:-51}
mkdir -p "$OUT"
cmake --build "$BUILD" -j2 --target quarvel >/dev/null
# The main window's title carries the version set in project(VERSION).
TITLE="Zelvan Quarvel $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"

if [[ -e /tmp/.X11-unix/X$NUM || -e /tmp/.X$NUM-lock ]]; then
    echo "Display :$NUM is already in use" >&2
    exit 1
fi

pids=()
sandbox=$(mktemp -d)
stop_all() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill "${pids[i]}" 2>/dev/null || true; done
    wait 2>/dev/null || true
    pids=()
}
trap 'stop_all; rm -rf "$sandbox"' EXIT

wait_for_window() { # name
    for _ in $(seq 300); do
        if xwininfo -root -tree 2>/dev/null | grep -q "\"$1\""; then return 0; fi
        sleep 0.1
    done
    echo "window \"$1\" did not appear" >&2
    return 1
}

# shot <screen WxH> <maximised> <tab index> <file> [extra environment...]
shot() {
    local screen=$1 maximised=$2 tab=$3 file=$4
    shift 4
    local home="$sandbox/$(basename "$file" .png)"
    mkdir -p "$home/config/Zelvan" "$home/localappdata" "$home/tmp" "$home/runtime"
    chmod 700 "$home/runtime"
    # A window that is not maximised opens at its minimum size, at the top-left corner.
    printf '[MainWindow]\nactive_tab=%s\nmaximised=%s\npos=@Point(0 0)\ngeometry=@Rect(0 0 1 1)\n' \
        "$tab" "$maximised" >"$home/config/Zelvan/Quarvel.conf"

    Xvfb ":$NUM" -screen 0 "${screen}x24" -nolisten tcp >/dev/null 2>&1 &
    pids+=($!)
    for _ in $(seq 100); do DISPLAY=":$NUM" xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
    DISPLAY=":$NUM" openbox >/dev/null 2>&1 &
    pids+=($!)
    env DISPLAY=":$NUM" QT_QPA_PLATFORM=xcb HOME="$home" XDG_CONFIG_HOME="$home/config" \
        LOCALAPPDATA="$home/localappdata" TMPDIR="$home/tmp" XDG_RUNTIME_DIR="$home/runtime" "$@" \
        "$BUILD/src/gui/quarvel" >"$home/stderr.txt" 2>&1 &
    pids+=($!)
    if ! DISPLAY=":$NUM" wait_for_window "$TITLE"; then
        cat "$home/stderr.txt" >&2
        return 1
    fi
    sleep 2 # splash gone, maximised, painted
    if [[ $maximised == true ]]; then
        DISPLAY=":$NUM" import -window root "$OUT/$file"
    else
        local id
        # The window's own X window (its client area), not the frame the window manager adds.
        id=$(DISPLAY=":$NUM" xwininfo -root -tree | awk -v title="\"$TITLE\"" 'index($0, title) {print $1, $NF, $(NF-1)}')
        id=${id%%$'\n'*}
        echo "window: $id" >&2 # id, then its size: a window larger than 1440 x 960 did not fit
        DISPLAY=":$NUM" timeout 60 import -window "${id%% *}" "$OUT/$file"
    fi
    stop_all
}

for tab in 0 1; do
    name=$([[ $tab == 0 ]] && echo characterisation || echo lifetime)
    shot 1920x1080 false "$tab" "window-1440x960-$name.png"
    shot 1920x1080 true "$tab" "window-1920x1080-$name.png"
    shot 3200x2200 false "$tab" "window-scale2-$name.png" QT_SCALE_FACTOR=2
done
echo "Screenshots in $OUT"
