// Large inputs: import of a 50 MB export document; a single 1 MB day; a notebook of 100,000
// entries; 5,000 keywords. Each figure has a baseline from the same run (the same work on an
// ordinary-sized input, or the plain operation underneath), and each input is checked to come
// through whole. Prints figures; asserts nothing.
import fs from "node:fs";
import path from "node:path";
import { applyDayEdit, findClips, formatLogEntry, normalizeJournalState , type JournalState } from "../model/index";
import { buildExportDocument, parseExportDocument } from "../storage/exportDocument";
import { filesToState, stateToFiles } from "../storage/layout";
import { JournalStore } from "../storage/store";
import { NO_FOLDER_HOST } from "../testing/memoryHost";
import { launchDesktop, makeSandbox } from "../e2e/support/desktop";
import { defaultFolder, rememberFolder } from "../e2e/support/journalFolder";
import { startXvfb } from "../e2e/support/xvfb";
import { figure, fmt, makeTenYearJournal, median, quitApp, readJournalFiles, timedHostCall, timeMs } from "./support";

const RUNS = 5;
const DAY = "2026-12-14";

function medianOf(runs: number, fn: () => void): number {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) times.push(timeMs(fn));
  return median(times);
}

function lost(what: string, count: number) {
  console.log(`  ${what}: ${count === 0 ? "nothing lost" : `${count} LOST`}`);
}

/** A day of prose with a clip every tenth line, about `bytes` long. */
function bigDay(bytes: number): string {
  const lines: string[] = [];
  for (let n = 0, size = 0; size < bytes; n++) {
    const line = n % 10 === 0 ? `/idea thought number ${n}` : `Line ${n}: walked to the harbour and wrote down what the light did.`;
    lines.push(line);
    size += line.length + 1;
  }
  return `${lines.join("\n")}\n`;
}

function bigNotebook(entries: number): string {
  const parts: string[] = [];
  for (let i = 0; i < entries; i++) parts.push(formatLogEntry(`20${10 + (i % 17)}-0${1 + (i % 9)}-1${i % 10}`, `entry ${i}`));
  return parts.join("");
}

function state(journals: Record<string, string>, keywords: string[], notebooks: Record<string, string> = {}): JournalState {
  return normalizeJournalState({ version: 2, journals, keywords, notebooks, filed: [] });
}

/** Keystrokes at the end of the day's text through the model, as the store applies them. */
function keystrokeMs(s: JournalState, day: string): number {
  let current = s;
  let text = current.journals.get(day) ?? "";
  const times: number[] = [];
  for (let i = 0; i < 200; i++) {
    const next = `${text}x`;
    // The field hands over a flat string; a joined one would be flattened inside the timed call.
    next.charCodeAt(0);
    times.push(timeMs(() => (current = applyDayEdit(current, day, text, next))));
    text = next;
  }
  return median(times);
}

function exportImport() {
  // make-journal's ten years at about 2,300 words a day come to some 50 MB.
  const dir = makeTenYearJournal(["--words", "2300"]);
  try {
    const original = filesToState(readJournalFiles(dir)).state;
    const document = buildExportDocument(original);
    let imported: JournalState | null = null;
    const parsing = medianOf(RUNS, () => (imported = parseExportDocument(document)));
    const store = new JournalStore({ desktop: true, host: NO_FOLDER_HOST });
    const adopting = medianOf(RUNS, () => store.importState(imported as JournalState));
    const json = JSON.stringify(original);
    const jsonParse = medianOf(RUNS, () => JSON.parse(json));
    console.log(`import of a ${fmt(Buffer.byteLength(document) / 1e6, 1)} MB export: parseExportDocument ${fmt(parsing)} ms, importState ${fmt(adopting)} ms`);
    figure(`import of a ${fmt(Buffer.byteLength(document) / 1e6, 0)} MB export document (parse and importState)`, parsing + adopting, "ms", {
      name: "JSON.parse of the same journal",
      value: jsonParse,
      unit: "ms",
    });
    const got = store.getState();
    const days = original.journals.entryList().filter(([day, text]) => got.journals.get(day) !== (text.endsWith("\n") ? text : `${text}\n`)).length;
    const notebooks = original.notebooks.entryList().filter(([slug, text]) => got.notebooks.get(slug) !== (text === "" || text.endsWith("\n") ? text : `${text}\n`)).length;
    lost(`${original.journals.size} days`, days);
    lost(`${original.notebooks.size} notebooks`, notebooks);
    lost(`${original.keywords.length} keywords`, original.keywords.filter((k) => !got.keywords.includes(k)).length);
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function model() {
  const day = bigDay(1 << 20);
  const small = bigDay(1 << 10);
  figure("keystroke at the end of a 1 MB day (applyDayEdit)", keystrokeMs(state({ [DAY]: day }, ["idea"]), DAY), "ms", {
    name: "the same on a 1 KB day",
    value: keystrokeMs(state({ [DAY]: small }, ["idea"]), DAY),
    unit: "ms",
  });

  const notebook = bigNotebook(100_000);
  const filing = (nb: string) => {
    const s = state({ [DAY]: "x\n" }, ["idea"], { idea: nb });
    return medianOf(RUNS, () => applyDayEdit(s, DAY, "x\n", "x\n/idea filed now\n"));
  };
  console.log(`notebook of 100,000 entries: ${fmt(Buffer.byteLength(notebook) / 1e6, 1)} MB`);
  figure("filing a clip into a notebook of 100,000 entries", filing(notebook), "ms", { name: "into an empty notebook", value: filing(""), unit: "ms" });

  const many = Array.from({ length: 5000 }, (_, i) => `keyword-${i}`);
  const few = many.slice(0, 24);
  const clipsDay = Array.from({ length: 200 }, (_, i) => `/keyword-${i * 20} note ${i}`).join("\n") + "\n";
  const manyState = state({ [DAY]: clipsDay }, many);
  const fewState = state({ [DAY]: clipsDay }, few);
  figure("keystroke on a day of 200 clips with 5,000 keywords", keystrokeMs(manyState, DAY), "ms", { name: "with 24 keywords", value: keystrokeMs(fewState, DAY), unit: "ms" });
  figure("findClips on a day of 200 clips with 5,000 keywords, keyword set built each call", medianOf(RUNS, () => findClips(clipsDay, [...many])), "ms", {
    name: "with 24 keywords",
    value: medianOf(RUNS, () => findClips(clipsDay, [...few])),
    unit: "ms",
  });
  const roundTrip = (s: JournalState) => medianOf(RUNS, () => filesToState(stateToFiles(s)));
  figure("folder mapping of a journal with 5,000 keywords (stateToFiles and filesToState)", roundTrip(manyState), "ms", { name: "with 24 keywords", value: roundTrip(fewState), unit: "ms" });
  const back = filesToState(stateToFiles(manyState)).state;
  lost("5,000 keywords through the folder", many.filter((k, i) => back.keywords[i] !== k).length);
  return { day, notebook };
}

async function host(day: string, notebook: string) {
  const display = await startXvfb();
  // The host writes only in a journal folder: the default one here, while the page keeps its
  // journal in a remembered one and does not react to these writes.
  const sandbox = makeSandbox(display.name);
  rememberFolder(sandbox, path.join(sandbox.root, "journal"));
  const app = await launchDesktop(sandbox);
  try {
    const root = defaultFolder(sandbox);
    const plain = path.join(app.sandbox.root, "plain");
    fs.mkdirSync(path.join(plain, "journals"), { recursive: true });
    fs.mkdirSync(path.join(plain, "notebooks"), { recursive: true });
    const cases: Array<[string, string, string]> = [
      ["a 1 MB day", `journals/${DAY}.md`, day],
      ["a notebook of 100,000 entries", "notebooks/idea.md", notebook],
    ];
    for (const [label, rel, text] of cases) {
      const writes: number[] = [];
      const reads: number[] = [];
      const nodeWrites: number[] = [];
      const nodeReads: number[] = [];
      for (let i = 0; i < RUNS; i++) {
        writes.push(await timedHostCall(app, "write_files", { root, files: { [rel]: text } }));
        reads.push(await timedHostCall(app, "read_tree", { root }));
        nodeWrites.push(timeMs(() => fs.writeFileSync(path.join(plain, rel), text)));
        nodeReads.push(timeMs(() => readJournalFiles(plain)));
      }
      figure(`write_files of ${label} through the channel`, median(writes), "ms", { name: "node writeFileSync of the same file", value: median(nodeWrites), unit: "ms" });
      figure(`read_tree of a folder holding ${label} through the channel`, median(reads), "ms", { name: "node read of the same folder", value: median(nodeReads), unit: "ms" });
      lost(`${label} through the host`, fs.readFileSync(path.join(root, rel), "utf8") === text ? 0 : 1);
      fs.rmSync(path.join(root, rel));
      fs.rmSync(path.join(plain, rel));
    }
  } finally {
    await quitApp(app);
    display.stop();
  }
}

async function main() {
  exportImport();
  const { day, notebook } = model();
  await host(day, notebook);
}

await main();
process.exit(0);
