#!/usr/bin/env bash
# Runs every libFuzzer target for a bounded time from its committed seed corpus.
#   scripts/run-fuzz.sh [SECONDS_PER_TARGET] [RESULTS_DIR]    (default 20 s; JUnit as RESULTS_DIR/fuzz.xml)
# New inputs collect in build/sanitize/fuzz-corpus/TARGET (never in the committed seeds); a failing
# input is saved in build/sanitize/fuzz-artifacts and can be replayed with ./build/sanitize/fuzz_TARGET FILE.
set -uo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
out=${2:-}
targets=(dispatch resolve_under settings path_to_string request)
scripts/build-sanitized.sh "${targets[@]/#/fuzz_}" || exit 1

# The dispatcher writes real files, each flushed to disk: on a memory file system it runs 30x faster.
scratch=/tmp
if [ -d /dev/shm ] && [ -w /dev/shm ]; then scratch=/dev/shm; fi
tree=build/sanitize
mkdir -p "$tree/fuzz-artifacts" "$tree/fuzz-logs"
cases=""
failed=0
for target in "${targets[@]}"; do
  work="$tree/fuzz-corpus/$target"
  log="$tree/fuzz-logs/$target.log"
  mkdir -p "$work"
  dict=()
  if [ -f "host/fuzz/$target.dict" ]; then dict=(-dict="host/fuzz/$target.dict"); fi
  start=$EPOCHREALTIME
  TMPDIR=$scratch "$tree/fuzz_$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
    -artifact_prefix="$tree/fuzz-artifacts/$target-" "${dict[@]}" "$work" "host/fuzz/corpus/$target" >"$log" 2>&1
  rc=$?
  elapsed=$(awk "BEGIN { print $EPOCHREALTIME - $start }")
  runs=$(grep -o 'Done [0-9]* runs' "$log" | grep -o '[0-9]*' || echo 0)
  if [ $rc -eq 0 ]; then
    echo "fuzz_$target: ${runs:-0} inputs in ${seconds} s, no failure"
    cases+="<testcase classname=\"fuzz\" name=\"$target\" time=\"$elapsed\"/>"
  else
    failed=1
    echo "fuzz_$target: FAILED (exit $rc); log $log"
    tail -n 40 "$log"
    cases+="<testcase classname=\"fuzz\" name=\"$target\" time=\"$elapsed\"><failure message=\"exit $rc\"/></testcase>"
  fi
done
if [ -n "$out" ]; then
  echo "<?xml version=\"1.0\"?><testsuites><testsuite name=\"fuzz\">$cases</testsuite></testsuites>" >"$out/fuzz.xml"
fi
exit $failed
