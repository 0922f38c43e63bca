#!/usr/bin/env bash
# Configures and builds Kestrel in ./build (Release with debug info).
#   build.sh --sanitize   the same with AddressSanitizer, LeakSanitizer and UBSan, in ./build-asan
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
options=()
if [ "${1:-}" = --sanitize ]; then
  dir=build-asan
  options=(-DKESTREL_SANITIZE=ON -DKESTREL_FUZZ=OFF) # the fuzz targets have their own
fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)"
