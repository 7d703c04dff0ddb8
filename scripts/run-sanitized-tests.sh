#!/usr/bin/env bash
# The host's unit tests again, built by clang with AddressSanitizer and UndefinedBehaviorSanitizer.
#   scripts/run-sanitized-tests.sh [RESULTS_DIR]    (JUnit results as RESULTS_DIR/host-sanitized.xml)
set -uo pipefail
cd "$(dirname "$0")/.."
out=${1:-}
scripts/build-sanitized.sh host_tests || exit 1
junit=()
if [ -n "$out" ]; then junit=(--output-junit "$(cd "$out" && pwd)/host-sanitized.xml"); fi
# The crash loop kills its writer hundreds of times; it runs in the plain build, where it is fast.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/sanitize -E '^CrashConsistency' -j"$(nproc)" --output-on-failure "${junit[@]}"
