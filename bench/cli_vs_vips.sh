#!/usr/bin/env bash
# The command-line mode on a folder of 24-megapixel JPEGs, in seconds per
# photo, beside `vips copy` (decode and encode only) of the same files in the
# same run. The ratio tells what a retouched photo costs beyond reading and
# writing it: the network, the blend and the save with its metadata.
#
#   bench/cli_vs_vips.sh [photo count, default 4]
#
# Builds a Release tarsel in build-bench/ (TARSEL_BENCH_BUILD overrides).
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-4}
build=${TARSEL_BENCH_BUILD:-build-bench}
width=6000
height=4000

command -v vips >/dev/null || { echo "vips is missing: run tools/install_packages.sh" >&2; exit 1; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARSEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tarsel >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/photos" "$work/vips"

# A photo-like picture: three channels of smoothed noise, so that the JPEG
# has the detail of a real photo rather than flat areas.
for band in 1 2 3; do
  vips gaussnoise "$work/band$band.v" "$width" "$height" --mean 128 --sigma 40 --seed "$band"
done
vips bandjoin "$work/band1.v $work/band2.v $work/band3.v" "$work/noise.v"
vips gaussblur "$work/noise.v" "$work/smooth.v" 1.2
vips cast "$work/smooth.v" "$work/picture.v" uchar
vips copy "$work/picture.v" "$work/photos/photo1.jpg[Q=92]" --interpretation srgb
for i in $(seq 2 "$count"); do cp "$work/photos/photo1.jpg" "$work/photos/photo$i.jpg"; done
rm -f "$work"/*.v

seconds_since() { awk -v start="$1" -v end="$EPOCHREALTIME" 'BEGIN { printf "%.3f", end - start }'; }

start=$EPOCHREALTIME
for photo in "$work"/photos/*.jpg; do
  vips copy "$photo" "$work/vips/$(basename "$photo")[Q=95]"
done
vips_total=$(seconds_since "$start")

start=$EPOCHREALTIME
"$build/bin/tarsel" -input "$work/photos" -output "$work/tarsel/" >"$work/tarsel.log" 2>&1 ||
  { cat "$work/tarsel.log" >&2; exit 1; }
tarsel_total=$(seconds_since "$start")

saved=$(find "$work/tarsel" -name '*.jpg' | wc -l)
[ "$saved" -eq "$count" ] || { echo "tarsel saved $saved of $count photos" >&2; exit 1; }

awk -v n="$count" -v w="$width" -v h="$height" -v t="$tarsel_total" -v v="$vips_total" \
    -v size="$(stat -c %s "$work/photos/photo1.jpg")" 'BEGIN {
  printf "photos:          %d JPEGs of %dx%d (%.1f MB each)\n", n, w, h, size / 1e6
  printf "tarsel -input:   %.2f s per photo (%.2f s in all, start-up included)\n", t / n, t
  printf "vips copy:       %.2f s per photo\n", v / n
  printf "ratio:           %.1f\n", t / v
}'
