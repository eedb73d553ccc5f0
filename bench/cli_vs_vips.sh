#!/usr/bin/env bash
# The command-line mode beside `vips copy … [Q=100]` (decode and encode only,
# at the quality the program saves JPEGs with) of the same photo-like JPEG,
# run alternately, one photo per process, at 1, 6, 24 and 96 megapixels:
# median wall and processor seconds and their ratios, the peak resident
# memory per photo pixel and the minor page faults of each. Then the
# 24-megapixel photo on one processor (taskset) against all of them, a folder
# of four such photos in one process, the batch strip's previews of four such
# photos (bench_batch) against `vipsthumbnail` of the same four in one
# process, and the program's own stage breakdown (bench_command_line). The
# first table is the README's performance table.
#
#   bench/cli_vs_vips.sh [rounds, default 5] [sizes in megapixels, default "1 6 24 96"]
#
# Builds a Release tarsel and the benchmark in build-bench/
# (TARSEL_BENCH_BUILD overrides); TARSEL_BENCH_TARSEL runs another executable
# instead (an older build, for a side-by-side comparison).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/photo_like_jpeg.sh
rounds=${1:-5}
sizes=${2:-"1 6 24 96"}
build=${TARSEL_BENCH_BUILD:-build-bench}

command -v vips >/dev/null || { echo "vips is missing: run tools/install_packages.sh" >&2; exit 1; }
command -v taskset >/dev/null || { echo "taskset is missing: run tools/install_packages.sh" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target tarsel corvanecl bench_command_line bench_batch >/dev/null
tarsel=${TARSEL_BENCH_TARSEL:-$build/bin/tarsel}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The OpenCL platform keeps a cache of its own; it goes into the scratch folder too.
export XDG_CONFIG_HOME=$work/config XDG_CACHE_HOME=$work/cache TMPDIR=$work
mkdir -p "$work/photos" "$work/out" "$XDG_CONFIG_HOME"
# 3:2 photos of about the megapixels asked for.
for mp in $sizes; do
  width=$(/usr/bin/python3 -c "import math; print(round(math.sqrt($mp * 1e6 * 1.5)))")
  height=$(( width * 2 / 3 ))
  make_photo_like_jpeg "$work/photos/mp$mp.jpg" "$width" "$height"
done

echo "machine: $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg) before the runs"
/usr/bin/python3 - "$rounds" "$tarsel" "$work" $sizes <<'EOF'
import os, statistics, subprocess, sys, time
rounds, tarsel, work, sizes = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4:]

def run(command):
    """Wall and processor seconds, peak resident bytes and minor faults of one process."""
    start = time.monotonic()
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    if status != 0:
        sys.exit(f"{command[0]} failed: {child.stderr.read().decode()}")
    return wall, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024, usage.ru_minflt

def pixels_of(photo):
    width, height = subprocess.check_output(["vipsheader", "-f", "width", photo]), \
        subprocess.check_output(["vipsheader", "-f", "height", photo])
    return int(width) * int(height)

def alternate(commands):
    """Each command of the dictionary in turn, `rounds` times; the figures per command."""
    figures = {name: [] for name in commands}
    for _ in range(rounds):
        for name, command in commands.items():
            figures[name].append(run(command))
    return figures

median = lambda runs, i: statistics.median(r[i] for r in runs)
print(f"{rounds} alternating rounds per size; medians; peak and faults of the median run's kind\n")
print("| photo | tarsel wall | vips wall | wall ratio | tarsel CPU | vips CPU | CPU ratio "
      "| tarsel peak | vips peak | tarsel faults | vips faults |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
for mp in sizes:
    photo = f"{work}/photos/mp{mp}.jpg"
    pixels = pixels_of(photo)
    figures = alternate({
        "tarsel": [tarsel, "-input", photo, "-output", f"{work}/out/"],
        "vips": ["vips", "copy", photo, f"{work}/out/vips.jpg[Q=100]"],
    })
    t, v = figures["tarsel"], figures["vips"]
    print(f"| {pixels / 1e6:.0f} MP | {median(t, 0):.2f} s | {median(v, 0):.2f} s | "
          f"{median(t, 0) / median(v, 0):.2f}× | {median(t, 1):.2f} s | {median(v, 1):.2f} s | "
          f"{median(t, 1) / median(v, 1):.2f}× | {max(r[2] for r in t) / pixels:.1f} B/px | "
          f"{max(r[2] for r in v) / pixels:.1f} B/px | {median(t, 3):,.0f} | {median(v, 3):,.0f} |")

if "24" in sizes:
    photo = f"{work}/photos/mp24.jpg"
    figures = alternate({
        "one": ["taskset", "-c", "0", tarsel, "-input", photo, "-output", f"{work}/out/"],
        "all": [tarsel, "-input", photo, "-output", f"{work}/out/"],
    })
    one, every = median(figures["one"], 0), median(figures["all"], 0)
    print(f"\n24 MP on one processor: {one:.2f} s wall; on all {os.cpu_count()}: {every:.2f} s "
          f"({one / every:.2f}× one processor)")
EOF

if [[ " $sizes " == *" 24 "* ]]; then
  mkdir -p "$work/folder"
  for i in 1 2 3 4; do cp "$work/photos/mp24.jpg" "$work/folder/photo$i.jpg"; done
  start=$EPOCHREALTIME
  "$tarsel" -input "$work/folder" -output "$work/folder-out/" >"$work/folder.log" 2>&1 || { cat "$work/folder.log" >&2; exit 1; }
  awk -v s="$start" -v e="$EPOCHREALTIME" 'BEGIN { printf "folder of four 24 MP photos: %.2f s per photo in one process\n", (e - s) / 4 }'

  # The previews at the batch strip's height (132 rows), median of 5 each.
  TARSEL_BENCH_PHOTO="$work/photos/mp24.jpg" "$build/bin/bench_batch" --benchmark_filter=BatchPreviews \
    --benchmark_repetitions=5 --benchmark_out="$work/previews.json" --benchmark_out_format=json >/dev/null 2>&1
  for round in 1 2 3 4 5; do
    start=$EPOCHREALTIME
    vipsthumbnail "$work"/folder/photo*.jpg -s x132 -o "$work/folder-out/tn_%s.jpg"
    echo "$start $EPOCHREALTIME"
  done >"$work/vipsthumbnail.times"
  /usr/bin/python3 - "$work/previews.json" "$work/vipsthumbnail.times" <<'PREVIEWS'
import json, statistics, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
ours = statistics.median(1.0 / b["items_per_second"] for b in runs)
theirs = statistics.median((float(e) - float(s)) / 4 for s, e in (line.split() for line in open(sys.argv[2])))
print(f"batch previews of 24 MP photos: {ours * 1000:.0f} ms per photo; vipsthumbnail {theirs * 1000:.0f} ms "
      f"per photo ({ours / theirs:.2f}×)")
PREVIEWS
fi

echo
# The 24 MP photo of the runs above when there is one: its portrait scale,
# and so the network's working scale, is then the process runs' own.
[[ " $sizes " == *" 24 "* ]] && export TARSEL_BENCH_PHOTO="$work/photos/mp24.jpg"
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
print(f"tile count {counters['tile_count']:.0f} (the network works at 1/{counters['tile_count']:.0f} of the photo's sides)")
print(f"inference library working memory at its peak: {counters['library_peak']:.1f} B/px")
EOF
