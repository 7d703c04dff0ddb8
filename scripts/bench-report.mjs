// Collects the FIGURE lines every benchmark printed into docs/PERFORMANCE.md.
//   node scripts/bench-report.mjs OUTPUT_DIR REPORT
// OUTPUT_DIR holds NAME.txt (what bench/NAME.ts printed) and NAME.status (its exit code).
// A figure line: FIGURE <name> | <value> <unit> [| baseline <name> <value> <unit> | ratio <x>]
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

const [dir, report] = process.argv.slice(2);

function parseFigure(line) {
  const m = /^FIGURE (.+?) \| (\S+) (.+?)(?: \| baseline (.+) (\S+) (\S+) \| ratio (\S+))?\s*$/.exec(line);
  if (!m) return null;
  const [, name, value, unit, baseName, baseValue, baseUnit, ratio] = m;
  return { name, value, unit, baseline: baseName ? { name: baseName, value: baseValue, unit: baseUnit } : null, ratio: ratio ?? "" };
}

// What the performance report must show, and which figure shows it. Anything not found is listed
// as still to be measured, so a missing benchmark never goes unnoticed.
const EXPECTED = [
  ["start-up to first render, against an empty journal", /start-up to first render, ten-year journal/],
  ["start-up to first render, against a bare page in the same web view", /start-up to first render, empty journal/],
  ["read_tree against cat", /read_tree of the ten-year journal/],
  ["keystroke-to-next-frame latency against a plain textarea", /next frame/i],
  ["one save's time", /one save of a changed day/],
  ["one save's bytes written against the changed files", /bytes one keystroke's save writes/],
  ["export", /^export of/],
  ["import", /^import of the ten-year/],
  ["total memory (PSS) against the bare web view", /memory after load \(PSS/],
  ["executable size", /executable size/],
  ["the cost of durable writes", /through the host \(durable\)/],
  ["large input: 50 MB export, 1 MB day, 100,000-entry notebook, 5,000 keywords", /MB export document/],
  ["start-up with the large-input folder against a bare page", /start-up to first render, 1 MB day/, /^bare page/],
  ["the soak's memory growth against the bare page's", /soak PSS growth from the start/],
  ["how long a steadily typed key stays only in memory", /stays only in memory, steady typing/],
  ["saves per minute of steady typing", /saves per minute of steady typing/],
  ["a keystroke's save in browser mode against the same with a one-day journal", /keystroke to its save committed, browser mode, ten-year/],
  ["browser mode's start-up against the desktop's read of the same journal", /start-up to the whole journal, browser mode, ten-year/, /desktop's read/],
  ["counting the ten-year journal's words from nothing against one plain pass over its text", /words from nothing/],
  ["one keystroke's word recount against counting that day alone", /keystroke's word recount/],
  ["keystroke to next frame with the calendar shown against hidden, in Chromium", /^Chromium: keystroke to next frame, ten-year journal, calendar shown/],
  ["keystroke to next frame with the calendar shown against hidden, in the real app", /^desktop app \(WebKit\): keystroke to next frame, ten-year journal, calendar shown/],
  ["start-up to first render with the calendar against the page built without it", /first render, ten-year journal, with the calendar/],
];

const cell = (s) => String(s).replaceAll("|", "\\|");

function machine() {
  const cpu = /model name\s*:\s*(.+)/.exec(fs.readFileSync("/proc/cpuinfo", "utf8"))?.[1] ?? os.cpus()[0]?.model ?? "unknown";
  let commit = "unknown";
  try {
    commit = execFileSync("git", ["rev-parse", "--short", "HEAD"], { encoding: "utf8" }).trim();
  } catch {
    // Not a git checkout (an unpacked source tree): the report says "unknown".
  }
  return `${cpu}, ${os.cpus().length} cores, ${Math.round(os.totalmem() / 2 ** 30)} GiB; commit ${commit}; ${new Date().toISOString().slice(0, 16).replace("T", " ")} UTC`;
}

const benches = fs
  .readdirSync(dir)
  .filter((f) => f.endsWith(".txt"))
  .map((f) => f.slice(0, -4))
  .sort();

const out = [
  "# Performance",
  "",
  "Written by `make bench` (scripts/run-bench.sh, scripts/bench-report.mjs) from every benchmark in `bench/`.",
  "Each figure is measured together with its baseline in the same run; the ratio is figure ÷ baseline.",
  "The machine is shared with other builds, so absolute times vary between runs; compare ratios.",
  "",
  `Machine: ${machine()}.`,
  "",
];
const found = [];
for (const name of benches) {
  const text = fs.readFileSync(path.join(dir, `${name}.txt`), "utf8");
  const statusFile = path.join(dir, `${name}.status`);
  const status = fs.existsSync(statusFile) ? fs.readFileSync(statusFile, "utf8").trim() : "0";
  const figures = text.split("\n").map(parseFigure).filter(Boolean);
  found.push(...figures);
  out.push(`## bench/${name}.ts`, "");
  if (status !== "0") out.push(`**This benchmark failed (exit ${status}); its figures may be incomplete.**`, "");
  if (figures.length > 0) {
    out.push("| figure | value | baseline (same run) | baseline value | ratio |", "| --- | ---: | --- | ---: | ---: |");
    for (const f of figures) {
      out.push(`| ${cell(f.name)} | ${f.value} ${f.unit} | ${cell(f.baseline?.name ?? "—")} | ${f.baseline ? `${f.baseline.value} ${f.baseline.unit}` : "—"} | ${f.ratio || "—"} |`);
    }
  } else {
    // A benchmark that prints no FIGURE lines yet: its own words, unchanged.
    const lines = text.split("\n").filter((l) => l.trim() !== "" && !/^(page|journal):/.test(l));
    out.push("```", ...lines.slice(0, 60), "```");
  }
  out.push("");
}

// A third element, when given, must match the figure's baseline too.
const missing = EXPECTED.filter(([, pattern, base]) => !found.some((f) => pattern.test(f.name) && (!base || base.test(f.baseline?.name ?? ""))));
if (missing.length > 0) {
  out.push("## Not yet measured", "");
  for (const [what] of missing) out.push(`- TODO: ${what} (no benchmark printed this figure in this run).`);
}
out.push("");

fs.mkdirSync(path.dirname(report), { recursive: true });
fs.writeFileSync(report, out.join("\n"));
console.log(`${report}: ${found.length} figures from ${benches.length} benchmarks; ${missing.length} expected figures missing`);
