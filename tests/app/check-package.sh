#!/bin/sh
# Usage: check-package.sh <build folder>
# The Debian package made from the build: installs under /usr only and holds the
# program and its calendar reader, the desktop entry (running /usr/bin/tamso-rorev with the URL), the icon
# and the resources; its Depends come from dpkg-shlibdeps plus what is loaded at
# run time, and apt can satisfy them on a fresh system.
set -eu
build_dir=$1
. "$(dirname "$0")/installed-share.sh"

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# Made by make-package.sh (test_package_made).
set -- "$build_dir"/package/tamso-rorev_*_*.deb
[ $# -eq 1 ] && [ -f "$1" ] || fail "no single tamso-rorev_<version>_<arch>.deb in $build_dir/package"
deb=$1

depends=$(dpkg-deb -f "$deb" Depends)
for package in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 libqt6websockets6 \
    libqt6multimedia6 libqt6svg6 libpulse0 libsecret-1-0 libatspi2.0-0 libx11-6 libxtst6 libxi6 qt6-qpa-plugins \
    qt6-image-formats-plugins xdg-utils \
    fonts-inter fonts-jetbrains-mono fonts-ebgaramond \
    gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav; do
    echo "$depends" | tr ',' '\n' | grep -q "^ *$package\( \|$\)" || fail "Depends lacks $package: $depends"
done
suggests=$(dpkg-deb -f "$deb" Suggests)
[ "$suggests" = "gstreamer1.0-vaapi | gstreamer1.0-plugins-bad" ] || fail "Suggests is not the GPU encoders: $suggests"

# Nothing outside /usr.
outside=$(dpkg-deb -c "$deb" | awk '{ print $6 }' | grep -v '^\./$' | grep -v '^\./usr/' || true)
[ -z "$outside" ] || fail "files outside /usr: $outside"

root=$out/root
dpkg -x "$deb" "$root"
[ -x "$root/usr/bin/tamso-rorev" ] || fail "no /usr/bin/tamso-rorev"
# Where the app finds its calendar reader: <bin>/../libexec/tamso-rorev.
[ -x "$root/usr/libexec/tamso-rorev/tamso-calendar-reader" ] || fail "no /usr/libexec/tamso-rorev/tamso-calendar-reader"
check_installed_share "$root/usr/share" /usr/bin/tamso-rorev

# What `apt install ./tamso-rorev_*.deb` does on a machine with nothing installed yet:
# every dependency must be found in the archive. Needs the package lists (apt-get update).
if ls /var/lib/apt/lists/*_Packages* >/dev/null 2>&1; then
    : >"$out/nothing-installed"
    apt-get install --simulate -o Debug::NoLocking=1 -o Dir::State::status="$out/nothing-installed" "$deb" \
        >"$out/apt.log" 2>&1 || { cat "$out/apt.log" >&2; fail "apt cannot install the package on a fresh system"; }
    grep -q "^Inst tamso-rorev " "$out/apt.log" || { cat "$out/apt.log" >&2; fail "apt does not install the package"; }
else
    echo "no apt package lists here: the fresh-system install was not simulated"
fi
