// Large inputs come through the folder mapping, the store and the export whole: a 50 MB export
// document, a 1 MB day, a notebook of 100,000 entries and 5,000 keywords.
import { describe, expect, it } from "vitest";
import { formatLogEntry, normalizeJournalState, type JournalState } from "../model/index";
import { buildExportDocument, parseExportDocument } from "./exportDocument";
import { diffFiles, filesToState, stateToFiles } from "./layout";
import { JournalStore } from "./store";
import { NO_FOLDER_HOST } from "../testing/memoryHost";


function dayKey(i: number): string {
  return new Date(Date.UTC(2016, 0, 1 + i)).toISOString().slice(0, 10);
}

/** Day texts of about `size` characters, a clip now and then. */
function dayText(i: number, size: number): string {
  const line = `Day ${i}: walked to the harbour and wrote down what the light did, "quoted" and \u00e9.\n`;
  return `/idea thought ${i}\n\n${line.repeat(Math.ceil(size / line.length))}`;
}

function expectSameJournal(got: JournalState, want: JournalState) {
  expect(got.journals.size).toBe(want.journals.size);
  const changedDays = want.journals.entryList().filter(([day, text]) => got.journals.get(day) !== text);
  expect(changedDays.map(([day]) => day)).toEqual([]);
  expect(got.notebooks.entryList()).toEqual(want.notebooks.entryList());
  expect(got.keywords).toEqual(want.keywords);
}

describe("large inputs", () => {
  it("imports a 50 MB export document through the store and saves every day of it", () => {
    const journals: Record<string, string> = {};
    for (let i = 0; i < 3650; i++) journals[dayKey(i)] = dayText(i, 14_000);
    const original = normalizeJournalState({ version: 2, journals, keywords: ["idea"], notebooks: { idea: "" }, filed: [] });
    const document = buildExportDocument(original);
    expect(document.length).toBeGreaterThan(50_000_000);

    const imported = parseExportDocument(document);
    expect(imported).not.toBeNull();
    const store = new JournalStore({ desktop: true, host: NO_FOLDER_HOST });
    store.importState(imported as JournalState);
    expectSameJournal(store.getState(), original);
    expect(store.getState().filed.keys()).toHaveLength(3650);

    // What the first save after the import writes is the whole journal, and it loads back equal.
    const { writes } = diffFiles(normalizeJournalState({ version: 2 }), store.getState(), { alwaysSidecar: true });
    expect(Object.keys(writes)).toHaveLength(3650 + 2);
    expectSameJournal(filesToState(writes).state, original);
  }, 120_000);

  it("keeps a 1 MB day, a notebook of 100,000 entries and 5,000 keywords through the folder and the export", () => {
    const keywords = Array.from({ length: 5000 }, (_, i) => `keyword-${i}`);
    const notebook = Array.from({ length: 100_000 }, (_, i) => formatLogEntry(dayKey(i % 3000), `entry ${i}\nsecond line`)).join("");
    const state = normalizeJournalState({
      version: 2,
      journals: { "2025-03-04": dayText(0, 1 << 20) },
      keywords,
      notebooks: { idea: notebook, "keyword-4999": "" },
      filed: [],
    });
    expectSameJournal(filesToState(stateToFiles(state)).state, state);
    expectSameJournal(parseExportDocument(buildExportDocument(state)) as JournalState, state);
  }, 60_000);
});
