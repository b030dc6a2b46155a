#!/bin/sh
# Usage: check-package-plugins.sh <build folder> <the built program>
# Every Qt plugin the app loads comes with the Debian package's dependencies.
# The built app runs twice on the test desktop with Qt's plugin debugging on:
# as a new user's first start (onboarding, with its textures: image formats,
# platform, input context), and as a user who finished onboarding and starts a
# dictation from the desktop's launcher (its start sound goes through Qt
# Multimedia, its key request over HTTPS through Qt's TLS backend). Icon engines
# load only for SVG icons, which the app never draws itself; Qt draws them for
# its own dialogs on a desktop whose icon theme has them, so every icon engine
# plugin counts as loaded. Each plugin file is mapped to its Debian package,
# which must be in the package's Depends (named there, or added by
# dpkg-shlibdeps for a library the app links). Then the check runs once more for
# each plugin kind against the same Depends without that plugin's package, and
# must fail there, naming the plugin. Last, apt installs the package on a
# machine with nothing installed (simulated from an empty package database,
# Depends only, as scripts/check-install installs it for real): every plugin's
# package, and those of the libraries plugins load by name, must be among what
# it installs.
set -eu
build_dir=$1
program=$2
. "$(dirname "$0")/installed-share.sh"

[ -n "${DISPLAY:-}" ] || fail "no X display: run inside scripts/test-env"
out=$(mktemp -d)
app=
bus=
sound=
cleanup() {
    [ -z "$app" ] || kill "$app" 2>/dev/null || true
    [ -z "$sound" ] || kill "$sound" 2>/dev/null || true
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

bus_address=$(head -n 1 "$out/bus.address")

# run_app <home> <log> [argument]: becomes the program, as a user with that
# home folder, on the private bus, with Qt's plugin debugging on.
run_app() {
    mkdir -p "$1"
    HOME=$1 XDG_CONFIG_HOME=$1/config XDG_DATA_HOME=$1/data XDG_STATE_HOME=$1/state XDG_CACHE_HOME=$1/cache \
        DBUS_SESSION_BUS_ADDRESS=$bus_address QT_QPA_PLATFORM=xcb QT_DEBUG_PLUGINS=1 \
        exec "$program" ${3:+"$3"} >/dev/null 2>"$2"
}

# wait_for <command…>: up to 30 s for the command to succeed.
wait_for() {
    for _ in $(seq 300); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    return 1
}

# The first start: onboarding.
run_app "$out/home" "$out/first.log" &
app=$!
wait_for xdotool search --onlyvisible --pid "$app" --name '^Welcome to Tamso Rorev$' ||
    { cat "$out/first.log" >&2; fail "onboarding did not show"; }
kill -TERM "$app"
wait "$app" || fail "the app did not quit by itself"
app=

# A dictation started from the launcher, by a user who finished onboarding; the
# key request goes to a loopback port where nothing answers.
mkdir -p "$out/user/config/tamso-rorev"
cat >"$out/user/config/tamso-rorev/defaults.json" <<JSON
{"onboarding.completed.v1": true, "dictation.autoInsert": false,
 "soniox.tokenEndpoint": "https://127.0.0.1:9/dictation-token"}
JSON
run_app "$out/user" "$out/dictation.log" &
app=$!
owned() {
    DBUS_SESSION_BUS_ADDRESS=$bus_address dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
        org.freedesktop.DBus.NameHasOwner string:com.tamso.rorev | grep -q 'boolean true'
}
wait_for owned || fail "the app did not take its D-Bus name"
# The start sound is a new playback stream on the sound server.
pactl subscribe >"$out/sound.events" 2>&1 &
sound=$!
(run_app "$out/user" "$out/launcher.log" --action=toggle-dictation) || fail "the launcher did not hand over"
wait_for grep -q '/tls/libqopensslbackend\.so" loaded library$' "$out/dictation.log" ||
    fail "no key request over HTTPS: the TLS backend was not loaded"
wait_for grep -q "'new' on sink-input" "$out/sound.events" || fail "the start sound did not play"
kill "$sound"
sound=
# Libraries Qt loads at run time come from packages too: by name (libXcursor;
# OpenSSL where its unversioned names exist), found where the process mapped
# them, or by path (OpenSSL found in the library folders).
libraries=$({
    sed -n 's|^qt\.core\.library: "\([^/"]*\)" loaded library$|\1|p' "$out/dictation.log" | sort -u |
        while read -r name; do grep -o "/[^ ]*/lib$name\.so[.0-9]*$" "/proc/$app/maps" | head -n 1; done
    sed -n 's|^qt\.core\.library: "\(/[^"]*\)" loaded library$|\1|p' "$out/dictation.log" | grep -v '/plugins/'
} | sort -u)
(run_app "$out/user" "$out/quit.log" --action=quit) || fail "the launcher's quit did not hand over"
wait "$app" || fail "the app did not quit by itself"
app=

plugins=$(cat "$out"/*.log | sed -n 's|^qt\.core\.library: "\(/.*/plugins/.*\.so\)" loaded library$|\1|p' | sort -u)
[ -n "$plugins" ] || fail "no plugin reported as loaded: was QT_DEBUG_PLUGINS read?"
echo "$plugins" | grep -q '/imageformats/libqwebp\.so$' || fail "the textures' WebP plugin was not loaded: $plugins"
plugin_folder=$(echo "$plugins" | sed -n 's|/platforms/libqxcb\.so$||p')
[ -n "$plugin_folder" ] || fail "the X11 platform plugin was not loaded: $plugins"
plugins=$(printf '%s\n' "$plugins" "$plugin_folder"/iconengines/*.so | sort -u)
echo "$plugins" | grep -q '/iconengines/libqsvgicon\.so$' || fail "no SVG icon engine in $plugin_folder"

# Which package each file comes from, asked of dpkg once (each question reads its whole database).
dpkg -S $plugins $libraries >"$out/owners" 2>/dev/null || true
package_of() {
    sed -n "s|^\([^:]*\)\(:[^:]*\)\?: $1\$|\1|p" "$out/owners" | head -n 1
}

# Made by make-package.sh (test_package_made).
set -- "$build_dir"/package/tamso-rorev_*_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single tamso-rorev_<version>_<arch>.deb"
deb=$1
depends=$(dpkg-deb -f "$deb" Depends)

# uncovered <Depends>: each loaded plugin whose package the Depends lacks, as
# "<plugin> (<package>)", one a line.
uncovered() {
    names=$(echo "$1" | tr ',|' '\n\n' | sed 's/^ *//; s/[ (].*//' | sed 's/:.*//')
    for plugin in $plugins; do
        package=$(package_of "$plugin")
        [ -n "$package" ] || { echo "$plugin (no Debian package)"; continue; }
        echo "$names" | grep -qx "$package" || echo "$plugin ($package)"
    done
}

missing=$(uncovered "$depends")
[ -z "$missing" ] || fail "Depends lacks the packages of plugins the app loads:
$missing
Depends: $depends"

# Each plugin kind bites: without its package in Depends the check names it.
for case in imageformats/libqwebp.so:qt6-image-formats-plugins tls/libqopensslbackend.so:libqt6network6 \
    iconengines/libqsvgicon.so:libqt6svg6; do
    plugin=${case%%:*}
    package=${case#*:}
    without=$(echo "$depends" | tr ',' '\n' | grep -v "^ *$package\( \|\$\)" | paste -sd ',')
    [ "$without" != "$depends" ] || fail "Depends does not name $package"
    echo "$(uncovered "$without")" | grep -qF "/$plugin ($package)" ||
        fail "without $package in Depends the check does not fail on $plugin"
done

# Needs the package lists (apt-get update).
if ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
    : >"$out/nothing-installed"
    apt-get install --simulate --no-install-recommends -o Debug::NoLocking=1 \
        -o Dir::State::status="$out/nothing-installed" "$deb" \
        >"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "apt cannot install the package on a fresh system"; }
    for plugin in $plugins; do
        package=$(package_of "$plugin")
        grep -q "^Inst $package " "$out/apt.log" || fail "installed on a fresh system, the package does not bring $package ($plugin)"
    done
    for library in $libraries; do
        package=$(package_of "$library")
        grep -q "^Inst $package " "$out/apt.log" || fail "installed on a fresh system, the package does not bring $package ($library)"
    done
else
    echo "no apt package lists here: the fresh-system install was not simulated"
fi

echo "$(echo "$plugins" | wc -l) plugins loaded, each from a package in Depends:"
for plugin in $plugins; do echo "  $plugin ($(package_of "$plugin"))"; done
echo "and the libraries Qt loads at run time:"
for library in $libraries; do echo "  $library ($(package_of "$library"))"; done
