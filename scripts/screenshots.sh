#!/usr/bin/env bash
# Screenshots under a virtual display (Xvfb, loopback only, with the openbox window manager so that
# "maximised" means something), each set into its own folder under build/screenshots (or
# SCREENSHOT_DIR). One display, one simulated test system (TCP on a 127.0.0.x address and a
# pseudo-terminal) and a fresh home, settings store, profile folder and temporary folder per
# picture serve every set.
#
# Usage: scripts/screenshots.sh [SET...]     (no set: all of them)
#        scripts/screenshots.sh --help
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/env.sh

usage() {
    cat <<'EOF'
Usage: scripts/screenshots.sh [SET...]

Takes screenshots under Xvfb into build/screenshots/<set>/ (SCREENSHOT_DIR overrides the folder).
Without a set, takes all of them. The sets:

  window   the splash screen, the maximised main window, its two menus opened, the About and
           licence windows (splash.png main-window.png menu-file.png menu-help.png
           about-window.png license-window.png, and the run's log quarvel.log)
  tabs     both measurement tabs at the window's minimum size (1440 x 960), maximised on a
           1920 x 1080 screen, and at QT_SCALE_FACTOR=2 (window-1440x960-<tab>.png,
           window-1920x1080-<tab>.png, window-scale2-<tab>.png; <tab> is characterisation or
           lifetime)
  runs     the window driven against quarvel-sim over TCP: a finished four-pixel sweep with
           hysteresis, a four-pixel lifetime test while it runs, and one whose shorted pixel 2 its
           rules have switched out, and a sweep whose light sensor clips at the "5000 lx" range
           beside a dead pixel, and a lifetime test whose system went away for a while
           (ivl-hysteresis-finished.png lifetime-running.png lifetime-pixel-switched-out.png
           ivl-saturated.png lifetime-connection-restored.png)
  extras   the window against quarvel-sim on a pseudo-terminal with the characterisation plot's
           current axis logarithmic: a sweep running and finished, a lifetime test running, and
           the picture quarvel-cli ivl --plot draws (window-sweep-running.png
           window-sweep-done.png window-lifetime-running.png cli-ivl-plot.png)
  gallery  the widget kit and the plot views, one picture per subject, and the whole screen
           (screen.png)
  viewer   the data viewer on saved runs of quarvel-sim made by quarvel-cli: sweeps with
           hysteresis of two devices and four lifetime tests of pixels ageing at different
           rates (viewer-ivl.png viewer-lifetime.png, and the files in data/)
EOF
}

ALL_SETS=(window tabs runs extras gallery viewer)
sets=()
for arg in "$@"; do
    case $arg in
        -h | --help)
            usage
            exit 0
            ;;
        window | tabs | runs | extras | gallery | viewer) sets+=("$arg") ;;
        *)
            echo "screenshots.sh: unknown set \"$arg\" (see --help)" >&2
            exit 2
            ;;
    esac
done
((${#sets[@]})) || sets=("${ALL_SETS[@]}")

BUILD=${BUILD:-build}
OUT=$(realpath -m "${SCREENSHOT_DIR:-$BUILD/screenshots}")
if [[ ! -f $BUILD/build.ninja ]]; then
    cmake -S . -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$BUILD" -j2 --target quarvel quarvel-cli quarvel-sim quarvel-gallery splash_preview menu_preview \
    run_preview viewer_preview >/dev/null
# The main window's title carries the version set in project(VERSION).
TITLE="Zelvan Quarvel $(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")"

work=$(mktemp -d)
display_pids=()
other_pids=()
stop() { # pid...: ends those processes and waits for them
    for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
    for pid in "$@"; do wait "$pid" 2>/dev/null || true; done
}
cleanup() {
    stop "${other_pids[@]}"
    stop "${display_pids[@]}"
    rm -rf "$work"
}
trap cleanup EXIT

# ---- the display ---------------------------------------------------------------------------------
screen_size=""
display=${QUARVEL_SCREENSHOT_DISPLAY:-99}
while [[ -e /tmp/.X${display}-lock || -e /tmp/.X11-unix/X${display} ]]; do display=$((display + 1)); done
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb

use_screen() { # WxH: a display of that size with its window manager, started afresh when the size changes
    [[ $screen_size == "$1" ]] && return 0
    stop "${display_pids[@]}"
    display_pids=()
    Xvfb "$DISPLAY" -screen 0 "${1}x24" -nolisten tcp >/dev/null 2>&1 &
    display_pids+=($!)
    for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done
    xwininfo -root >/dev/null 2>&1 || { echo "Xvfb did not start on $DISPLAY" >&2; exit 1; }
    openbox >/dev/null 2>&1 &
    display_pids+=($!)
    screen_size=$1
}

wait_for_window() { # name
    for _ in $(seq 300); do
        if xwininfo -root -tree 2>/dev/null | grep -q "\"$1\""; then return 0; fi
        sleep 0.1
    done
    echo "window \"$1\" did not appear" >&2
    return 1
}

# ---- a fresh home per picture --------------------------------------------------------------------
fresh_home() { # name: a home, settings store, profile folder and temporary folder of its own
    local home=$work/homes/$1
    rm -rf "$home"
    mkdir -p "$home/home" "$home/config/Zelvan" "$home/localappdata" "$home/tmp" "$home/data"
    mkdir -m 700 "$home/runtime"
    export HOME=$home/home XDG_CONFIG_HOME=$home/config LOCALAPPDATA=$home/localappdata TMPDIR=$home/tmp \
        XDG_RUNTIME_DIR=$home/runtime
    HOME_DIR=$home
}

# ---- the simulated test system -------------------------------------------------------------------
SIM_ADDRESS=""
SIM_PTS=""
start_simulator() {
    [[ -n $SIM_ADDRESS ]] && return 0
    SIM_ADDRESS=127.0.0.$((200 + RANDOM % 50))
    "$BUILD/sim/quarvel-sim" --address "$SIM_ADDRESS" --serial --log "$work/sim.log" >"$work/sim.out" 2>&1 &
    other_pids+=($!)
    local deadline=$((SECONDS + 20))
    until grep -qo '/dev/pts/[0-9]*' "$work/sim.out"; do
        ((SECONDS < deadline)) || { echo "the simulator did not start" >&2; cat "$work/sim.out" >&2; exit 1; }
        sleep 0.2
    done
    SIM_PTS=$(grep -o '/dev/pts/[0-9]*' "$work/sim.out" | head -1)
}

# shoot_when_ready <pid> <output> <tenths of a second> <picture> <what failed>: once the preview
# program started as pid has written $work/ready, the screen into picture; the program is ended
# either way.
shoot_when_ready() {
    local pid=$1 output=$2 tenths=$3 picture=$4 failure=$5
    for _ in $(seq "$tenths"); do [[ -f "$work/ready" ]] && break; sleep 0.1; done
    if [[ ! -f "$work/ready" ]]; then
        echo "$failure" >&2
        cat "$output" >&2
        stop "$pid"
        exit 1
    fi
    import -window root "$picture"
    stop "$pid"
}

# run_shot <mode> <address> <picture>: the real window in a run_preview mode, photographed once
# it has reached the state that mode holds.
run_shot() {
    local mode=$1 address=$2 picture=$3
    rm -f "$work/ready"
    "$BUILD/tests/gui/run_preview" "$mode" "$address" "$HOME_DIR/data" "$work/ready" >"$work/$mode.out" 2>&1 &
    shoot_when_ready $! "$work/$mode.out" 6000 "$picture" "the $mode run did not reach its state"
}

# own_simulator_shot <mode> <picture> <simulator option...>: run_shot against a simulator of the
# mode's own, started with those options. It answers the window's search on a port of its own, so
# that the search finds it alone and the shared simulator is not driven by that run.
own_addresses=()
own_simulator_shot() {
    local mode=$1 picture=$2 address
    shift 2
    while :; do
        address=127.0.0.$((200 + RANDOM % 50))
        [[ " $SIM_ADDRESS ${own_addresses[*]} " == *" $address "* ]] || break
    done
    own_addresses+=("$address")
    local port=$((40000 + RANDOM % 20000))
    "$BUILD/sim/quarvel-sim" --address "$address" --discovery-port "$port" "$@" >"$work/sim-$mode.out" 2>&1 &
    other_pids+=($!)
    fresh_home "runs-$mode"
    export QUARVEL_DISCOVERY_PORT=$port
    run_shot "$mode" "$address" "$picture"
    unset QUARVEL_DISCOVERY_PORT
}

# ---- the sets ------------------------------------------------------------------------------------
shoot_window() {
    local out=$1
    use_screen 1920x1080
    fresh_home window
    "$BUILD/tests/gui/splash_preview" >/dev/null 2>&1 &
    local pid=$!
    wait_for_window "Quarvel splash preview"
    sleep 1 # let it paint
    import -window root "$out/splash.png"
    stop "$pid"

    "$BUILD/src/gui/quarvel" >"$out/quarvel.stderr" 2>&1 &
    pid=$!
    wait_for_window "$TITLE"
    sleep 1.5 # maximise, then paint
    import -window root "$out/main-window.png"
    cp "$TMPDIR/Zelvan Quarvel.log" "$out/quarvel.log"
    stop "$pid"

    # The menus and the information windows, each over the main window.
    for shot in file:menu-file help:menu-help about:about-window license:license-window \
        remote-status:remote-status; do
        "$BUILD/tests/gui/menu_preview" "${shot%%:*}" >/dev/null 2>&1 &
        pid=$!
        wait_for_window "$TITLE"
        case ${shot%%:*} in
            about) wait_for_window "About" ;;
            license) wait_for_window "Zelvan Quarvel License" ;;
            remote-status) wait_for_window "Remote Status" ;;
        esac
        sleep 2 # maximise, open the menu, then paint
        import -window root "$out/${shot##*:}.png"
        stop "$pid"
    done
}

# tab_shot <screen WxH> <maximised> <tab index> <picture> [extra environment...]
tab_shot() {
    local screen=$1 maximised=$2 tab=$3 picture=$4
    shift 4
    use_screen "$screen"
    fresh_home "$(basename "$picture" .png)"
    # A window that is not maximised opens at its minimum size, at the top-left corner.
    printf '[MainWindow]\nactive_tab=%s\nmaximised=%s\npos=@Point(0 0)\ngeometry=@Rect(0 0 1 1)\n' \
        "$tab" "$maximised" >"$XDG_CONFIG_HOME/Zelvan/Quarvel.conf"
    env "$@" "$BUILD/src/gui/quarvel" >"$HOME_DIR/stderr.txt" 2>&1 &
    local pid=$!
    if ! wait_for_window "$TITLE"; then
        cat "$HOME_DIR/stderr.txt" >&2
        stop "$pid"
        return 1
    fi
    sleep 2 # splash gone, maximised, painted
    if [[ $maximised == true ]]; then
        import -window root "$picture"
    else
        local id
        # The window's own X window (its client area), not the frame the window manager adds.
        id=$(xwininfo -root -tree | awk -v title="\"$TITLE\"" 'index($0, title) {print $1, $NF, $(NF-1)}')
        id=${id%%$'\n'*}
        echo "window: $id" >&2 # id, then its size: a window larger than 1440 x 960 did not fit
        timeout 60 import -window "${id%% *}" "$picture"
    fi
    stop "$pid"
}

shoot_tabs() {
    local out=$1
    for tab in 0 1; do
        local name
        name=$([[ $tab == 0 ]] && echo characterisation || echo lifetime)
        tab_shot 1920x1080 false "$tab" "$out/window-1440x960-$name.png"
        tab_shot 1920x1080 true "$tab" "$out/window-1920x1080-$name.png"
        tab_shot 3200x2200 false "$tab" "$out/window-scale2-$name.png" QT_SCALE_FACTOR=2
    done
}

shoot_runs() {
    local out=$1
    use_screen 1920x1080
    start_simulator
    fresh_home runs-ivl
    run_shot ivl "$SIM_ADDRESS" "$out/ivl-hysteresis-finished.png"
    fresh_home runs-lifetime
    run_shot lifetime "$SIM_ADDRESS" "$out/lifetime-running.png"
    fresh_home runs-lifetime-saving-off
    run_shot lifetime-saving-off "$SIM_ADDRESS" "$out/lifetime-saving-off-question.png"
    fresh_home runs-lifetime-unsaved
    run_shot lifetime-unsaved "$SIM_ADDRESS" "$out/lifetime-unsaved-rows.png"

    # Pixel 2 shorts some 20 s after the simulator starts: in the test's second or third cycle.
    own_simulator_shot lifetime-rules "$out/lifetime-pixel-switched-out.png" --short-after 2:0.0055
    # Pixel 2 is dead, and a sweep at the "5000 lx" range clips pixel 1's light sensor.
    own_simulator_shot ivl-saturated "$out/ivl-saturated.png" --dead 2
    # The system goes away for 8 s after some 60 commands, in the test's first cycles: the window
    # rides it out on a new connection.
    own_simulator_shot lifetime-outage "$out/lifetime-connection-restored.png" --fault away --away-for 8 \
        --fault-after 60
}

shoot_extras() {
    local out=$1
    use_screen 1920x1080
    start_simulator
    # The window and quarvel-cli keep to the same settings store: the current axis is logarithmic.
    local mode picture
    for shot in ivl-running:window-sweep-running ivl:window-sweep-done lifetime:window-lifetime-running; do
        mode=${shot%%:*} picture=${shot##*:}
        fresh_home "extras-$mode"
        printf '[plots]\nIVL\\primary_logarithmic=true\n' >"$XDG_CONFIG_HOME/Zelvan/Quarvel.conf"
        run_shot "$mode" "$SIM_PTS" "$out/$picture.png"
    done

    fresh_home extras-cli
    printf '[plots]\nIVL\\primary_logarithmic=true\n' >"$XDG_CONFIG_HOME/Zelvan/Quarvel.conf"
    printf '[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 1\r\nosr = 0\r\n\r\n[IVL]\r\nmeas_light = 1\r\nstart_v = 0.0\r\nend_v = 6.0\r\ninc_v = 0.1\r\nsettle_time = 0.0\r\nhysteresis = 0\r\n\r\n[DEVICE]\r\npixel_list = [2, 5, 7, 8]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n[SAVE]\r\nauto_save = 1\r\ndirectory = %s\r\ndevice = Shot\r\n\r\n' \
        "$HOME_DIR/data" >"$HOME_DIR/ivl.ini"
    QT_QPA_PLATFORM=offscreen "$BUILD/cli/quarvel-cli" ivl --profile "$HOME_DIR/ivl.ini" --address "$SIM_PTS" \
        --plot "$out/cli-ivl-plot.png" >"$HOME_DIR/cli.out"
}

shoot_gallery() {
    local out=$1
    use_screen 1920x1080
    fresh_home gallery
    local log=$out/gallery.log
    "$BUILD/gallery/quarvel-gallery" --out "$out" --hold 5000 >"$log" 2>&1 &
    local pid=$!
    local deadline=$((SECONDS + 60))
    until grep -q '^READY' "$log"; do
        if ! kill -0 "$pid" 2>/dev/null || ((SECONDS >= deadline)); then
            cat "$log" >&2
            echo "The gallery did not come up" >&2
            stop "$pid"
            exit 1
        fi
        sleep 0.2
    done
    import -window root "$out/screen.png"
    wait "$pid"
}

# A simulator of its own on the next free 127.0.0.x address, for the viewer set's runs: sim_at <n>
# <option>... starts it on 127.0.0.(SIM_BASE + n) and waits until it serves.
SIM_BASE=$((100 + RANDOM % 50))
sim_at() {
    local address=127.0.0.$((SIM_BASE + $1))
    shift
    "$BUILD/sim/quarvel-sim" --address "$address" --no-discovery "$@" >"$work/sim-$address.out" 2>&1 &
    other_pids+=($!)
    for _ in $(seq 100); do
        (exec 3<>"/dev/tcp/$address/8888") 2>/dev/null && return 0
        sleep 0.1
    done
    echo "the simulator on $address did not start" >&2
    exit 1
}

shoot_viewer() {
    local out=$1
    use_screen 1920x1080
    fresh_home viewer
    local data=$out/data
    rm -rf "$data"
    mkdir -p "$data"
    local system='[SYSTEM]\r\naddress = \r\nled_i_range = 0\r\nlux_range = 1\r\nosr = 0\r\n\r\n'
    local save='[SAVE]\r\nauto_save = 1\r\ndirectory = %s\r\ndevice = x\r\n\r\n'
    # Sweeps with hysteresis: four pixels of one device, two of another.
    printf "$system"'[IVL]\r\nmeas_light = 1\r\nstart_v = 1.5\r\nend_v = 5.0\r\ninc_v = 0.25\r\nsettle_time = 0.0\r\nhysteresis = 1\r\n\r\n[DEVICE]\r\npixel_list = %s\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n'"$save" \
        "[1, 2, 3, 4]" "$data" >"$HOME_DIR/ivl-a.ini"
    printf "$system"'[IVL]\r\nmeas_light = 1\r\nstart_v = 1.5\r\nend_v = 5.0\r\ninc_v = 0.25\r\nsettle_time = 0.0\r\nhysteresis = 1\r\n\r\n[DEVICE]\r\npixel_list = %s\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n'"$save" \
        "[1, 2]" "$data" >"$HOME_DIR/ivl-b.ini"
    sim_at 0 --spread 0.05 --seed 3
    sim_at 1 --spread 0.05 --seed 8
    "$BUILD/cli/quarvel-cli" ivl --profile "$HOME_DIR/ivl-a.ini" --address 127.0.0.$SIM_BASE --device "OLED A" \
        >"$HOME_DIR/ivl-a.out" 2>&1 &
    local runs=($!)
    "$BUILD/cli/quarvel-cli" ivl --profile "$HOME_DIR/ivl-b.ini" --address 127.0.0.$((SIM_BASE + 1)) \
        --device "OLED B" >"$HOME_DIR/ivl-b.out" 2>&1 &
    runs+=($!)
    # Lifetime tests of four pixels that age 20000 times faster than the clock, stopped after
    # 20 s: 5 falls by a third within it, 7 reaches half only far beyond it, 8 hardly falls at all
    # (its projections withheld).
    printf '[all]\nstretch = 0.7\nacceleration = 0\ndrift_v = 0.3\n[pixel5]\nlifetime_h = 200\n[pixel6]\nlifetime_h = 500\n[pixel7]\nlifetime_h = 5000\n[pixel8]\nlifetime_h = 10000000\n' \
        >"$HOME_DIR/ageing.ini"
    local pixel
    for pixel in 5 6 7 8; do
        printf "$system"'[LIFETIME]\r\nduration = 1.0\r\ninterval = 0.01\r\nhold_v = 3.5\r\nleft_axis_label = Current\r\nright_axis_label = Luminance\r\n\r\n[DEVICE]\r\npixel_list = [%s]\r\npixel_area = 1.0\r\ninverted = 0\r\n\r\n'"$save" \
            "$pixel" "$data" >"$HOME_DIR/life-$pixel.ini"
        sim_at "$pixel" --noise 0 --time-scale 20000 --config "$HOME_DIR/ageing.ini"
        timeout -s TERM 20 "$BUILD/cli/quarvel-cli" lifetime --profile "$HOME_DIR/life-$pixel.ini" \
            --address 127.0.0.$((SIM_BASE + pixel)) --device "OLED A" >"$HOME_DIR/life-$pixel.out" 2>&1 &
        runs+=($!)
    done
    for pid in "${runs[@]}"; do wait "$pid" || true; done

    local files=("$data"/*.csv)
    local tab
    for tab in ivl lifetime; do
        rm -f "$work/ready"
        "$BUILD/tests/gui/viewer_preview" "$tab" "$work/ready" "${files[@]}" >"$work/viewer-$tab.out" 2>&1 &
        shoot_when_ready $! "$work/viewer-$tab.out" 600 "$out/viewer-$tab.png" "the viewer did not show the files"
    done
}

for set in "${sets[@]}"; do
    mkdir -p "$OUT/$set"
    "shoot_$set" "$OUT/$set"
    echo "$set: $(cd "$OUT/$set" && ls -- *.png | tr '\n' ' ')"
done
echo "Screenshots in $OUT"
