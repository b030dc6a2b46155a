#!/bin/sh
# Usage: check-user-install.sh <source folder> <build folder>
# scripts/install into a new user's empty home: the desktop entry is valid, runs
# the installed program by its absolute path with the URL (%u), shows the icon
# installed beside it, and makes the app the desktop's handler of its sign-in
# callback URLs; the program's resources are in place.
set -eu
source_dir=$1
build_dir=$2
. "$(dirname "$0")/installed-share.sh"

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
# A new user: nothing but a home; the XDG folders are the defaults under it.
as_user() { env -i PATH="$PATH" HOME="$home" "$@"; }

as_user "$source_dir/scripts/install" "$build_dir"

check_installed_share "$home/.local/share" "$home/.local/bin/tamso-rorev"
[ -x "$home/.local/bin/tamso-rorev" ] || fail "no program in ~/.local/bin"
[ -x "$home/.local/libexec/tamso-rorev/tamso-calendar-reader" ] || fail "no calendar reader in ~/.local/libexec/tamso-rorev"
grep -q "^x-scheme-handler/dedezuvezi=com.tamso.rorev.desktop;" "$home/.local/share/applications/mimeinfo.cache" ||
    fail "the desktop database does not list the entry for dedezuvezi: URLs"
handler=$(as_user xdg-mime query default x-scheme-handler/dedezuvezi)
[ "$handler" = com.tamso.rorev.desktop ] || fail "the handler of dedezuvezi: URLs is '$handler'"
