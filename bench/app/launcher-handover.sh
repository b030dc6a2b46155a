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
runs=${2:-9}
source "$root/bench/app/app-bench-env.sh"
app_bench_env "${1:-$root/build}" \
    '{"onboarding.completed.v1": true, "soniox.tokenEndpoint": "https://tokens.example/dictation-token"}'
export XDG_CACHE_HOME=$home/cache

"$app" >/dev/null 2>&1 &
instance=$!
bench_pids+=("$instance")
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
middle=$(median "${times[@]}")
echo "median: $middle ms (min $(printf '%s\n' "${times[@]}" | sort -n | head -n 1), max $(printf '%s\n' "${times[@]}" | sort -n | tail -n 1))"
