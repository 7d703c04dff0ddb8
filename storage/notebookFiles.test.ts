// Notebook files whose names some systems refuse, through saving and the next start.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dayText, formatLogEntry, makeFiledKey, notebookText } from "../model/index";
import { SIDECAR_NAME } from "./layout";
import { createStartup } from "./startup";
import { JournalStore } from "./store";
import { MemoryHost } from "../testing/memoryHost";

const DIR = "/home/u/Journal";
const DAY = "2025-03-04";

/** One run of the app on the host's folder: a store booted from it. */
async function start(host: MemoryHost): Promise<JournalStore> {
  host.settings = { dataDir: DIR };
  const store = new JournalStore({ desktop: true, host });
  const startup = createStartup({
    desktop: true,
    store,
    host,
    window: { onCloseRequested: () => undefined, destroy: async () => undefined },
    page: { addEventListener: () => undefined, isHidden: () => false, painted: async () => {} },
  });
  await startup.boot(() => undefined);
  return store;
}

const saved = () => vi.advanceTimersByTimeAsync(300);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("a keyword whose name some systems reserve", () => {
  it.each(["con", "nul", "com1", "lpt9"])("%s: its notebook is kept under a portable name and is there after a restart", async (slug) => {
    const host = new MemoryHost();
    host.put(DIR, { [`notebooks/${slug}.md`]: "made elsewhere" });
    const first = await start(host);
    first.addKeyword(slug);
    first.setBody(DAY, `/${slug} first\n\n`);
    await saved();
    expect(host.files(DIR)).toMatchObject({
      [`notebooks/${slug}_.md`]: formatLogEntry(DAY, "first"),
      [`notebooks/${slug}.md`]: "made elsewhere",
    });

    const second = await start(host);
    expect(notebookText(second.getState(), slug)).toBe(formatLogEntry(DAY, "first"));
    second.setBody(DAY, `/${slug} first!\n\n`);
    await saved();
    expect(host.files(DIR)[`notebooks/${slug}_.md`]).toBe(formatLogEntry(DAY, "first!"));
  });

  it("a journal that already holds such a keyword and its records loads whole and files into it", async () => {
    const host = new MemoryHost();
    const record = makeFiledKey("2025-03-01", "aux", "old");
    host.put(DIR, {
      [SIDECAR_NAME]: JSON.stringify({ version: 2, keywords: ["aux"], filed: [record] }),
      "journals/2025-03-01.md": "/aux old\n\n",
    });
    const store = await start(host);
    expect(store.getState().keywords).toEqual(["aux"]);
    expect(store.getState().filed.keys()).toEqual([record]);
    expect(dayText(store.getState(), "2025-03-01")).toBe("/aux old\n\n");
    store.setBody(DAY, "/aux new\n\n");
    await saved();
    expect(host.files(DIR)["notebooks/aux_.md"]).toBe(formatLogEntry(DAY, "new"));
  });
});

describe("notebook files whose names differ only in letter case", () => {
  const OWN = "notebooks/idea.md";
  const HAND = "notebooks/Idea.md";
  const sidecar = { [SIDECAR_NAME]: JSON.stringify({ version: 2, keywords: ["idea"], filed: [] }) };

  it.each([
    ["the other spelling listed last", { [OWN]: "saved\n", [HAND]: "stale\n" }],
    ["the other spelling listed first", { [HAND]: "stale\n", [OWN]: "saved\n" }],
  ])("the app's own file wins with %s; the other is never written and the rail names both", async (_, files) => {
    const host = new MemoryHost();
    host.put(DIR, { ...sidecar, ...files });
    const store = await start(host);
    expect(notebookText(store.getState(), "idea")).toBe("saved\n");
    expect(store.getSnapshot().folder.spellings).toEqual([{ used: OWN, others: [HAND] }]);

    // Another program edits the other spelling: it is left to that program.
    host.external(DIR, HAND, "stale, edited\n");
    host.folderChanged(DIR, [HAND]);
    store.setBody(DAY, "/idea new\n\n");
    await saved();
    expect(host.files(DIR)[OWN]).toBe("saved\n" + formatLogEntry(DAY, "new"));
    expect(host.files(DIR)[HAND]).toBe("stale, edited\n");
    expect(host.callsOf("write_files").flatMap(([, written]) => Object.keys(written as object))).not.toContain(HAND);

    const again = await start(host);
    expect(notebookText(again.getState(), "idea")).toBe("saved\n" + formatLogEntry(DAY, "new"));
    host.external(DIR, HAND, undefined);
    host.folderChanged(DIR, [HAND]);
    await saved();
    expect(again.getSnapshot().folder.spellings).toEqual([]);
  });

  it("without the app's own file, the first spelling in code order is read and the app's file is created beside it", async () => {
    const host = new MemoryHost();
    host.put(DIR, { ...sidecar, [HAND]: "mixed\n", "notebooks/IDEA.md": "upper\n" });
    const store = await start(host);
    expect(notebookText(store.getState(), "idea")).toBe("upper\n");
    store.setBody(DAY, "/idea new\n\n");
    await saved();
    expect(host.files(DIR)).toMatchObject({ [OWN]: "upper\n" + formatLogEntry(DAY, "new"), [HAND]: "mixed\n", "notebooks/IDEA.md": "upper\n" });
    expect(store.getSnapshot().folder.spellings).toEqual([{ used: OWN, others: ["notebooks/IDEA.md", HAND] }]);
  });
});
