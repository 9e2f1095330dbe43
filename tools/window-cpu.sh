#!/bin/sh
# CPU of the flight program per displayed frame: `varnholt3-mvp --demo` in
# its window on a virtual display (Xvfb), measured over SECONDS after the
# start-up and the two-second briefing. The loop is paced to 60 frames per
# second, so the CPU of one frame is the CPU per second / 60.
#
# Where perf is installed (Debian package linux-perf), the same seconds are
# sampled too, and the share of the samples in the drawing code (every
# function of the render library: the view, the helicopter, the HUD and the
# panels) gives the drawing's CPU per frame, and the whole frame's CPU as a
# multiple of it. Library calls (a memset) count as not drawing.
#
#   tools/window-cpu.sh [BUILD_DIR] [SECONDS] [program options...]
#
# e.g. tools/window-cpu.sh build 10 --4k
set -eu
build=$(cd "${1:-build}" && pwd)
seconds=${2:-10}
[ $# -ge 2 ] && shift 2 || shift $#
command -v xvfb-run >/dev/null || { echo "xvfb-run is not installed" >&2; exit 1; }
samples=$(mktemp -d)
trap 'rm -rf "$samples"' EXIT
cd "$build/data"
xvfb-run -a -s "-screen 0 1600x900x24" sh -s "$build/varnholt3-mvp" "$seconds" "$samples" "$@" <<'INNER'
program=$1
seconds=$2
samples=$3
shift 3
"$program" --demo "$@" &
pid=$!
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 3
start=$(ticks)
if command -v perf >/dev/null; then
    perf record -q -F 999 -e cpu-clock -p "$pid" -o "$samples/perf.data" -- sleep "$seconds" >/dev/null 2>&1 ||
        sleep "$seconds"
else
    sleep "$seconds"
fi
end=$(ticks)
kill "$pid"
wait "$pid" || true
hz=$(getconf CLK_TCK)
awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" 'BEGIN {
    cpu = t / hz / s
    printf "%.1f %% of a core, %.2f ms of CPU per frame at 60 frames per second\n", cpu * 100, cpu * 1000 / 60
}'
[ -s "$samples/perf.data" ] || exit 0
# A function's name without its return type, arguments and template
# arguments, as nm and perf both give it.
base='{ i = index($0, "vh::"); if (i > 0) $0 = substr($0, i); gsub(/\(anonymous namespace\)/, "@");
       sub(/[<( ].*/, ""); print }'
nm -C --defined-only ../src/render/libvh_render.a 2>/dev/null | awk '$2 ~ /^[TtWw]$/' | cut -d' ' -f3- |
    grep 'vh::' | awk "$base" | sort -u >"$samples/drawing"
perf report -i "$samples/perf.data" --sort=sym --stdio 2>/dev/null | awk '$1 ~ /%$/ && $2 == "[.]"' |
    while read -r percent _ symbol; do
        printf '%s\t%s\n' "${percent%\%}" "$(printf '%s\n' "$symbol" | awk "$base")"
    done >"$samples/symbols"
share=$(awk -F '\t' 'NR == FNR { drawing[$1] = 1; next } ($2 in drawing) { s += $1 } END { printf "%.1f", s }' \
    "$samples/drawing" "$samples/symbols")
awk -v t=$((end - start)) -v hz="$hz" -v s="$seconds" -v share="$share" 'BEGIN {
    frame = t / hz / s * 1000 / 60
    drawing = frame * share / 100
    if (drawing <= 0) { print "perf found no drawing in the samples"; exit }
    printf "drawing the frame: %.1f %% of the samples, %.2f ms per frame; CPU per frame / drawing: %.2fx\n",
        share, drawing, frame / drawing
}'
INNER
