#!/usr/bin/env bash
# Prints the accessibility tree of both measurement tabs, as screen readers see it, and checks
# every control is found by its name (scripts/a11y_tree.py). The program runs under a virtual
# display (A11Y_DISPLAY, default 51) in a private session bus with the AT-SPI bus, from a fresh
# home, settings store and profile folder. Needs at-spi2-core and python3-pyatspi (scripts/setup.sh).
# A11Y_SCRIPT names another reader script to run in the same session (for a look at the raw tree).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

BUILD=${BUILD:-build}
NUM=${A11Y_DISPLAY:-51}
cmake --build "$BUILD" -j2 --target quarvel >/dev/null

if [[ -e /tmp/.X11-unix/X$NUM || -e /tmp/.X$NUM-lock ]]; then
    echo "Display :$NUM is already in use" >&2
    exit 1
fi
sandbox=$(mktemp -d)
mkdir -p "$sandbox/config" "$sandbox/localappdata" "$sandbox/tmp" "$sandbox/runtime"
chmod 700 "$sandbox/runtime"
Xvfb ":$NUM" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; wait 2>/dev/null || true; rm -rf "$sandbox"' EXIT
for _ in $(seq 100); do DISPLAY=":$NUM" xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

export DISPLAY=":$NUM" QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOME="$sandbox" \
    XDG_CONFIG_HOME="$sandbox/config" LOCALAPPDATA="$sandbox/localappdata" TMPDIR="$sandbox/tmp" \
    XDG_RUNTIME_DIR="$sandbox/runtime" BUILD

# Inside the session bus: the AT-SPI bus, then the program, then the reader; all end with it.
dbus-run-session -- bash -c '
    /usr/libexec/at-spi-bus-launcher --launch-immediately >/dev/null 2>&1 &
    launcher=$!
    "$BUILD/src/gui/quarvel" >"$TMPDIR/quarvel.stderr" 2>&1 &
    app=$!
    status=0
    /usr/bin/python3 ${A11Y_SCRIPT:-scripts/a11y_tree.py} || status=$?
    kill $app $launcher 2>/dev/null || true
    wait 2>/dev/null || true
    exit $status
'
