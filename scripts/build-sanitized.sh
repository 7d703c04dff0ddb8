#!/usr/bin/env bash
# Builds the given targets in the clang tree with AddressSanitizer, UndefinedBehaviorSanitizer and
# the libFuzzer targets (build/sanitize), configuring it on first use.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=build/sanitize
if [ ! -f "$tree/CMakeCache.txt" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTARNVALE_SANITIZE=ON -DTARNVALE_FUZZ=ON >/dev/null
fi
cmake --build "$tree" -j"$(nproc)" --target "$@"
