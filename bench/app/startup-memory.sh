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
runs=${2:-7}
idle_seconds=3
source "$root/bench/app/app-bench-env.sh"
app_bench_env "${1:-$root/build}" '{"onboarding.completed.v1": true, "app.startHidden": true,
 "soniox.tokenEndpoint": "https://tokens.example/dictation-token"}'
# The keychain the app reads at start: an unlocked keyring of its own.
if command -v gnome-keyring-daemon >/dev/null; then
    export XDG_RUNTIME_DIR=$home/runtime
    mkdir -m 700 -p "$XDG_RUNTIME_DIR"
    echo -n bench | gnome-keyring-daemon --unlock --components=secrets --foreground >/dev/null 2>&1 &
    bench_pids+=($!)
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

start_median=$(median "${starts[@]}")
rss_median=$(median "${memories[@]}")
printf 'median: start-up %d ms (target < 300), idle RSS %s MB (target < 60)\n' \
    "$start_median" "$(megabytes "$rss_median")"
