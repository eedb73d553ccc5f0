#!/usr/bin/env bash
# Installs what is missing, builds Tarsel (Release) and runs it with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"
./tools/install_packages.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j"$(nproc)" --target tarsel
exec ./build/bin/tarsel "$@"
