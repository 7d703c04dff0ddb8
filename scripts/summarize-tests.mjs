// Adds up the results of every layer into the one closing line: "tests: N passed, N failed, N skipped".
import fs from "node:fs";
import path from "node:path";

const dir = process.argv[2];
let passed = 0, failed = 0, skipped = 0;
const missing = [];

// JUnit layers: the host's tests, the same under the sanitizers, one case per fuzz target.
for (const layer of ["host", "host-sanitized", "fuzz"]) {
  const junit = path.join(dir, `${layer}.xml`);
  if (!fs.existsSync(junit)) { missing.push(layer); continue; }
  for (const m of fs.readFileSync(junit, "utf8").matchAll(/<testcase\b[^>]*?(\/>|>([\s\S]*?)<\/testcase>)/g)) {
    const body = m[2] ?? "";
    const status = /status="(\w+)"/.exec(m[0])?.[1];
    if (/<failure|<error/.test(body) || status === "fail") failed++;
    else if (/<skipped/.test(body) || status === "notrun" || status === "disabled") skipped++;
    else passed++;
  }
}

for (const layer of ["page", "e2e"]) {
  const file = path.join(dir, `${layer}.json`);
  if (!fs.existsSync(file)) { missing.push(layer); continue; }
  const r = JSON.parse(fs.readFileSync(file, "utf8"));
  passed += r.numPassedTests;
  // A suite can fail outside any test (a hook, an import): it counts as one failure.
  failed += r.numFailedTests + Math.max(r.numRuntimeErrorTestSuites ?? 0, r.numFailedTests === 0 && r.success === false ? 1 : 0);
  skipped += r.numPendingTests + r.numTodoTests;
}

if (missing.length) console.log(`layers that reported nothing: ${missing.join(", ")}`);
console.log(`tests: ${passed} passed, ${failed} failed, ${skipped} skipped`);
process.exit(failed > 0 || missing.length > 0 ? 1 : 0);
