#!/bin/sh
# CPU of the flight program per displayed frame: `varnholt3-mvp --demo` in
# its window on a virtual display (Xvfb), measured over SECONDS after the
# start-up and the two-second briefing. The loop is paced to 60 frames per
# second, so the CPU of one frame is the CPU per second / 60.
#
#   tools/window-cpu.sh [BUILD_DIR] [SECONDS] [program options...]
#
# e.g. tools/window-cpu.sh build 10 --4k
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
[ $# -ge 2 ] && shift 2 || shift $#
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
cd "$build/data"
xvfb-run -a -s "-screen 0 1600x900x24" sh -s "$build/varnholt3-mvp" "$seconds" "$@" <<'INNER'
program=$1
seconds=$2
shift 2
"$program" --demo "$@" &
pid=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 3
start=$(ticks)
sleep "$seconds"
end=$(ticks)
kill "$pid"
wait "$pid" || true
hz=$(getconf CLK_TCK)
awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" 'BEGIN {
    cpu = t / hz / s
    printf "%.1f %% of a core, %.2f ms of CPU per frame at 60 frames per second\n", cpu * 100, cpu * 1000 / 60
}'
INNER
