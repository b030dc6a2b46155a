#!/bin/sh
# The app's desktop entry is valid, makes the app the desktop's handler of its
# sign-in callback URLs, and passes the URL on to the app.
set -eu
entry=$1

desktop-file-validate "$entry"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
mkdir -p "$root/data/applications" "$root/config"
cp "$entry" "$root/data/applications/"
update-desktop-database "$root/data/applications"
handler=$(env -i PATH="$PATH" HOME="$root" XDG_DATA_HOME="$root/data" XDG_DATA_DIRS="$root/data" \
    XDG_CONFIG_HOME="$root/config" xdg-mime query default x-scheme-handler/dedezuvezi)
if [ "$handler" != "$(basename "$entry")" ]; then
    echo "the handler of dedezuvezi: URLs is '$handler'" >&2
    exit 1
fi

if ! grep -q '^Exec=.* %u$' "$entry"; then
    echo "Exec does not pass the URL on (%u)" >&2
    exit 1
fi
