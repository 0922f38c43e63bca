#!/usr/bin/env bash
# Configures and builds Kestrel in ./build (Release with debug info).
#   build.sh --sanitize   the same with AddressSanitizer, LeakSanitizer and UBSan, in ./build-asan
#   build.sh --thread-sanitize
#                         the tests of the client library's thread (tst_clientthread,
#                         tst_clientthreadcalls) with ThreadSanitizer, in ./build-tsan
# KESTREL_WERROR=1 in the environment (the CI run, .ci/run, sets it) makes every compiler warning
# an error; otherwise the build is configured with warnings as warnings.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build
werror=OFF
[ "${KESTREL_WERROR:-0}" = 1 ] && werror=ON
options=(-DKESTREL_WERROR=$werror)
targets=()
if [ "${1:-}" = --sanitize ]; then
  dir=build-asan
  options+=(-DKESTREL_SANITIZE=ON -DKESTREL_FUZZ=OFF) # the fuzz targets have their own
elif [ "${1:-}" = --thread-sanitize ]; then
  dir=build-tsan
  options+=(-DKESTREL_TSAN=ON -DKESTREL_FUZZ=OFF)
  targets=(--target tst_clientthread tst_clientthreadcalls)
fi
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${options[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
