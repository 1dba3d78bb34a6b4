#!/usr/bin/env bash
# Installs whatever is missing: Debian packages, then the pinned npm icon packages. Quiet and quick
# when everything is already there.
#   bash scripts/setup.sh        what building, running, testing and packaging need (the default)
#   bash scripts/setup.sh run    only what building and running the program needs
set -euo pipefail
cd "$(dirname "$0")/.."

# Building and running the program (compilers, Qt, libraries, artwork and man-page tools, the
# virtual display that scripts/run.sh starts on a headless machine).
RUN_PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config git
    qtbase5-dev libqt5svg5-dev libqt5serialport5-dev libqcustomplot-dev
    libboost-stacktrace-dev libcpp-httplib-dev libqt5dbus5
    python3 nodejs npm
    librsvg2-bin icoutils help2man
    xvfb xauth openbox x11-utils
)
# Tests, sanitizer and fuzz builds, benchmarks, screenshots and the package checks.
TEST_PACKAGES=(
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format
    imagemagick
    util-linux iproute2 procps
    at-spi2-core python3-pyatspi dbus-daemon chromium
    dpkg-dev fakeroot file lintian desktop-file-utils appstream
)

case "${1:-all}" in
    run) PACKAGES=("${RUN_PACKAGES[@]}") ;;
    all) PACKAGES=("${RUN_PACKAGES[@]}" "${TEST_PACKAGES[@]}") ;;
    *)
        echo "usage: scripts/setup.sh [run|all]" >&2
        exit 2
        ;;
esac

missing=()
for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done
# A machine may have node and npm from elsewhere (not as Debian packages); keep those.
if command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1; then
    filtered=()
    for pkg in "${missing[@]}"; do
        [[ "$pkg" == nodejs || "$pkg" == npm ]] || filtered+=("$pkg")
    done
    missing=("${filtered[@]}")
fi

if ((${#missing[@]})); then
    echo "Installing Debian packages: ${missing[*]}"
    SUDO=""
    [[ $(id -u) -eq 0 ]] || SUDO="sudo"
    log=$(mktemp)
    if ! { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq \
        --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
        cat "$log" >&2
        echo "Package installation failed." >&2
        exit 1
    fi
    rm -f "$log"
fi

if [[ -f package.json ]]; then
    # npm's own node_modules/.package-lock.json leaves out the root entry, so a stamp copy of
    # the lock file tells whether node_modules matches it.
    if [[ ! -d node_modules ]] || ! cmp -s package-lock.json node_modules/.quarvel-lock-stamp; then
        echo "Installing npm packages"
        npm ci --no-audit --no-fund --loglevel=error >/dev/null
        cp package-lock.json node_modules/.quarvel-lock-stamp
    fi
fi
