#!/usr/bin/env bash
# Loading a camera-like 24-megapixel JPEG (made with vips: smoothed noise at
# quality 92) into the float image, as the window opens a photo: milliseconds
# per load over ten loads (bench_image_load's BM_LoadGivenJpeg).
#
#   bench/jpeg_load.sh [bench_image_load executable, default build/bin/bench_image_load]
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/photo_like_jpeg.sh
bench=${1:-build/bin/bench_image_load}
command -v vips >/dev/null || { echo "vips is missing: run tools/install_packages.sh" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
make_photo_like_jpeg "$work/photo.jpg" 6000 4000
TARSEL_BENCH_JPEG=$work/photo.jpg "$bench" --benchmark_filter=LoadGivenJpeg
