import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { journal } from "../testing/journal";
import { buildExportDocument } from "./exportDocument";
import { stateToFiles } from "./layout";
import { EMPTY_EXPORT_TEXT, EXPORT_FAILED_TEXT, IMPORT_FAILED_TEXT, NOT_AN_EXPORT_TEXT, createMarkdownActions } from "./markdownActions";
import { UNSAVED_CHANGES_TEXT } from "./startup";
import { JournalStore } from "./store";
import { MemoryHost, storeOnFolder } from "../testing/memoryHost";

const DIR = "/home/u/Journal";
const NOW = new Date("2025-03-04T12:00:00Z");


const initial = journal({ "2025-03-01": "old day", "2025-03-04": "kept" }, ["idea"], { idea: "old entry\n\n", plan: "" });

function setup(desktop: boolean) {
  const host = new MemoryHost();
  const store = desktop ? storeOnFolder(host, DIR, initial) : new JournalStore({ desktop, host });
  if (!desktop) store.replaceState(initial);
  const browser = { download: vi.fn(), pickText: vi.fn(async (): Promise<string | null> => null) };
  const confirm = vi.fn<(question: string, label: string) => Promise<boolean>>(async () => true);
  const actions = createMarkdownActions({ desktop, store, host, browser, confirm, now: () => NOW });
  return { host, store, browser, confirm, ...actions, error: () => store.getSnapshot().persistError };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("exportMarkdown", () => {
  it("writes the document where the user chose, under the default name", async () => {
    const t = setup(true);
    t.host.pickedSaveFile = "/home/u/out.md";
    await t.exportMarkdown();
    expect(t.host.callsOf("pick_save_file")).toEqual([["tarnvale-2025-03-04.md"]]);
    expect(t.host.textFiles.get("/home/u/out.md")).toBe(buildExportDocument(initial));
  });

  it("does nothing when cancelled, and shows the fixed text when the host fails, keeping an earlier message on success", async () => {
    const t = setup(true);
    await t.exportMarkdown();
    expect(t.host.callsOf("write_text_file")).toEqual([]);
    expect(t.error()).toBeNull();
    t.host.pickedSaveFile = "/home/u/out.md";
    t.host.failNext("write_text_file");
    await t.exportMarkdown();
    expect(t.error()).toBe(EXPORT_FAILED_TEXT);
    await t.exportMarkdown();
    expect(t.error()).toBe(EXPORT_FAILED_TEXT);
  });

  it("downloads in a browser", async () => {
    const t = setup(false);
    await t.exportMarkdown();
    expect(t.browser.download).toHaveBeenCalledWith("tarnvale-2025-03-04.md", buildExportDocument(initial));
  });
});

describe("importMarkdownFile", () => {
  const document = "# Tarnvale\n\n## Keywords\n\n- /plan\n\n## Notebooks\n\n### /idea\n\nnew entry\n\n## Journal\n\n### 2025-03-04\n\n/plan x\n";

  it("replaces the journal and the next save removes the files of what the document lacks", async () => {
    const t = setup(true);
    t.store.setPersistError("an earlier message");
    t.host.pickedOpenFile = "/home/u/in.md";
    t.host.textFiles.set("/home/u/in.md", document);
    await t.importMarkdownFile();
    expect(t.confirm).toHaveBeenCalledWith("Importing replaces this journal's 2 days and 1 notebook. What is replaced goes to the trash.", "Replace");
    expect(t.error()).toBeNull();
    expect(t.store.getState().filed.keys()).toEqual(["2025-03-04\nplan\nx"]);
    await vi.advanceTimersByTimeAsync(300);
    expect(t.host.files(DIR)).toEqual(stateToFiles(t.store.getState()));
    expect(Object.keys(t.host.files(DIR)).sort()).toEqual(["journals/2025-03-04.md", "notebooks/idea.md", "tarnvale.json"]);
  });

  it("a replaced journal's rewritten and removed files go to the trash before anything is written", async () => {
    const t = setup(true);
    t.host.pickedOpenFile = "/home/u/in.md";
    t.host.textFiles.set("/home/u/in.md", document);
    await t.importMarkdownFile();
    await vi.advanceTimersByTimeAsync(300);
    const removals = t.host.callsOf("remove_files");
    // First the notebook the import rewrites, as the app saw it; then the day it lacks.
    expect(removals[0]).toEqual([DIR, ["journals/2025-03-04.md", "notebooks/idea.md"], { "journals/2025-03-04.md": "kept", "notebooks/idea.md": "old entry\n\n" }]);
    const firstWrite = t.host.calls.findIndex((c) => c.cmd === "write_files");
    expect(t.host.calls.findIndex((c) => c.cmd === "remove_files")).toBeLessThan(firstWrite);
  });

  it.each([
    ["Cancel", false, initial],
    ["Replace", true, undefined],
  ])("the question answered with %s", async (_, answer, kept) => {
    const t = setup(true);
    t.confirm.mockResolvedValueOnce(answer);
    t.host.pickedOpenFile = "/home/u/in.md";
    t.host.textFiles.set("/home/u/in.md", document);
    await t.importMarkdownFile();
    if (kept) expect(t.store.getState()).toEqual(kept);
    else expect(t.store.getState().keywords).toEqual(["plan"]);
  });

  it("imports into an empty journal without asking, and refuses a document with no section", async () => {
    const t = setup(true);
    t.store.replaceState(journal({}));
    t.host.pickedOpenFile = "/home/u/in.md";
    t.host.textFiles.set("/home/u/in.md", "# Tarnvale\n\nThe project's own notes, which happen to have this title.\n");
    await t.importMarkdownFile();
    expect(t.error()).toBe(EMPTY_EXPORT_TEXT);
    t.host.textFiles.set("/home/u/in.md", document);
    await t.importMarkdownFile();
    expect(t.confirm).not.toHaveBeenCalled();
    expect(t.store.getState().keywords).toEqual(["plan"]);
  });

  it("says that imported text is not saved when no folder can take it", async () => {
    const host = new MemoryHost();
    const store = new JournalStore({ desktop: true, host });
    store.setPersistError("Could not read the settings. Use Change folder to choose the journal folder.");
    host.pickedOpenFile = "/home/u/in.md";
    host.textFiles.set("/home/u/in.md", document);
    const actions = createMarkdownActions({ desktop: true, store, host, browser: { download: vi.fn(), pickText: vi.fn() }, confirm: async () => true });
    await actions.importMarkdownFile();
    expect(store.getSnapshot().persistError).toBe(UNSAVED_CHANGES_TEXT);
  });

  it.each([
    ["a file that is not an export", (h: MemoryHost) => h.textFiles.set("/home/u/in.md", "hello"), NOT_AN_EXPORT_TEXT],
    ["a failing read", (h: MemoryHost) => h.failNext("read_text_file"), IMPORT_FAILED_TEXT],
    ["an error raised in the page", (h: MemoryHost) => h.failNext("pick_open_file", new Error("The host bridge is not available.")), "The host bridge is not available."],
  ])("leaves the journal unchanged after %s", async (_, arrange, message) => {
    const t = setup(true);
    t.host.pickedOpenFile = "/home/u/in.md";
    arrange(t.host);
    await t.importMarkdownFile();
    expect(t.error()).toBe(message);
    expect(t.store.getState()).toEqual(initial);
    await vi.advanceTimersByTimeAsync(300);
    expect(t.host.callsOf("write_files")).toEqual([]);
  });

  it("does nothing when cancelled, in the host or in a browser", async () => {
    for (const desktop of [true, false]) {
      const t = setup(desktop);
      await t.importMarkdownFile();
      expect(t.store.getState()).toEqual(initial);
      expect(t.error()).toBeNull();
    }
  });

  it("reads the chosen file in a browser", async () => {
    const t = setup(false);
    t.browser.pickText.mockResolvedValueOnce(document);
    await t.importMarkdownFile();
    expect(t.store.getState().keywords).toEqual(["plan"]);
  });
});
