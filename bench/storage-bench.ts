// Storage figures on the ten-year journal: start-up load, one keystroke's store work and the
// diff of the save that follows, export and import. Each is a median with a baseline measured
// in the same run. Prints figures; asserts nothing.
import { execSync } from "node:child_process";
import fs from "node:fs";
import type { FileMap } from "../host/bridge/bridge";
import { dayKeys, type JournalState } from "../model/index";
import { buildExportDocument, parseExportDocument } from "../storage/exportDocument";
import { diffFiles, filesToState, stateToFiles } from "../storage/layout";
import { JournalStore } from "../storage/store";
import { NO_FOLDER_HOST } from "../testing/memoryHost";
import { figure, fmt, makeTenYearJournal, median, readJournalFiles, timeMs } from "./support";

const RUNS = 15;
const KEYSTROKES = 200;

function medianOf(runs: number, fn: () => void): number {
  const times: number[] = [];
  for (let i = 0; i < runs; i++) times.push(timeMs(fn));
  return median(times);
}


function desktopStore(state: JournalState): JournalStore {
  const store = new JournalStore({ desktop: true, host: NO_FOLDER_HOST });
  store.replaceState(state);
  return store;
}

function bytes(files: FileMap): number {
  return Object.values(files).reduce((sum, text) => sum + Buffer.byteLength(text), 0);
}

/** The plain way to diff: both complete file maps, compared path by path. */
function fullMapDiff(prev: JournalState, next: JournalState) {
  const a = stateToFiles(prev);
  const b = stateToFiles(next);
  const writes: FileMap = {};
  for (const [p, text] of Object.entries(b)) if (a[p] !== text) writes[p] = text;
  return { writes, removes: Object.keys(a).filter((p) => !(p in b)) };
}

function main() {
  const dir = makeTenYearJournal();
  try {
    const files = readJournalFiles(dir);
    const totalBytes = bytes(files);
    console.log(`files: ${Object.keys(files).length}, ${fmt(totalBytes / 1024 / 1024, 2)} MiB`);

    // ---- start-up load ----
    const cat = medianOf(RUNS, () =>
      execSync(`cat "${dir}"/tarnvale.json "${dir}"/journals/*.md "${dir}"/notebooks/*.md > /dev/null`),
    );
    const fsRead = medianOf(RUNS, () => readJournalFiles(dir));
    let loaded = filesToState(files);
    const mapping = medianOf(RUNS, () => (loaded = filesToState(files)));
    const replacing = medianOf(RUNS, () => desktopStore(loaded.state));
    console.log(`start-up: cat of the files ${fmt(cat)} ms (baseline); fs read into a file map ${fmt(fsRead)} ms`);
    console.log(
      `  filesToState ${fmt(mapping)} ms + replaceState ${fmt(replacing)} ms = ${fmt(mapping + replacing)} ms; ratio to cat ${fmt((mapping + replacing) / cat, 2)}`,
    );
    figure("start-up load of the ten-year journal (filesToState + replaceState)", mapping + replacing, "ms", { name: "cat of the same files", value: cat, unit: "ms" });
    const state = loaded.state;
    console.log(`  journal: ${dayKeys(state).length} days, ${state.keywords.length} keywords, ${state.filed.length} filed records`);

    // ---- one keystroke and the save after it ----
    const day = dayKeys(state).sort().at(-1) as string;
    const store = desktopStore(state);
    let text = state.journals.get(day) as string;
    const keystrokes: number[] = [];
    const diffs: number[] = [];
    const plainDiffs: number[] = [];
    let written = 0;
    for (let i = 0; i < KEYSTROKES; i++) {
      const saved = store.getState();
      text += "x";
      keystrokes.push(timeMs(() => store.setBody(day, text)));
      const next = store.getState();
      let writes: FileMap = {};
      diffs.push(timeMs(() => (writes = diffFiles(saved, next).writes)));
      if (i < RUNS) plainDiffs.push(timeMs(() => fullMapDiff(saved, next)));
      written = bytes(writes);
    }
    const serialise = medianOf(RUNS, () => JSON.stringify(state));
    console.log(`keystroke (setBody, desktop): median ${fmt(median(keystrokes), 3)} ms; baseline: JSON.stringify of the journal ${fmt(serialise)} ms`);
    figure("keystroke in the store (setBody, desktop)", median(keystrokes), "ms", { name: "JSON.stringify of the journal", value: serialise, unit: "ms" });
    console.log(
      `save diff after one keystroke (diffFiles): median ${fmt(median(diffs), 3)} ms, writes ${written} bytes; baseline: diff of the complete file maps ${fmt(median(plainDiffs))} ms`,
    );
    figure("save diff after one keystroke (diffFiles)", median(diffs), "ms", { name: "diff of the complete file maps", value: median(plainDiffs), unit: "ms" });
    figure("bytes one keystroke's save writes", written, "bytes", { name: "the changed day file", value: Buffer.byteLength(text), unit: "bytes" });
    const browser = new JournalStore({ desktop: false, host: NO_FOLDER_HOST, records: NO_FOLDER_HOST });
    browser.replaceState(state);
    const browserKeys: number[] = [];
    for (let i = 0; i < RUNS; i++) {
      text += "y";
      browserKeys.push(timeMs(() => browser.setBody(day, text)));
    }
    console.log(`keystroke (setBody, browser mode; its save runs after, see browser-storage-bench): median ${fmt(median(browserKeys))} ms`);
    figure("keystroke in the store (setBody, browser mode)", median(browserKeys), "ms", { name: "JSON.stringify of the journal", value: serialise, unit: "ms" });

    // ---- leaving: every open clip of every day is filed before the final flush ----
    const committing = medianOf(5, () => desktopStore(state).commitAllDays());
    console.log(`commitAllDays on close: median ${fmt(committing)} ms (store creation included; the close waits at most 1500 ms)`);

    // ---- export and import ----
    let document = "";
    const exporting = medianOf(RUNS, () => (document = buildExportDocument(state)));
    const importing = medianOf(RUNS, () => parseExportDocument(document));
    let json = "";
    const stringify = medianOf(RUNS, () => (json = JSON.stringify(state)));
    const parse = medianOf(RUNS, () => JSON.parse(json));
    console.log(`export (buildExportDocument): median ${fmt(exporting)} ms for ${fmt(Buffer.byteLength(document) / 1024 / 1024, 2)} MiB; baseline JSON.stringify ${fmt(stringify)} ms`);
    figure("export of the ten-year journal (buildExportDocument)", exporting, "ms", { name: "JSON.stringify of the journal", value: stringify, unit: "ms" });
    console.log(`import (parseExportDocument): median ${fmt(importing)} ms; baseline JSON.parse of the journal ${fmt(parse)} ms`);
    figure("import of the ten-year journal (parseExportDocument)", importing, "ms", { name: "JSON.parse of the journal", value: parse, unit: "ms" });
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

main();
process.exit(0);
