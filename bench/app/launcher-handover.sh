#!/usr/bin/env bash
# Usage: scripts/test-env bench/app/launcher-handover.sh [build folder] [runs]
#
# What a desktop-entry action costs while the app runs: starts the application
# on the private desktop as a user who finished onboarding, then times, per run
# and as the median, a second process started with --action=settings (the
# launcher menu's "Settings") from its start until it exits, having handed the
# action to the running app. Target: well under half a second.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-9}
app=$build/src/tamso-rorev

if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    echo "run inside scripts/test-env" >&2
    exit 2
fi
[ -x "$app" ] || { echo "$app is missing: build first" >&2; exit 2; }

home=$(mktemp -d)
instance=""
cleanup() {
    [ -n "$instance" ] && kill "$instance" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state XDG_CACHE_HOME=$home/cache
mkdir -p "$XDG_CONFIG_HOME/tamso-rorev"
cat >"$XDG_CONFIG_HOME/tamso-rorev/defaults.json" <<JSON
{"onboarding.completed.v1": true, "soniox.tokenEndpoint": "https://tokens.example/dictation-token"}
JSON

"$app" >/dev/null 2>&1 &
instance=$!
owned() {
    dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.GetNameOwner \
        string:com.tamso.rorev >/dev/null 2>&1
}
for _ in $(seq 300); do owned && break; sleep 0.1; done
owned || { echo "the app did not take its name on the bus" >&2; exit 1; }

times=()
for run in $(seq "$runs"); do
    start=$(date +%s%N)
    "$app" --action=settings >/dev/null 2>&1 || { echo "the launcher failed" >&2; exit 1; }
    end=$(date +%s%N)
    ms=$(((end - start) / 1000000))
    times+=("$ms")
    echo "run $run: the launcher exited after $ms ms"
done
kill -0 "$instance" || { echo "the app is gone" >&2; exit 1; }
median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
echo "median: $median ms (min $(printf '%s\n' "${times[@]}" | sort -n | head -n 1), max $(printf '%s\n' "${times[@]}" | sort -n | tail -n 1))"
