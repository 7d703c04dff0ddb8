// Search across the whole journal on the ten-year journal: the time per query (parse, bring the
// index up to date, match every day and notebook entry, and hits with context for the first screen
// of results), against one plain case-insensitive scan and against the notebook view's search run
// over the same days; the first query after load, a query after one day changed, and the memory
// the index keeps. Then, in the real app, each key typed into the search field until the frame
// after it (results rendered and painted), against the same keys in a plain field of the rail.
// Prints figures; asserts nothing.
import fs from "node:fs";
import path from "node:path";
import { setFlagsFromString } from "node:v8";
import { runInNewContext } from "node:vm";
import {
  contextLines,
  findHits,
  parseSearchQuery,
  searchIndex,
  unitRange,
  updateSearchIndex,
  withDayText,
  type JournalState,
  type SearchIndex,
} from "../model/index";
import { launchDesktop, makeSandbox } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { filesToState } from "../storage/layout";
import { RESULTS_PAGE } from "../ui/searchKeys";
import { findSearchHits } from "../ui/notebookSearch";
import { figure, fmt, KEY_FRAME_PROBE, makeTenYearJournal, median, percentile, readJournalFiles, timeMs } from "./support";

setFlagsFromString("--expose-gc");
const gc = runInNewContext("gc") as () => void;

const ROUNDS = 25;
/** Results prepared for the first screen: hits and context lines of as many as the view renders at first. */
const FIRST_SCREEN = RESULTS_PAGE;
const TODAY = "2026-12-14";

const SHORT = ["river", "café", "zoe", "tea", "bridge", "kettle", "at", "xylophone"];
const LONG = [
  "the kettle boiled twice before i noticed",
  "renée painted the kitchen window",
  '"walked to the river" slowly',
  "crème brûlée until it got dark",
  "map of zurich colleague forest path",
];

function searchOnce(index: SearchIndex, state: JournalState, query: string): { index: SearchIndex; count: number } {
  const next = updateSearchIndex(index, state);
  const terms = parseSearchQuery(query);
  const { days, entries } = searchIndex(next, terms, TODAY);
  const shown = [...days.slice(0, FIRST_SCREEN), ...entries.slice(0, Math.max(0, FIRST_SCREEN - days.length))];
  for (const unit of shown) {
    const { from, to } = unitRange(unit);
    contextLines(unit.text, from, to, findHits(unit.text, from, to, terms));
  }
  return { index: next, count: days.length + entries.length };
}

/** All times of every query of the list, `ROUNDS` times each (after one warm-up round). */
/**
 * The times of every query of the list under each of the ways, `ROUNDS` times each (after one
 * warm-up round). The ways take turns query by query, so that a busy machine slows them alike.
 */
function times(queries: readonly string[], ways: ReadonlyArray<(query: string) => unknown>): number[][] {
  for (const query of queries) for (const way of ways) way(query);
  const all = ways.map((): number[] => []);
  for (let r = 0; r < ROUNDS; r++) {
    for (const query of queries) {
      ways.forEach((way, w) => all[w]!.push(timeMs(() => way(query))));
    }
  }
  return all;
}

function heapUsed(): number {
  gc();
  gc();
  return process.memoryUsage().heapUsed;
}

/** Bytes of the string as V8 keeps it flat: one per unit when every unit fits in Latin-1, else two. */
function stringBytes(text: string): number {
  return /[\u0100-\uffff]/.test(text) ? text.length * 2 : text.length;
}

function inNode(dir: string) {
  const { state } = filesToState(readJournalFiles(dir));
  const days = state.journals.entryList().map(([, text]) => text);
  const notebooks = state.notebooks.entryList().map(([, text]) => text);
  const textBytes = [...days, ...notebooks].reduce((sum, text) => sum + stringBytes(text), 0);
  console.log(`journal: ${days.length} days, ${notebooks.length} notebooks, ${fmt(textBytes / 2 ** 20, 2)} MiB of text as held in memory`);

  // ---- memory: the index built from nothing, measured as heap growth ----
  const before = heapUsed();
  let index = updateSearchIndex(null, state);
  const indexBytes = heapUsed() - before;
  figure("memory search keeps for the ten-year journal (heap growth when its index is built)", indexBytes / 2 ** 20, "MiB", {
    name: "the journal's own text (days and notebooks)",
    value: textBytes / 2 ** 20,
    unit: "MiB",
  });

  // ---- the first query after load folds the whole journal ----
  const firsts: number[] = [];
  for (let r = 0; r < 5; r++) firsts.push(timeMs(() => searchOnce(updateSearchIndex(null, state), state, "river")));
  const lowered: string[] = [];
  const lowering = timeMs(() => {
    for (const text of days) lowered.push(text.toLowerCase());
  });
  figure("first query after load (folds every day and notebook)", median(firsts), "ms", { name: "toLowerCase of every day", value: lowering, unit: "ms" });

  // ---- time per query ----
  const scan = (query: string) => {
    const needle = query.toLowerCase();
    let count = 0;
    for (const text of lowered) if (text.indexOf(needle) >= 0) count++;
    return count;
  };
  const notebookSearch = (query: string) => {
    let count = 0;
    for (const text of days) if (findSearchHits(text, query).length > 0) count++;
    return count;
  };
  const ours = (query: string) => (index = searchOnce(index, state, query).index);
  for (const query of [...SHORT, ...LONG]) console.log(`  ${JSON.stringify(query)}: ${searchOnce(index, state, query).count} results`);

  for (const [label, queries] of [
    ["short", SHORT],
    ["long", LONG],
  ] as const) {
    const [own, plain, notebook] = times(queries, [ours, scan, notebookSearch]) as [number[], number[], number[]];
    for (const p of [50, 95]) {
      figure(`search query, ${label} queries, p${p} (match every day and entry, first screen of hits)`, percentile(own, p), "ms", {
        name: `indexOf over the lower-cased text of every day, p${p}`,
        value: percentile(plain, p),
        unit: "ms",
      });
      figure(`search query, ${label} queries, p${p}`, percentile(own, p), "ms", {
        name: `the notebook search over every day, p${p}`,
        value: percentile(notebook, p),
        unit: "ms",
      });
    }
  }

  // ---- a query after one day changed: that day alone is folded again ----
  const day = state.journals.keyList().at(-1) as string;
  let edited = state;
  // Each round edits the day for the first way and leaves the journal as it is for the second.
  let editedIndex = index;
  const [afterEdit, unchanged] = times(
    ["river"],
    [
      (query) => {
        edited = withDayText(edited, day, `${edited.journals.get(day) ?? ""}x`);
        editedIndex = searchOnce(editedIndex, edited, query).index;
      },
      ours,
    ],
  ) as [number[], number[]];
  figure("search query after one day changed (that day folded again), p50", median(afterEdit), "ms", {
    name: "the same query on an unchanged journal, p50",
    value: median(unchanged),
    unit: "ms",
  });
}

// ---- in the real app ------------------------------------------------------------------------

/** Queries typed key by key; each key is a new query over the whole journal. */
const TYPED = ["zurich", "the kettle boiled", "river bend", '"old bridge"', "crème"];
const WEBDRIVER = { selectAll: ["\uE009", "a"], backspace: "\uE003" };

async function inDesktopApp(dir: string) {
  const display = await startXvfb();
  const sandbox = makeSandbox(display.name);
  const settings = path.join(sandbox.env.XDG_CONFIG_HOME as string, "com.fenwold.tarnvale", "settings.json");
  fs.mkdirSync(path.dirname(settings), { recursive: true });
  fs.writeFileSync(settings, JSON.stringify({ dataDir: dir }));
  const app = await launchDesktop(sandbox);
  const browser = app.browser;
  try {
    await (await browser.$("textarea.editor-face")).waitForExist({ timeout: 60_000 });
    await browser.execute(KEY_FRAME_PROBE);
    const frames = async () => (await browser.execute("return window.__keyFrames")) as number[];
    /** The latency of each typed character (the keys that empty the field between queries are not counted). */
    const typeInto = async (selector: string): Promise<number[]> => {
      await (await browser.$(selector)).click();
      const latencies: number[] = [];
      for (const query of TYPED) {
        for (const key of [...query]) {
          const before = (await frames()).length;
          await browser.keys(key);
          await browser.waitUntil(async () => (await frames()).length > before, { timeout: 30_000 });
          latencies.push((await frames())[before] as number);
        }
        await browser.keys(WEBDRIVER.selectAll);
        await browser.keys(WEBDRIVER.backspace);
        await browser.pause(100);
      }
      return latencies;
    };
    // Warm-up: the first query folds the whole journal once.
    await typeInto("#journal-search");
    const search = await typeInto("#journal-search");
    const plain = await typeInto("#new-keyword");
    for (const p of [50, 95]) {
      figure(`desktop app (WebKit): key typed into the journal search to the next frame, ten-year journal, p${p}`, percentile(search, p), "ms", {
        name: `the same keys in the rail's keyword field, p${p}`,
        value: percentile(plain, p),
        unit: "ms",
      });
    }
  } finally {
    await app.quit().catch(() => undefined);
    display.stop();
  }
}

const dir = makeTenYearJournal();
try {
  inNode(dir);
  await inDesktopApp(dir);
} finally {
  fs.rmSync(dir, { recursive: true, force: true });
}
