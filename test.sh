#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build,
# then the same tests under AddressSanitizer and UndefinedBehaviorSanitizer,
# then the threaded tests under ThreadSanitizer. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")"
source tools/steps.sh
./tools/install_packages.sh
jobs=$(nproc)

build_and_test() {  # build-dir, ctest label regex (empty: all), cmake options...
  local dir=$1 labels=$2
  shift 2
  step "Configuring $dir: $*"
  cmake -S . -B "$dir" "$@" >/dev/null
  step "Building $dir"
  cmake --build "$dir" -j"$jobs"
  step "Testing $dir${labels:+ (label $labels)}"
  (cd "$dir" && ctest --output-on-failure -j"$jobs" ${labels:+-L "$labels"})
}

build_and_test build "" -DCMAKE_BUILD_TYPE=RelWithDebInfo
build_and_test build-asan "" -DCMAKE_BUILD_TYPE=Debug -DTARSEL_SANITIZE=address,undefined \
  -DTARSEL_BUILD_BENCH=OFF
build_and_test build-tsan threads -DCMAKE_BUILD_TYPE=Debug -DTARSEL_SANITIZE=thread \
  -DTARSEL_BUILD_BENCH=OFF -DTARSEL_BUILD_APP=OFF
