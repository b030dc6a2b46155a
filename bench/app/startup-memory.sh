#!/usr/bin/env bash
# Usage: scripts/test-env bench/app/startup-memory.sh [build folder] [runs]
#
# Starts the application a few times on the private desktop and reports, per run
# and as the median, the time from starting the process to its tray menu being
# ready, and its resident memory once idle (tray up, no window). The app runs as
# a user who finished onboarding, configured speech access and starts hidden, in
# its own temporary folders; a keyring daemon answers its keychain reads.
# Targets: start-up under 300 ms, idle resident memory under 60 MB.
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-$root/build}
runs=${2:-7}
app=$build/src/tamso-rorev
idle_seconds=3

if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
    echo "run inside scripts/test-env" >&2
    exit 2
fi
[ -x "$app" ] || { echo "$app is missing: build first" >&2; exit 2; }

home=$(mktemp -d)
keyring_pid=""
cleanup() {
    [ -n "$keyring_pid" ] && kill "$keyring_pid" 2>/dev/null
    rm -rf "$home"
}
trap cleanup EXIT

export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state
mkdir -p "$XDG_CONFIG_HOME/tamso-rorev"
cat >"$XDG_CONFIG_HOME/tamso-rorev/defaults.json" <<JSON
{"onboarding.completed.v1": true, "app.startHidden": true,
 "soniox.tokenEndpoint": "https://tokens.example/dictation-token"}
JSON
# The keychain the app reads at start: an unlocked keyring of its own.
if command -v gnome-keyring-daemon >/dev/null; then
    export XDG_RUNTIME_DIR=$home/runtime
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    echo -n bench | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 &
    keyring_pid=$!
    sleep 0.5
fi

megabytes() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

export QT_LOGGING_RULES="tamso.startup.debug=true"
starts=()
memories=()
for ((run = 1; run <= runs; run++)); do
    coproc APP { exec "$app" 2>&1; }
    pid=$APP_PID
    started=$(date +%s%N)
    ready=""
    while IFS= read -r -t 10 line <&"${APP[0]}"; do
        if [[ $line == *"tray ready"* ]]; then
            ready=$(date +%s%N)
            break
        fi
    done
    if [ -z "$ready" ]; then
        echo "run $run: the tray never became ready" >&2
        kill "$pid" 2>/dev/null || true
        exit 1
    fi
    sleep "$idle_seconds"
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    kill -TERM "$pid"
    wait "$pid" || true
    ms=$(((ready - started) / 1000000))
    starts+=("$ms")
    memories+=("$rss")
    printf 'run %d: start-up %4d ms, idle RSS %6s MB\n' "$run" "$ms" "$(megabytes "$rss")"
done

median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
start_median=$(median "${starts[@]}")
rss_median=$(median "${memories[@]}")
printf 'median: start-up %d ms (target < 300), idle RSS %s MB (target < 60)\n' \
    "$start_median" "$(megabytes "$rss_median")"
