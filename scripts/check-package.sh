#!/usr/bin/env bash
# Checks a Quarvel Debian package: its control data and contents, lintian, the desktop entry and
# the AppStream metainfo, then extracts it into a temporary root and runs the installed command-line
# programs from there. A check whose tool is not installed is skipped with a message saying so.
#   scripts/check-package.sh quarvel_<version>_<arch>.deb [expected version]
#   scripts/check-package.sh --build <build folder> [expected version]   (runs cpack -G DEB first)
# Exit status: 0 when every check that ran passed, 1 otherwise.
set -uo pipefail

usage="usage: scripts/check-package.sh <package.deb> | --build <build folder> [expected version]"
packages=""
if [[ ${1:-} == --build ]]; then
    build=$(realpath "${2:?$usage}")
    expected=${3:-}
    packages=$(mktemp -d)
    echo "cpack -G DEB in $build"
    if ! (cd "$build" && cpack -G DEB -B "$packages" >"$packages/cpack.log" 2>&1); then
        cat "$packages/cpack.log"
        echo "FAIL  cpack -G DEB"
        rm -rf "$packages"
        exit 1
    fi
    deb=$(ls "$packages"/*.deb 2>/dev/null | head -n 1)
    echo "PASS  cpack -G DEB: $(basename "$deb")"
else
    deb=${1:?$usage}
    expected=${2:-}
fi
[[ -f $deb ]] || { echo "No package file $deb" >&2; exit 1; }
deb=$(realpath "$deb")

failures=0
skipped=0
pass() { echo "PASS  $*"; }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
skip() { echo "SKIP  $* (not installed)"; skipped=$((skipped + 1)); }
have() { command -v "$1" >/dev/null 2>&1; }

root=$(mktemp -d)
trap 'rm -rf "$root" ${packages:+"$packages"}' EXIT

# Control data and contents.
info=$(dpkg-deb --info "$deb") || { fail "dpkg-deb --info"; exit 1; }
echo "$info" | sed 's/^/      /'
for field in Package Version Architecture Maintainer Depends Section Description; do
    if grep -q "^ $field:" <<<"$info"; then pass "control field $field"; else fail "control field $field missing"; fi
done
if grep -q '^ Depends:.*libqt5widgets5' <<<"$info"; then pass "run-time dependencies from shlibdeps"; else fail "Depends lacks the Qt libraries"; fi

contents=$(dpkg-deb --contents "$deb") || { fail "dpkg-deb --contents"; exit 1; }
for path in ./usr/bin/quarvel ./usr/bin/quarvel-cli ./usr/bin/quarvel-sim \
    ./usr/share/applications/example.zelvan.Quarvel.desktop \
    ./usr/share/metainfo/example.zelvan.Quarvel.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/example.zelvan.Quarvel.svg \
    ./usr/share/icons/hicolor/48x48/apps/example.zelvan.Quarvel.png \
    ./usr/share/icons/hicolor/256x256/apps/example.zelvan.Quarvel.png \
    ./usr/share/man/man1/quarvel.1.gz ./usr/share/man/man1/quarvel-cli.1.gz ./usr/share/man/man1/quarvel-sim.1.gz \
    ./usr/share/doc/quarvel/copyright ./usr/share/doc/quarvel/LICENSE.txt \
    ./usr/lib/udev/rules.d/60-quarvel.rules; do
    if awk '{print $6}' <<<"$contents" | grep -qxF "$path"; then pass "contains $path"; else fail "missing $path"; fi
done

dpkg-deb -x "$deb" "$root" || { fail "dpkg-deb -x"; exit 1; }

if have lintian; then
    # Errors fail the check; warnings are shown. Running as root needs lintian's consent.
    out=$(lintian --allow-root --tag-display-limit 0 "$deb" 2>&1)
    [[ -n $out ]] && echo "$out" | sed 's/^/      /'
    if grep -q '^E:' <<<"$out"; then fail "lintian reports errors"; else pass "lintian: no errors"; fi
else
    skip "lintian"
fi

if have desktop-file-validate; then
    if out=$(desktop-file-validate "$root/usr/share/applications/example.zelvan.Quarvel.desktop" 2>&1) && [[ -z $out ]]; then
        pass "desktop-file-validate"
    else
        echo "$out" | sed 's/^/      /'
        fail "desktop-file-validate"
    fi
else
    skip "desktop-file-validate"
fi

if have appstreamcli; then
    if out=$(appstreamcli validate --no-net "$root/usr/share/metainfo/example.zelvan.Quarvel.metainfo.xml" 2>&1); then
        pass "appstreamcli validate --no-net"
    else
        echo "$out" | sed 's/^/      /'
        fail "appstreamcli validate --no-net"
    fi
else
    skip "appstreamcli"
fi

if have udevadm; then
    if out=$(udevadm verify "$root/usr/lib/udev/rules.d/60-quarvel.rules" 2>&1); then
        pass "udevadm verify"
    elif grep -qi "unknown command\|invalid option\|unrecognized" <<<"$out"; then
        echo "SKIP  udevadm verify (this udevadm has no verify command)"
    else
        echo "$out" | sed 's/^/      /'
        fail "udevadm verify"
    fi
fi

# The installed programs run from the extracted root, away from any build folder.
export QUARVEL_DISCOVERY_ADDRESS=127.255.255.255
work=$(mktemp -d -p "$root")
if version=$(cd "$work" && "$root/usr/bin/quarvel-cli" --version 2>&1); then
    if [[ -z $expected || $version == "quarvel-cli $expected" ]]; then
        pass "quarvel-cli --version: $version"
    else
        fail "quarvel-cli --version printed \"$version\", expected \"quarvel-cli $expected\""
    fi
else
    fail "quarvel-cli --version failed: $version"
fi
if help=$(cd "$work" && "$root/usr/bin/quarvel-sim" --help 2>&1) && grep -q -- '--address' <<<"$help"; then
    pass "quarvel-sim --help"
else
    echo "$help" | sed 's/^/      /'
    fail "quarvel-sim --help"
fi
if have man; then
    for page in quarvel quarvel-cli quarvel-sim; do
        if MANWIDTH=100 man -l "$root/usr/share/man/man1/$page.1.gz" 2>/dev/null | grep -q 'NAME'; then
            pass "man page $page renders"
        else
            fail "man page $page does not render"
        fi
    done
fi

echo "$failures failed, $skipped skipped"
((failures == 0))
