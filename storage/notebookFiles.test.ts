// Notebook files whose names some systems refuse, through saving and the next start.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dayText, formatLogEntry, makeFiledKey, notebookText } from "../model/index";
import { SIDECAR_NAME } from "./layout";
import { createStartup } from "./startup";
import { JournalStore } from "./store";
import { MemoryHost, MemoryStorage } from "./testHost";

const DIR = "/home/u/Journal";
const DAY = "2025-03-04";

/** One run of the app on the host's folder: a store booted from it. */
async function start(host: MemoryHost): Promise<JournalStore> {
  host.settings = { dataDir: DIR };
  const store = new JournalStore({ desktop: true, host, storage: new MemoryStorage() });
  const startup = createStartup({
    desktop: true,
    store,
    host,
    window: { onCloseRequested: () => undefined, destroy: async () => undefined },
    page: { addEventListener: () => undefined, isHidden: () => false },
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
    expect(store.getState().filed).toEqual([record]);
    expect(dayText(store.getState(), "2025-03-01")).toBe("/aux old\n\n");
    store.setBody(DAY, "/aux new\n\n");
    await saved();
    expect(host.files(DIR)["notebooks/aux_.md"]).toBe(formatLogEntry(DAY, "new"));
  });
});
