#!/bin/sh
# Runs one fuzz target for a bounded time:
#   run-target.sh <program> <seconds> <seed folder> <regression folder> <work folder>
# New inputs collect in <work>/corpus, so later runs start where this one
# ended; a crashing input is written to <work>/ and the run fails.
set -eu
program=$1 seconds=$2 seeds=$3 regressions=$4 work=$5

mkdir -p "$work/corpus"
set -- "$work/corpus" "$seeds"
[ -d "$regressions" ] && set -- "$@" "$regressions"
exec "$program" "$@" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$work/"
