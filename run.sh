#!/usr/bin/env bash
# Installs what is missing, builds Tarsel (Release) and runs it with the given arguments.
# The Release build has a folder of its own, build-release/: build/ stays test.sh's
# (and a developer's) RelWithDebInfo build, so neither command rebuilds the other's.
set -euo pipefail
cd "$(dirname "$0")"
source tools/steps.sh
./tools/install_packages.sh
step "Configuring build-release: -DCMAKE_BUILD_TYPE=Release"
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release >/dev/null
step "Building tarsel in build-release"
cmake --build build-release -j"$(nproc)" --target tarsel
exec ./build-release/bin/tarsel "$@"
