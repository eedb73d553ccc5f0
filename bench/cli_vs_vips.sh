#!/usr/bin/env bash
# The command-line mode on a 24-megapixel JPEG beside `vips copy` (decode and
# encode only) of the same file, run alternately, one photo per process: wall
# and processor seconds, their ratios, and the peak resident memory of each
# process per photo pixel. A folder of the same photos in one tarsel process
# follows (start-up shared), then the program's own stage breakdown
# (bench_command_line: decode, colour, portrait scale, network, blend,
# encode and metadata, with the network's share).
#
#   bench/cli_vs_vips.sh [rounds, default 5]
#
# Builds a Release tarsel and the benchmark in build-bench/
# (TARSEL_BENCH_BUILD overrides); TARSEL_BENCH_TARSEL runs another executable
# instead (an older build, for a side-by-side comparison).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/photo_like_jpeg.sh
rounds=${1:-5}
build=${TARSEL_BENCH_BUILD:-build-bench}
width=6000
height=4000

command -v vips >/dev/null || { echo "vips is missing: run tools/install_packages.sh" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target tarsel corvanecl bench_command_line >/dev/null
tarsel=${TARSEL_BENCH_TARSEL:-$build/bin/tarsel}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME=$work/config TMPDIR=$work
mkdir -p "$work/photos" "$work/out" "$XDG_CONFIG_HOME"
make_photo_like_jpeg "$work/photos/photo1.jpg" "$width" "$height"
for i in 2 3 4; do cp "$work/photos/photo1.jpg" "$work/photos/photo$i.jpg"; done

# Runs each command of a round in turn, `rounds` times, and reports per command
# the median wall and processor seconds and the largest peak resident size
# (wait4 gives each child's own figures).
/usr/bin/python3 - "$rounds" "$width" "$height" "$tarsel" "$work" <<'EOF'
import os, statistics, subprocess, sys, time
rounds, width, height, tarsel, work = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4], sys.argv[5]
photo = f"{work}/photos/photo1.jpg"
commands = {
    "vips copy": ["vips", "copy", photo, f"{work}/out/vips.jpg[Q=95]"],
    "tarsel -input": [tarsel, "-input", photo, "-output", f"{work}/out/"],
}
figures = {name: [] for name in commands}
for _ in range(rounds):
    for name, command in commands.items():
        start = time.monotonic()
        child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(child.pid, 0)
        wall = time.monotonic() - start
        if status != 0:
            sys.exit(f"{name} failed: {child.stderr.read().decode()}")
        figures[name].append((wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024))
pixels = width * height
print(f"photo: {width}x{height} JPEG ({os.path.getsize(photo) / 1e6:.1f} MB), {rounds} alternating rounds")
for name, runs in figures.items():
    print(f"{name:14s} {statistics.median(r[0] for r in runs):6.2f} s wall  "
          f"{statistics.median(r[1] for r in runs):6.2f} s processor  "
          f"peak {max(r[2] for r in runs) / pixels:6.1f} B/px")
median = lambda name, i: statistics.median(r[i] for r in figures[name])
print(f"ratio          {median('tarsel -input', 0) / median('vips copy', 0):6.1f} wall  "
      f"{median('tarsel -input', 1) / median('vips copy', 1):6.1f} processor")
EOF

start=$EPOCHREALTIME
"$tarsel" -input "$work/photos" -output "$work/folder/" >"$work/folder.log" 2>&1 || { cat "$work/folder.log" >&2; exit 1; }
awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "folder of 4:   %6.2f s per photo in one process\n", (e - s) / 4 }'

echo
"$build/bin/bench_command_line" --benchmark_out="$work/stages.json" --benchmark_out_format=json >/dev/null 2>&1
/usr/bin/python3 - "$work/stages.json" <<'EOF'
import json, sys
counters = json.load(open(sys.argv[1]))["benchmarks"][0]
total = counters["total_s"]
print("stage breakdown per photo (bench_command_line); memory in bytes per photo pixel")
print(f"{'stage':9s} {'seconds':>8s} {'share':>6s} {'held':>6s} {'peak':>6s}")
for stage in ["free", "decode", "colour", "scale", "network", "blend", "encode"]:
    seconds = counters[stage + "_s"]
    print(f"{stage:9s} {seconds:8.3f} {seconds / total:6.1%} {counters['held_' + stage]:6.1f} "
          f"{counters['peak_' + stage]:6.1f}")
print(f"{'total':9s} {total:8.3f}   without the network: {total - counters['network_s']:.3f} s")
print(f"inference library working memory at its peak: {counters['library_peak']:.1f} B/px")
EOF
