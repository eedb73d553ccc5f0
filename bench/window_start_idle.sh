#!/usr/bin/env bash
# The window with a 24-megapixel JPEG, under a virtual X server: the time from
# starting tarsel to its first presented frame beside `vips thumbnail … 3000`
# of the same photo, and the processor time that the window takes at rest once
# the photo has been processed.
#
#   bench/window_start_idle.sh [runs, default 3]
#
# Each run starts tarsel with the photo on its command line and notes when the
# first frame is presented (frame_clock.c, preloaded, records it), then times
# `vips thumbnail` making the photo's 3000-pixel picture; the last line gives
# the medians and their ratio. The first
# run then waits until the processing of the photo is over (the process uses
# less than 1.3 cores for 3 seconds in a row), measures the processor time of
# the process and the frames it presents over 10 seconds with nothing
# happening, and every run ends with SIGTERM, as when the window is closed.
#
# Builds a Release tarsel in build-bench/ (TARSEL_BENCH_BUILD overrides);
# TARSEL_BENCH_TARSEL runs another executable instead (an older build, for a
# side-by-side comparison).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/photo_like_jpeg.sh
build=${TARSEL_BENCH_BUILD:-build-bench}

if [ "${1:-}" != "--inside" ]; then
  runs=${1:-3}
  command -v vips >/dev/null || { echo "vips is missing: run tools/install_packages.sh" >&2; exit 1; }
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j4 --target tarsel corvanecl tarsel_frame_clock >/dev/null
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  make_photo_like_jpeg "$work/photo.jpg" 6000 4000
  exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" --inside "$runs" "$work"
fi

runs=$2
work=$3
tarsel=${TARSEL_BENCH_TARSEL:-$build/bin/tarsel}
clock=$(realpath "$build/bin/libtarsel_frame_clock.so")
ticks=$(getconf CLK_TCK)
export XDG_CONFIG_HOME=$work/config TMPDIR=$work
mkdir -p "$XDG_CONFIG_HOME"

cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
frames_of() { awk '{ print $2 }' "$1" 2>/dev/null || echo 0; }

for run in $(seq 1 "$runs"); do
  log=$work/frames$run
  rm -f "$log"
  start=$(date +%s%N)
  TARSEL_BENCH_FRAME_LOG=$log LD_PRELOAD=$clock "$tarsel" "$work/photo.jpg" >"$work/tarsel$run.log" 2>&1 &
  pid=$!
  for _ in $(seq 1 3000); do
    [ -s "$log" ] && break
    kill -0 "$pid" 2>/dev/null || { cat "$work/tarsel$run.log" >&2; exit 1; }
    sleep 0.01
  done
  first=$(awk '{ print $1 }' "$log")
  awk -v s="$start" -v f="$first" -v r="$run" 'BEGIN { printf "run %d: start to first frame %.3f s\n", r, (f - s) / 1e9 }'
  echo "$(( first - start ))" >>"$work/tarsel.times"

  if [ "$run" -eq 1 ]; then
    quiet=0
    for second in $(seq 1 180); do
      before=$(cpu_ticks "$pid")
      sleep 1
      used=$(( $(cpu_ticks "$pid") - before ))
      if [ $(( used * 10 )) -lt $(( ticks * 13 )) ]; then quiet=$((quiet + 1)); else quiet=0; fi
      [ "$quiet" -ge 3 ] && break
    done
    echo "processing over after about $second s"
    cpu_before=$(cpu_ticks "$pid")
    frames_before=$(frames_of "$log")
    sleep 10
    cpu_used=$(( $(cpu_ticks "$pid") - cpu_before ))
    frames=$(( $(frames_of "$log") - frames_before ))
    awk -v c="$cpu_used" -v t="$ticks" -v f="$frames" \
      'BEGIN { printf "idle window over 10 s: %.1f %% of one core, %d frames presented\n", 100 * c / t / 10, f }'
  fi
  kill -TERM "$pid"
  wait "$pid" || true
  # Alternating with tarsel, so that both meet the same load.
  vips_start=$(date +%s%N)
  vips thumbnail "$work/photo.jpg" "$work/thumbnail.jpg" 3000
  vips_ns=$(( $(date +%s%N) - vips_start ))
  echo "$vips_ns" >>"$work/vips.times"
  awk -v v="$vips_ns" -v r="$run" 'BEGIN { printf "run %d: vips thumbnail %.3f s\n", r, v / 1e9 }'
done
median() { sort -n "$1" | awk '{ a[NR] = $1 } END { print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2 }'; }
awk -v t="$(median "$work/tarsel.times")" -v v="$(median "$work/vips.times")" -v l="$(cut -d' ' -f1-3 /proc/loadavg)" \
  'BEGIN { printf "medians: first frame %.3f s, vips thumbnail %.3f s: %.2f times (load %s)\n", t / 1e9, v / 1e9, t / v, l }'
