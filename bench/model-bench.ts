/**
 * Benchmark of the journal model (prints figures, asserts nothing).
 *
 *   npm run bench:model                      generate the ten-year journal and measure
 *   npm run bench:model -- --dir DIR         use an existing journal folder instead
 *
 * The journal is written by scripts/make-journal.mjs. Every figure is a median over several rounds,
 * with a baseline measured in the same run and the ratio against it.
 */
import fs from "node:fs";
import path from "node:path";
import { performance } from "node:perf_hooks";
import {
  appendLogEntry,
  applyDayEdit,
  breakInClip,
  completeClips,
  dayText,
  fileAllDays,
  FiledList,
  filedClipsOfDay,
  leaveClip,
  normalizeJournalState,
  withDayText,
  type JournalState,
} from "../model/index";
import { figure, makeTenYearJournal } from "./support";

const ROUNDS = 7;
const EDITS = 1000;

// ---- loading ---------------------------------------------------------------------------

function argument(name: string): string | undefined {
  const i = process.argv.indexOf(name);
  return i >= 0 ? process.argv[i + 1] : undefined;
}

/** The journal folder to read, and whether this run generated it (and removes it afterwards). */
function journalFolder(): { dir: string; generated: boolean } {
  const given = argument("--dir");
  if (given !== undefined) return { dir: given, generated: false };
  return { dir: makeTenYearJournal(), generated: true };
}

function readFolder(dir: string, sub: string): Record<string, string> {
  const out: Record<string, string> = {};
  const folder = path.join(dir, sub);
  if (!fs.existsSync(folder)) return out;
  for (const name of fs.readdirSync(folder).sort()) {
    if (name.endsWith(".md")) out[name.slice(0, -3)] = fs.readFileSync(path.join(folder, name), "utf8");
  }
  return out;
}

function loadRecord(dir: string) {
  const sidecar = JSON.parse(fs.readFileSync(path.join(dir, "tarnvale.json"), "utf8")) as { keywords?: unknown; filed?: unknown };
  return {
    version: 2,
    journals: readFolder(dir, "journals"),
    keywords: sidecar.keywords,
    notebooks: readFolder(dir, "notebooks"),
    filed: sidecar.filed,
  };
}

// ---- statistics --------------------------------------------------------------------------

function quantile(values: readonly number[], q: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))] ?? NaN;
}
const median = (values: readonly number[]) => quantile(values, 0.5);

function us(ms: number): string {
  return `${(ms * 1000).toFixed(ms < 0.01 ? 2 : 1)} µs`;
}
function msText(ms: number): string {
  return `${ms.toFixed(2)} ms`;
}

/** Median over rounds of the time of one call of `fn` (after one warm-up call). */
function timeMedian(fn: () => unknown, rounds = ROUNDS): number {
  fn();
  const times: number[] = [];
  for (let r = 0; r < rounds; r++) {
    const t0 = performance.now();
    fn();
    times.push(performance.now() - t0);
  }
  return median(times);
}

/** Median over rounds of the mean time per call of `fn`, run `n` times in a loop. */
function timePerCall(fn: (i: number) => unknown, n: number): number {
  for (let i = 0; i < n; i++) fn(i);
  const rounds: number[] = [];
  for (let r = 0; r < ROUNDS; r++) {
    const t0 = performance.now();
    for (let i = 0; i < n; i++) fn(i);
    rounds.push((performance.now() - t0) / n);
  }
  return median(rounds);
}

// ---- the keystroke script ----------------------------------------------------------------

type Kind = "prose" | "new clip" | "filed clip";
interface Edit {
  readonly previous: string;
  readonly text: string;
  readonly kind: Kind;
}

/**
 * 1,000 edits of one day as the editor makes them: prose typed at the end, a new clip
 * typed with Enter (breakInClip) and Shift+Enter (leaveClip), and characters typed into
 * the first line of a filed clip that is in editing.
 */
function keystrokeScript(start: string, keywords: readonly string[], slug: string): Edit[] {
  const edits: Edit[] = [];
  let text = start;
  const push = (next: string, kind: Kind) => {
    if (edits.length < EDITS) edits.push({ previous: text, text: next, kind });
    text = next;
  };
  const typeAt = (typed: string, at: number, kind: Kind) => {
    for (const ch of typed) {
      push(text.slice(0, at) + ch + text.slice(at), kind);
      at++;
    }
  };
  while (edits.length < EDITS) {
    typeAt("\nAfter lunch I walked to the river and back. ", text.length, "prose");
    typeAt(`\n/${slug} a thought worth keeping`, text.length, "new clip");
    push(breakInClip(text, text.length, keywords).body, "new clip");
    typeAt("and a second line", text.length, "new clip");
    push((leaveClip(text, text.length, keywords) ?? { body: text }).body, "new clip");
    const first = completeClips(text, keywords)[0];
    if (first !== undefined) {
      const lineEnd = text.indexOf("\n", first.contentStart);
      typeAt(" edited", lineEnd < 0 ? first.contentEnd : Math.min(lineEnd, first.contentEnd), "filed clip");
    }
  }
  return edits;
}

interface KeystrokeFigures {
  readonly p50: number;
  readonly p95: number;
  readonly byKind: Record<Kind, number>;
  readonly baselineP50: number;
  readonly baselineP95: number;
  readonly baselineMean: number;
  readonly firstEdit: number;
}

function measureKeystrokes(state: JournalState, day: string, edits: readonly Edit[]): KeystrokeFigures {
  const p50s: number[] = [];
  const p95s: number[] = [];
  const kinds: Record<Kind, number[]> = { prose: [], "new clip": [], "filed clip": [] };
  const base50: number[] = [];
  const base95: number[] = [];
  const firsts: number[] = [];
  for (let round = 0; round <= ROUNDS; round++) {
    // A state fresh from loading, as the store holds it after start-up.
    let s = normalizeJournalState(JSON.parse(JSON.stringify(state)));
    const times: number[] = [];
    const perKind: Record<Kind, number[]> = { prose: [], "new clip": [], "filed clip": [] };
    for (const edit of edits) {
      const t0 = performance.now();
      s = applyDayEdit(s, day, edit.previous, edit.text);
      const dt = performance.now() - t0;
      times.push(dt);
      perKind[edit.kind].push(dt);
    }
    // Baseline: the same string edits alone (rebuild each new text from the previous one).
    const baseTimes: number[] = [];
    let sink = 0;
    for (const edit of edits) {
      const t0 = performance.now();
      const cut = edit.previous.length > 0 ? edit.previous.length >> 1 : 0;
      const rebuilt = edit.text.slice(0, cut) + edit.text.slice(cut);
      sink += rebuilt.length;
      baseTimes.push(performance.now() - t0);
    }
    if (sink < 0) console.log(sink);
    if (round === 0) continue; // warm-up
    firsts.push(times[0] as number);
    p50s.push(quantile(times.slice(1), 0.5));
    p95s.push(quantile(times.slice(1), 0.95));
    for (const kind of Object.keys(kinds) as Kind[]) kinds[kind].push(median(perKind[kind]));
    base50.push(quantile(baseTimes, 0.5));
    base95.push(quantile(baseTimes, 0.95));
  }
  const baselineMean = timePerCall((i) => {
    const edit = edits[i % edits.length] as Edit;
    const cut = edit.previous.length >> 1;
    return (edit.text.slice(0, cut) + edit.text.slice(cut)).length;
  }, edits.length);
  return {
    p50: median(p50s),
    p95: median(p95s),
    byKind: { prose: median(kinds.prose), "new clip": median(kinds["new clip"]), "filed clip": median(kinds["filed clip"]) },
    baselineP50: median(base50),
    baselineP95: median(base95),
    baselineMean,
    firstEdit: median(firsts),
  };
}

// ---- the run -----------------------------------------------------------------------------

function main(): void {
  const { dir, generated } = journalFolder();
  const record = loadRecord(dir);
  if (generated) fs.rmSync(dir, { recursive: true, force: true });
  const loadMs = timeMedian(() => normalizeJournalState(record));
  const journal = normalizeJournalState(record);
  const days = journal.journals.keyList().sort();
  const textBytes = days.reduce((n, d) => n + (dayText(journal, d) ?? "").length, 0);
  console.log(
    `state: ${days.length} days, ${journal.notebooks.size} notebooks, ${journal.filed.length} filed records, ` +
      `${journal.keywords.length} keywords, ${(textBytes / 1e6).toFixed(2)} M code units of day text`,
  );
  console.log(`normalizeJournalState of the loaded record: ${msText(loadMs)}\n`);

  // The typical day: the median length among days with at least one clip.
  const clipped = days.filter((d) => completeClips(dayText(journal, d) ?? "", journal.keywords).length > 0);
  clipped.sort((a, b) => (dayText(journal, a) ?? "").length - (dayText(journal, b) ?? "").length);
  const day = clipped[clipped.length >> 1] as string;
  const start = dayText(journal, day) ?? "";
  const slug = journal.keywords[0] as string;
  const edits = keystrokeScript(start, journal.keywords, slug);

  // A one-day journal: the same day with its records and entries, the same keywords.
  const dayRecords = FiledList.of([...journal.filed].filter((r) => r.day === day));
  const notebooks: Record<string, string> = {};
  for (const clip of filedClipsOfDay(dayRecords, day)) notebooks[clip.slug] = appendLogEntry(notebooks[clip.slug] ?? "", day, clip.text);
  const oneDay = normalizeJournalState({ version: 2, journals: { [day]: start }, keywords: journal.keywords, notebooks, filed: dayRecords });

  console.log(`applyDayEdit per keystroke: day ${day} (${start.length} code units, ${completeClips(start, journal.keywords).length} clips), ${EDITS} edits`);
  console.log(`  (${edits.filter((e) => e.kind === "prose").length} prose, ${edits.filter((e) => e.kind === "new clip").length} typing a new clip with Enter and Shift+Enter, ${edits.filter((e) => e.kind === "filed clip").length} inside a filed clip in editing)`);
  const small = measureKeystrokes(oneDay, day, edits);
  const large = measureKeystrokes(journal, day, edits);
  const row = (label: string, a: number, b: number) =>
    console.log(`  ${label.padEnd(34)}${us(a).padStart(12)}${us(b).padStart(14)}${(b / a).toFixed(2).padStart(10)}×`);
  console.log(`  ${"".padEnd(34)}${"one-day".padStart(12)}${"ten-year".padStart(14)}${"ratio".padStart(11)}`);
  row("p50", small.p50, large.p50);
  row("p95", small.p95, large.p95);
  row("  p50 prose", small.byKind.prose, large.byKind.prose);
  row("  p50 typing a new clip", small.byKind["new clip"], large.byKind["new clip"]);
  row("  p50 inside a filed clip", small.byKind["filed clip"], large.byKind["filed clip"]);
  row("first edit after load", small.firstEdit, large.firstEdit);
  row("baseline: string edit alone, p50", small.baselineP50, large.baselineP50);
  row("baseline: string edit alone, p95", small.baselineP95, large.baselineP95);
  console.log(`  baseline mean without per-edit timer: ${us(large.baselineMean)}`);
  console.log(
    `  ratio to baseline (ten-year): p50 ${(large.p50 / large.baselineP50).toFixed(0)}×, p95 ${(large.p95 / large.baselineP95).toFixed(0)}×` +
      ` (timer-inclusive baseline; against the loop mean: p50 ${(large.p50 / large.baselineMean).toFixed(0)}×)\n`,
  );
  figure("applyDayEdit per keystroke, ten-year journal, p50", large.p50, "ms", { name: "the string edit alone, p50", value: large.baselineP50, unit: "ms" });
  figure("applyDayEdit per keystroke, ten-year journal, p95", large.p95, "ms", { name: "the string edit alone, p95", value: large.baselineP95, unit: "ms" });
  figure("applyDayEdit per keystroke, ten-year journal, p50", large.p50, "ms", { name: "one-day journal, p50", value: small.p50, unit: "ms" });

  // The map update alone, against copying a null-prototype object of the same keys.
  const record3k = Object.create(null) as Record<string, string>;
  for (const d of days) record3k[d] = dayText(journal, d) ?? "";
  let flip = 0;
  const withDayTextMs = timePerCall(() => withDayText(journal, day, start + (flip++ & 1 ? "x" : "y")), 2000);
  const copyMs = timePerCall(() => {
    const copy = Object.assign(Object.create(null) as Record<string, string>, record3k);
    copy[day] = "x";
    return copy;
  }, 500);
  const smallWithDayText = timePerCall(() => withDayText(oneDay, day, start + (flip++ & 1 ? "x" : "y")), 2000);
  console.log(`withDayText (one day's text stored in a persistent TextMap):`);
  console.log(`  one-day journal ${us(smallWithDayText)}, ten-year journal ${us(withDayTextMs)}`);
  console.log(`  rejected alternative: copy of a null-prototype object of ${days.length} keys per keystroke: ${us(copyMs)} (${(copyMs / withDayTextMs).toFixed(0)}× withDayText)`);
  figure("withDayText on the ten-year journal", withDayTextMs, "ms", { name: "copy of a null-prototype object of every day", value: copyMs, unit: "ms" });
  console.log(`  JSON.stringify of the whole state (browser mode, once per change there): ${msText(timeMedian(() => JSON.stringify(journal)))}\n`);

  // fileAllDays over the whole journal, against one pass over all day texts.
  const texts = days.map((d) => dayText(journal, d) ?? "");
  const passMs = timeMedian(() => {
    let sum = 0;
    for (const t of texts) for (let i = 0; i < t.length; i++) sum += t.charCodeAt(i);
    return sum;
  });
  const clipsPassMs = timeMedian(() => texts.reduce((n, t) => n + completeClips(t + " ", journal.keywords).length, 0));
  const fileAllMs = timeMedian(() => fileAllDays(journal));
  const result = fileAllDays(journal);
  console.log(`fileAllDays over ${days.length} days (nothing left to file: filedNew ${result.filedNew}):`);
  console.log(`  fileAllDays ${msText(fileAllMs)}`);
  console.log(`  baseline: one pass reading every code unit of every day text ${msText(passMs)} → ratio ${(fileAllMs / passMs).toFixed(1)}×`);
  figure("fileAllDays over the ten-year journal", fileAllMs, "ms", { name: "one pass over every code unit of every day", value: passMs, unit: "ms" });
  console.log(`  (for reference: finding the clips of every day ${msText(clipsPassMs)} → ratio ${(fileAllMs / clipsPassMs).toFixed(1)}×)`);
  const withOpenClips = (list: readonly string[]) =>
    list.reduce((s, d) => withDayText(s, d, (dayText(s, d) ?? "") + `/${slug} closing thought`), journal);
  const recent = withOpenClips(days.slice(-7));
  console.log(`  with an open clip on each of the 7 latest days (7 entries filed): ${msText(timeMedian(() => fileAllDays(recent)))}`);
  const everyDay = withOpenClips(days);
  console.log(
    `  worst case, an open clip on every day (${days.length} entries filed into one notebook in one pass): ` +
      `${msText(timeMedian(() => fileAllDays(everyDay), 3))}`,
  );
}

main();
