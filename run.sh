#!/usr/bin/env bash
# Installs what is missing, builds Tarsel (Release) and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
source tools/steps.sh
./tools/install_packages.sh
step "Configuring build: -DCMAKE_BUILD_TYPE=Release"
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
step "Building tarsel in build"
cmake --build build -j"$(nproc)" --target tarsel
exec ./build/bin/tarsel "$@"
