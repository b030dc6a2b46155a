# Sourced by the app benchmarks, which run inside scripts/test-env: checks the
# desktop and the built app, and gives the app a user of its own in temporary
# folders. Sets `app` and `home`; processes whose ids the caller adds to
# `bench_pids` are stopped on exit, and the folders removed.
# Usage: app_bench_env <build folder> <the user's defaults.json>

bench_pids=()

app_bench_env() {
    app=$1/src/tamso-rorev
    if [ -z "${DISPLAY:-}" ] || [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ]; then
        echo "run inside scripts/test-env" >&2
        exit 2
    fi
    [ -x "$app" ] || { echo "$app is missing: build first" >&2; exit 2; }

    home=$(mktemp -d)
    trap app_bench_cleanup EXIT
    export XDG_CONFIG_HOME=$home/config XDG_DATA_HOME=$home/data XDG_STATE_HOME=$home/state
    mkdir -p "$XDG_CONFIG_HOME/tamso-rorev"
    printf '%s\n' "$2" >"$XDG_CONFIG_HOME/tamso-rorev/defaults.json"
}

app_bench_cleanup() {
    local pid
    for pid in "${bench_pids[@]}"; do
        kill "$pid" 2>/dev/null || true
    done
    rm -rf "$home"
}

# The middle one of the numbers given (the upper middle of an even count).
median() { printf '%s\n' "$@" | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
