#!/bin/sh
# Usage: check-user-install.sh <source folder> <build folder>
# scripts/install into a new user's empty home: the desktop entry is valid, runs
# the installed program by its absolute path with the URL (%u), shows the icon
# installed beside it, and makes the app the desktop's handler of its sign-in
# callback URLs; the program's resources are in place.
set -eu
source_dir=$1
build_dir=$2

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A new user: nothing but a home; the XDG folders are the defaults under it.
as_user() { env -i PATH="$PATH" HOME="$home" "$@"; }
fail() { echo "$*" >&2; exit 1; }

as_user "$source_dir/scripts/install" "$build_dir"

entry=$home/.local/share/applications/com.tamso.rorev.desktop
desktop-file-validate "$entry"
grep -qx "Exec=$home/.local/bin/tamso-rorev %u" "$entry" || fail "Exec does not run the installed program with the URL: $(grep ^Exec= "$entry")"
[ -x "$home/.local/bin/tamso-rorev" ] || fail "no program in ~/.local/bin"
grep -qx "Icon=com.tamso.rorev" "$entry" || fail "the entry names no icon"
for size in 16 48 256; do
    [ -s "$home/.local/share/icons/hicolor/${size}x$size/apps/com.tamso.rorev.png" ] || fail "no ${size}px icon"
done
grep -q "^x-scheme-handler/dedezuvezi=com.tamso.rorev.desktop;" "$home/.local/share/applications/mimeinfo.cache" ||
    fail "the desktop database does not list the entry for dedezuvezi: URLs"
handler=$(as_user xdg-mime query default x-scheme-handler/dedezuvezi)
[ "$handler" = com.tamso.rorev.desktop ] || fail "the handler of dedezuvezi: URLs is '$handler'"
for resource in Sounds/start-recording.wav Sounds/end-recording.wav Flags/de.svg Fonts/Inter-Regular.otf; do
    [ -s "$home/.local/share/tamso-rorev/$resource" ] || fail "resource $resource is missing"
done
