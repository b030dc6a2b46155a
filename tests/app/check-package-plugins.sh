#!/bin/sh
# Usage: check-package-plugins.sh <build folder> <the built program>
# Every Qt plugin the app loads comes with the Debian package's dependencies.
# The built app starts as a new user's would (onboarding, with its textures) on
# the test desktop, with Qt's plugin debugging on; each plugin file it loads is
# mapped to its Debian package, which must be in the package's Depends (named
# there, or added by dpkg-shlibdeps for a library the app links). Then the check
# runs once more against the same Depends without qt6-image-formats-plugins, and
# must fail there, naming the WebP plugin the textures need. Last, apt installs
# the package on a machine with nothing installed (simulated from an empty
# package database): every plugin's package must be among what it installs.
set -eu
build_dir=$1
program=$2
. "$(dirname "$0")/installed-share.sh"

[ -n "${DISPLAY:-}" ] || fail "no X display: run inside scripts/test-env"
out=$(mktemp -d)
app=
bus=
cleanup() {
    [ -z "$app" ] || kill "$app" 2>/dev/null || true
    [ -z "$bus" ] || kill "$bus" 2>/dev/null || true
    rm -rf "$out"
}
trap cleanup EXIT

# A session bus of its own that starts no service: the app meets no keyring and
# no other instance, and the shared test bus never sees it.
cat >"$out/bus.conf" <<CONF
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=$out</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
CONF
dbus-daemon --config-file="$out/bus.conf" --nofork --print-address=1 >"$out/bus.address" 2>"$out/bus.log" &
bus=$!
for _ in $(seq 100); do [ -s "$out/bus.address" ] && break; sleep 0.1; done
[ -s "$out/bus.address" ] || fail "the private session bus did not start"

mkdir -p "$out/home"
HOME=$out/home XDG_CONFIG_HOME=$out/home/config XDG_DATA_HOME=$out/home/data XDG_STATE_HOME=$out/home/state \
    XDG_CACHE_HOME=$out/home/cache DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$out/bus.address") \
    QT_QPA_PLATFORM=xcb QT_DEBUG_PLUGINS=1 "$program" >/dev/null 2>"$out/app.log" &
app=$!
shown=
for _ in $(seq 300); do
    if xdotool search --onlyvisible --pid "$app" --name '^Welcome to Tamso Rorev$' >/dev/null 2>&1; then
        shown=yes
        break
    fi
    sleep 0.1
done
[ -n "$shown" ] || { cat "$out/app.log" >&2; fail "onboarding did not show"; }
kill -TERM "$app"
wait "$app" || fail "the app did not quit by itself"
app=

plugins=$(sed -n 's|^qt\.core\.library: "\(/.*/plugins/.*\.so\)" loaded library$|\1|p' "$out/app.log" | sort -u)
[ -n "$plugins" ] || fail "no plugin reported as loaded: was QT_DEBUG_PLUGINS read?"
echo "$plugins" | grep -q '/imageformats/libqwebp\.so$' || fail "the textures' WebP plugin was not loaded: $plugins"

cpack --config "$build_dir/CPackConfig.cmake" -B "$out/package" >"$out/cpack.log" 2>&1 ||
    { cat "$out/cpack.log" >&2; exit 1; }
set -- "$out"/package/tamso-rorev_*_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single tamso-rorev_<version>_<arch>.deb"
deb=$1
depends=$(dpkg-deb -f "$deb" Depends)

# uncovered <Depends>: each loaded plugin whose package the Depends lacks, as
# "<plugin> (<package>)", one a line.
uncovered() {
    names=$(echo "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | sed 's/:.*//')
    for plugin in $plugins; do
        package=$(dpkg -S "$plugin" 2>/dev/null | head -n 1 | cut -d: -f1)
        [ -n "$package" ] || { echo "$plugin (no Debian package)"; continue; }
        echo "$names" | grep -qx "$package" || echo "$plugin ($package)"
    done
}

missing=$(uncovered "$depends")
[ -z "$missing" ] || fail "Depends lacks the packages of plugins the app loads:
$missing
Depends: $depends"

without=$(echo "$depends" | tr ',' '\n' | grep -v '^ *qt6-image-formats-plugins\( \|$\)' | paste -sd ',')
echo "$(uncovered "$without")" | grep -q '/imageformats/libqwebp\.so (qt6-image-formats-plugins)$' ||
    fail "without qt6-image-formats-plugins in Depends the check does not fail on the WebP plugin"

# Needs the package lists (apt-get update).
if ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
    : >"$out/nothing-installed"
    apt-get install --simulate -o Debug::NoLocking=1 -o Dir::State::status="$out/nothing-installed" "$deb" \
        >"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "apt cannot install the package on a fresh system"; }
    for plugin in $plugins; do
        package=$(dpkg -S "$plugin" | head -n 1 | cut -d: -f1)
        grep -q "^Inst $package " "$out/apt.log" || fail "installed on a fresh system, the package does not bring $package ($plugin)"
    done
else
    echo "no apt package lists here: the fresh-system install was not simulated"
fi

echo "$(echo "$plugins" | wc -l) plugins loaded, each from a package in Depends:"
for plugin in $plugins; do echo "  $plugin ($(dpkg -S "$plugin" | head -n 1 | cut -d: -f1))"; done
