#!/usr/bin/env python3
"""The frame times of bench_render's poses in the browser's engine beside the
native ones: the WebAssembly bench (web_bench.wasm, SIMD128 lanes) run by
Node.js, and bench_render at the baseline vector width (SSE2). Prints one
row per pose and size with both best times and their ratio.

Usage: web-bench.py BENCH_RENDER WEB_BENCH_WASM RESOURCE.RES
"""
import json
import os
import re
import subprocess
import sys
import tempfile

RUNNER = os.path.join(os.path.dirname(os.path.abspath(__file__)), "wasi-run.mjs")


def native_times(bench_render):
    """Best real time per benchmark (microseconds), at the baseline width."""
    with tempfile.TemporaryDirectory() as folder:
        out = os.path.join(folder, "native.json")
        subprocess.run([bench_render, "--simd=baseline", "--benchmark_filter=^(frame|landing_orbit)/",
                        "--benchmark_out=" + out, "--benchmark_out_format=json"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(out) as f:
            report = json.load(f)
    times = {}
    for b in report["benchmarks"]:
        if b.get("aggregate_name") != "min":
            continue
        assert b["time_unit"] == "us", b
        times[re.sub(r"/repeats:\d+$", "", b["run_name"])] = b["real_time"]
    return times


def web_times(wasm, archive):
    """Best frame time per pose (microseconds) in WebAssembly under Node.js."""
    folder, name = os.path.split(os.path.abspath(archive))
    run = subprocess.run(["node", "--no-warnings", RUNNER, "--dir", folder + "=/data", wasm, "/data/" + name],
                         check=True, stdout=subprocess.PIPE, text=True)
    times = {}
    for line in run.stdout.splitlines():
        key, value = line.split()
        times[key] = float(value)
    return times


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    bench_render, wasm, archive = sys.argv[1:]
    web = web_times(wasm, archive)
    native = native_times(bench_render)
    print(f"{'pose':<18} {'size':>9} {'browser ms':>11} {'SSE2 ms':>9} {'ratio':>6}")
    worst = 0.0
    for key, browser in web.items():
        pose, width, height = key.rsplit("/", 2)
        pose = pose.removeprefix("frame/")
        if key not in native:
            print(f"{pose:<18} {width + 'x' + height:>9} {browser / 1000:>11.2f} {'-':>9} {'-':>6}")
            continue
        ratio = browser / native[key]
        worst = max(worst, ratio)
        print(f"{pose:<18} {width + 'x' + height:>9} {browser / 1000:>11.2f} {native[key] / 1000:>9.2f} "
              f"{ratio:>6.2f}")
    print(f"largest ratio: {worst:.2f}")


if __name__ == "__main__":
    main()
