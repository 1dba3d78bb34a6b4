#!/usr/bin/env bash
# Pictures of the widget kit and the plot views under a virtual display (Xvfb :98).
# quarvel-gallery saves one PNG per subject; while its window is up, the whole screen is taken
# as well (screen.png). Usage: scripts/gallery-screenshots.sh [output-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

BUILD=${BUILD:-build}
OUT=$(realpath -m "${1:-$BUILD/gallery-shots}")
NUM=${GALLERY_DISPLAY:-98}
mkdir -p "$OUT"

cmake --build "$BUILD" -j2 --target quarvel-gallery >/dev/null

if [[ -e /tmp/.X11-unix/X$NUM ]]; then
    echo "Display :$NUM is already in use" >&2
    exit 1
fi
Xvfb ":$NUM" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
gallery=""
cleanup() {
    [[ -n "$gallery" ]] && kill "$gallery" 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    wait 2>/dev/null || true
}
trap cleanup EXIT

deadline=$((SECONDS + 20))
until [[ -e /tmp/.X11-unix/X$NUM ]]; do
    ((SECONDS < deadline)) || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done

log="$OUT/gallery.log"
DISPLAY=":$NUM" QT_QPA_PLATFORM=xcb "$BUILD/gallery/quarvel-gallery" --out "$OUT" --hold 5000 >"$log" 2>&1 &
gallery=$!
deadline=$((SECONDS + 60))
until grep -q '^READY' "$log"; do
    if ! kill -0 "$gallery" 2>/dev/null || ((SECONDS >= deadline)); then
        cat "$log" >&2
        echo "The gallery did not come up" >&2
        exit 1
    fi
    sleep 0.2
done
DISPLAY=":$NUM" /usr/bin/import -window root "$OUT/screen.png"
wait "$gallery"
status=$?
gallery=""
cat "$log"
exit $status
