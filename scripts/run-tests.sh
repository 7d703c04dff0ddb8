#!/usr/bin/env bash
# Every test layer in turn; a failing layer does not stop the others. Ends with one summary line.
set -uo pipefail
cd "$(dirname "$0")/.."
out=build/test-results
rm -rf "$out" && mkdir -p "$out"
status=0

echo "== lint (ESLint)"
npx eslint . || status=1

echo "== host unit tests (GoogleTest)"
ctest --test-dir build/host --output-on-failure -j"$(nproc)" --output-junit "$PWD/$out/host.xml" || status=1

echo "== Debian package (lintian)"
scripts/check-package.sh || status=1

echo "== host unit tests under AddressSanitizer and UndefinedBehaviorSanitizer (clang)"
scripts/run-sanitized-tests.sh "$out" || status=1

echo "== fuzzing (libFuzzer, ${FUZZ_SECONDS:-20} s a target)"
scripts/run-fuzz.sh "${FUZZ_SECONDS:-20}" "$out" || status=1

echo "== page unit tests (Vitest)"
npx vitest run --reporter=default --reporter=json --outputFile="$out/page.json" || status=1

echo "== end-to-end tests (real app under Xvfb, Chromium)"
npx vitest run --config e2e/vitest.config.ts --reporter=default --reporter=json --outputFile="$out/e2e.json" || status=1

node scripts/summarize-tests.mjs "$out" || status=1
exit $status
