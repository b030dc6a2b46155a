# Sourced by the install checks: what the installed share folder holds.

fail() {
    echo "$*" >&2
    exit 1
}

# check_installed_share <share folder> <the program's installed path>
# The desktop entry is valid, runs the program by its absolute path with the URL
# (%u), names the icon, handles the sign-in callback scheme, offers the tray
# menu's actions to the desktop's launcher, each running the program with its
# action; the icon and the program's resources are in place.
check_installed_share() {
    share=$1
    program=$2
    entry=$share/applications/com.tamso.rorev.desktop
    desktop-file-validate "$entry"
    grep -qx "Exec=$program %u" "$entry" || fail "Exec does not run $program with the URL: $(grep ^Exec= "$entry")"
    grep -qx "Icon=com.tamso.rorev" "$entry" || fail "the entry names no icon"
    grep -qx "MimeType=x-scheme-handler/dedezuvezi;" "$entry" || fail "the entry does not handle dedezuvezi: URLs"
    actions="toggle-dictation record-meeting history settings setup-guide quit"
    grep -qx "Actions=$(echo $actions | tr ' ' ';');" "$entry" || fail "the entry offers other actions: $(grep ^Actions= "$entry")"
    for action in $actions; do
        sed -n "/^\[Desktop Action $action\]/,/^\[/p" "$entry" | grep -qx "Exec=$program --action=$action" ||
            fail "the action $action does not run $program --action=$action"
    done
    for size in 16 22 24 32 48 64 128 256 512; do
        [ -s "$share/icons/hicolor/${size}x$size/apps/com.tamso.rorev.png" ] || fail "no ${size}px icon"
    done
    for resource in Sounds/start-recording.wav Sounds/end-recording.wav Flags/de.svg Fonts/Inter-Regular.otf; do
        [ -s "$share/tamso-rorev/$resource" ] || fail "resource $resource is missing"
    done
}
