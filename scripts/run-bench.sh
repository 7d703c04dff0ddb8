#!/usr/bin/env bash
# Every benchmark in turn (each prints its own figures), then docs/PERFORMANCE.md from all of them.
# A failing benchmark does not stop the others; the report marks it and the run exits non-zero.
set -uo pipefail
cd "$(dirname "$0")/.."
out=build/bench/output
rm -rf "$out" && mkdir -p "$out"
status=0
for bench in bench/*-bench.ts; do
  name=$(basename "$bench" .ts)
  echo "== $bench"
  npx tsx "$bench" 2>&1 | tee "$out/$name.txt"
  rc=${PIPESTATUS[0]}
  echo "$rc" >"$out/$name.status"
  if [ "$rc" -ne 0 ]; then status=1; fi
done
node scripts/bench-report.mjs "$out" docs/PERFORMANCE.md || status=1
exit $status
