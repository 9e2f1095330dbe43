#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time each, one after
# another, and prints one line per target:
#   run-all.sh <fuzz build folder> <seconds per target> [target...]
# A finding stops the run with the target's report; its input is in
# <build>/fuzz/work/<target>/.
set -u
build=$1 seconds=$2
shift 2
here=$(dirname "$0")
[ $# -gt 0 ] || set -- $(cd "$build/fuzz" && ls fuzz_* 2>/dev/null)

printf '%-22s %12s %8s %9s %6s %8s\n' target executions seconds exec/s new peak-MB
for name in "$@"; do
    work=$build/fuzz/work/$name
    mkdir -p "$work"
    log=$work/last-run.log
    start=$(date +%s)
    sh "$here/run-target.sh" "$build/fuzz/$name" "$seconds" "$build/fuzz/seeds/$name" \
        "$here/regressions/$name" "$work" >"$log" 2>&1
    status=$?
    end=$(date +%s)
    stat() { sed -n "s/^stat::$1: *//p" "$log"; }
    printf '%-22s %12s %8s %9s %6s %8s\n' "$name" "$(stat number_of_executed_units)" $((end - start)) \
        "$(stat average_exec_per_sec)" "$(stat new_units_added)" "$(stat peak_rss_mb)"
    if [ $status -ne 0 ]; then
        tail -n 60 "$log"
        echo "$name: finding (see $log)" >&2
        exit 1
    fi
done
