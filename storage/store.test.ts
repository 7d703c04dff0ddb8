import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { emptyJournalState, makeFiledKey, type JournalState } from "../model/index";
import { journal } from "../testing/journal";
import { SIDECAR_NAME, stateToFiles } from "./layout";
import { DiskRecord } from "./diskRecord";
import { BROWSER_RECORDS_ROOT, JournalStore, SAVE_FAILED_TEXT } from "./store";
import { MemoryHost, storeOnFolder } from "../testing/memoryHost";

const DIR = "/home/u/Journal";


/** A desktop store that has loaded `initial` from a folder holding exactly its files. */
function desktopStore(initial: JournalState = emptyJournalState()) {
  const host = new MemoryHost();
  return { host, store: storeOnFolder(host, DIR, initial) };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("save timing and order", () => {
  it("saves a burst of changes once, 300 ms after the last", async () => {
    const { host, store } = desktopStore();
    for (let i = 1; i <= 10; i++) {
      store.setBody("2025-03-04", `draft ${i}`);
      await vi.advanceTimersByTimeAsync(i < 10 ? 50 : 299);
    }
    expect(host.callsOf("write_files")).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(host.callsOf("write_files")).toEqual([[DIR, { "journals/2025-03-04.md": "draft 10" }, { "journals/2025-03-04.md": null }]]);
  });

  it("saves steady typing at the latest 1 s after its first unsaved change, a save in flight holding the next", async () => {
    const { host, store } = desktopStore();
    const savedAt: number[] = [];
    const saves = () => host.callsOf("write_files").length;
    let typed = "";
    // One key every 150 ms for 5 s: the quiet time never comes.
    for (let t = 0; t < 5000; t += 150) {
      typed += "k";
      store.setBody("2025-03-04", typed);
      const before = saves();
      await vi.advanceTimersByTimeAsync(150);
      if (saves() > before) savedAt.push(t + 150);
    }
    expect(savedAt.length).toBeGreaterThanOrEqual(4);
    // Each save starts within the longest wait of the first change it holds (the change just after the previous save).
    let firstUnsaved = 0;
    for (const at of savedAt) {
      expect(at - firstUnsaved).toBeLessThanOrEqual(1050);
      firstUnsaved = at;
    }
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)["journals/2025-03-04.md"]).toBe(typed);

    // A slow save holds the next one, which starts as soon as it ends.
    const held = host.holdNext("write_files");
    for (let t = 0; t < 1200; t += 150) {
      store.setBody("2025-03-04", (typed += "s"));
      await vi.advanceTimersByTimeAsync(150);
    }
    await held.reached;
    const count = saves();
    for (let t = 0; t < 1500; t += 150) {
      store.setBody("2025-03-04", (typed += "h"));
      await vi.advanceTimersByTimeAsync(150);
    }
    expect(saves()).toBe(count);
    held.release();
    await settle();
    expect(saves()).toBe(count + 1);
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)["journals/2025-03-04.md"]).toBe(typed);
  });

  it("leaves a change made during a save to a second save", async () => {
    const { host, store } = desktopStore();
    const held = host.holdNext("write_files");
    store.setBody("2025-03-04", "first");
    await vi.advanceTimersByTimeAsync(300);
    await held.reached;
    store.setBody("2025-03-04", "second");
    held.release();
    await vi.advanceTimersByTimeAsync(300);
    expect(host.callsOf("write_files").map(([, files]) => files)).toEqual([
      { "journals/2025-03-04.md": "first" },
      { "journals/2025-03-04.md": "second" },
    ]);
  });

  it("writes days and notebooks, then the sidecar alone, then deletions", async () => {
    const { host, store } = desktopStore(journal({ "2025-03-01": "old" }, ["idea"]));
    store.setBody("2025-03-01", " ");
    store.setBody("2025-03-04", "/idea foo\n\n");
    await vi.advanceTimersByTimeAsync(300);
    expect(host.calls.map((c) => c.cmd)).toEqual(["write_files", "write_files", "remove_files"]);
    expect(Object.keys(host.callsOf("write_files")[0]?.[1] as object).sort()).toEqual(["journals/2025-03-04.md", "notebooks/idea.md"]);
    expect(Object.keys(host.callsOf("write_files")[1]?.[1] as object)).toEqual([SIDECAR_NAME]);
    expect(host.callsOf("remove_files")).toEqual([[DIR, ["journals/2025-03-01.md"], { "journals/2025-03-01.md": "old" }]]);
    expect(host.files(DIR)).toEqual(stateToFiles(store.getState()));
  });

  it.each([
    ["a keyword", (s: JournalStore) => s.addKeyword("plan"), ["write_files"], [SIDECAR_NAME]],
    ["blanking a day", (s: JournalStore) => s.setBody("2025-03-04", "\n  "), ["remove_files"], []],
    ["an invalid keyword", (s: JournalStore) => s.addKeyword("two words"), [], []],
  ])("sends only what %s changes", async (_, change, commands, written) => {
    const { host, store } = desktopStore(journal({ "2025-03-04": "text" }, ["idea"]));
    change(store);
    await vi.advanceTimersByTimeAsync(300);
    expect(host.calls.map((c) => c.cmd)).toEqual(commands);
    expect(Object.keys((host.callsOf("write_files")[0]?.[1] as object) ?? {})).toEqual(written);
  });

  it("does not serialise the journal on a keystroke", () => {
    const { store } = desktopStore(journal({ "2025-03-04": "text" }, ["idea"]));
    const stringify = vi.spyOn(JSON, "stringify");
    store.setBody("2025-03-04", "text and more");
    expect(stringify).not.toHaveBeenCalled();
    stringify.mockRestore();
  });
});

describe("save failures", () => {
  it("stops at a failed day write, shows the message and sends the same files with the next change", async () => {
    const { host, store } = desktopStore(journal({ "2025-03-01": "old", "2025-03-02": "gone" }));
    store.addKeyword("idea");
    store.setBody("2025-03-01", "new");
    store.setBody("2025-03-02", "");
    host.failNext("write_files");
    await vi.advanceTimersByTimeAsync(300);
    expect(host.calls.map((c) => c.cmd)).toEqual(["write_files"]);
    expect(store.getSnapshot().persistError).toBe(SAVE_FAILED_TEXT);

    store.setBody("2025-03-03", "another");
    await vi.advanceTimersByTimeAsync(300);
    expect(host.callsOf("write_files")[1]?.[1]).toEqual({ "journals/2025-03-01.md": "new", "journals/2025-03-03.md": "another" });
    expect(host.files(DIR)).toEqual(stateToFiles(store.getState()));
    expect(store.getSnapshot().persistError).toBeNull();
  });

  it("shows the message of an error raised in the page", async () => {
    const { host, store } = desktopStore();
    host.failNext("write_files", new Error("The host bridge is not available."));
    store.setBody("2025-03-04", "x");
    await vi.advanceTimersByTimeAsync(300);
    expect(store.getSnapshot().persistError).toBe("The host bridge is not available.");
  });

  it("retrySave rewrites every day, notebook and the sidecar", async () => {
    const initial = journal({ "2025-03-01": "a", "2025-03-02": "b" }, ["idea"], { idea: "entry\n\n" });
    const { host, store } = desktopStore(initial);
    host.folders.set(DIR, new Map());
    store.retrySave();
    // The emptied folder refuses the first writes; what the app keeps is written afresh.
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)).toEqual(stateToFiles(initial));
  });

  it.each([
    ["succeeds", false],
    ["fails", true],
  ])("replaceState while a write is in flight that then %s: the save stops without an error", async (_, fails) => {
    const { host, store } = desktopStore();
    const held = host.holdNext("write_files");
    store.addKeyword("idea");
    store.setBody("2025-03-04", "x");
    await vi.advanceTimersByTimeAsync(300);
    await held.reached;
    const other = journal({ "2025-01-01": "other" });
    store.replaceState(other);
    if (fails) host.failNext("write_files");
    held.release();
    await vi.advanceTimersByTimeAsync(300);
    expect(host.calls.map((c) => c.cmd)).toEqual(["write_files"]);
    expect(store.getSnapshot().persistError).toBeNull();
    expect(store.getSnapshot().state).toEqual(other);
    // The baseline is the adopted state: the next change sends only itself.
    store.setBody("2025-01-02", "y");
    await vi.advanceTimersByTimeAsync(300);
    expect(host.callsOf("write_files")[1]?.[1]).toEqual({ "journals/2025-01-02.md": "y" });
  });
});

describe("flush and suspension", () => {
  it("runs a pending save at once and returns whether it succeeded", async () => {
    const { host, store } = desktopStore();
    store.setBody("2025-03-04", "x");
    expect(await store.flush()).toBe(true);
    expect(host.files(DIR)["journals/2025-03-04.md"]).toBe("x");

    store.setBody("2025-03-04", "y");
    host.failNext("write_files");
    expect(await store.flush()).toBe(false);
  });

  it("returns only after changes made during the flush are saved", async () => {
    const { host, store } = desktopStore();
    store.setBody("2025-03-04", "one");
    const held = host.holdNext("write_files");
    const flushed = store.flush();
    await held.reached;
    store.setBody("2025-03-04", "two");
    held.release();
    // No timer is advanced: the flush itself must pick up the second change.
    expect(await flushed).toBe(true);
    expect(host.files(DIR)["journals/2025-03-04.md"]).toBe("two");
  });

  it("while suspended, changes schedule nothing and an unforced flush saves nothing", async () => {
    const { host, store } = desktopStore();
    store.suspendSaving();
    store.setBody("2025-03-04", "x");
    await vi.advanceTimersByTimeAsync(1000);
    expect(await store.flush()).toBe(true);
    store.retrySave();
    await settle();
    expect(host.calls).toEqual([]);
    expect(store.getSnapshot().state.journals.get("2025-03-04")).toBe("x");
    store.resumeSaving();
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)["journals/2025-03-04.md"]).toBe("x");
  });
});

describe("snapshot", () => {
  it("publishes a new snapshot per change and none for a commit that files nothing", () => {
    const { host, store } = desktopStore(journal({ "2025-03-04": "/idea foo\n\n" }, ["idea"], { idea: "2025-03-04 — foo\n\n" }, [makeFiledKey("2025-03-04", "idea", "foo")]));
    const listener = vi.fn();
    const unsubscribe = store.subscribe(listener);
    const before = store.getSnapshot();
    expect(store.commitBody("2025-03-04")).toBe(false);
    expect(store.getSnapshot()).toBe(before);
    expect(listener).not.toHaveBeenCalled();

    store.setBody("2025-03-04", "/idea foo\n\n/idea bar");
    expect(store.commitBody("2025-03-04")).toBe(true);
    expect(listener).toHaveBeenCalledTimes(2);
    expect(store.getSnapshot().state.notebooks.get("idea")).toBe("2025-03-04 — foo\n\n2025-03-04 — bar\n\n");
    unsubscribe();
    store.setBody("2025-03-04", "x");
    expect(listener).toHaveBeenCalledTimes(2);
    expect(host.calls).toEqual([]);
  });
});

describe("browser mode", () => {
  /** A browser store over records held in memory, adopted as start-up does. */
  function browserStore(initial: JournalState = emptyJournalState()) {
    const records = new MemoryHost();
    records.put(BROWSER_RECORDS_ROOT, stateToFiles(initial));
    const store = new JournalStore({ desktop: false, host: new MemoryHost(), records });
    return { records, store, adopt: () => store.replaceState(initial, DiskRecord.fromTree({ files: records.files(BROWSER_RECORDS_ROOT) })) };
  }

  it("writes nothing before the records are read, then saves each change at once, only the record that changed", async () => {
    const { records, store, adopt } = browserStore(journal({ "2025-03-03": "older" }));
    store.setBody("2025-03-04", "typed before the read");
    await vi.advanceTimersByTimeAsync(1000);
    expect(records.calls).toEqual([]);

    adopt();
    store.setBody("2025-03-04", "first");
    await settle();
    expect(records.callsOf("write_files")).toEqual([[BROWSER_RECORDS_ROOT, { "journals/2025-03-04.md": "first" }, { "journals/2025-03-04.md": null }]]);
    expect(store.hasUnsavedChanges()).toBe(false);
    expect(store.getSnapshot().dataDir).toBeNull();
  });

  it("takes another tab's change, merges it with this tab's own, and keeps both where they changed the same line", async () => {
    const { records, store, adopt } = browserStore(journal({ "2025-03-04": "one\ntwo\n", "2025-03-05": "same line\n" }));
    adopt();
    const held = records.holdNext("write_files");
    store.setBody("2025-03-04", "one\ntwo\nmine\n");
    store.setBody("2025-03-05", "my line\n");
    await settle();
    await held.reached;
    // Another tab saved meanwhile.
    records.put(BROWSER_RECORDS_ROOT, { "journals/2025-03-04.md": "zero\none\ntwo\n", "journals/2025-03-05.md": "their line\n" });
    held.release();
    await settle();
    await store.otherTabChanged(["journals/2025-03-04.md", "journals/2025-03-05.md"]);
    await store.flush();
    const kept = records.files(BROWSER_RECORDS_ROOT);
    expect(kept["journals/2025-03-04.md"]).toBe("zero\none\ntwo\nmine\n");
    expect(kept["journals/2025-03-05.md"]).toBe("my line\n");
    expect(store.getSnapshot().folder.conflictCopies.map((c) => [c.path, c.text])).toEqual([["journals/2025-03-05.md", "their line\n"]]);
  });
});

describe("held folder", () => {
  it("writes nothing to a held folder, not even on retry", async () => {
    const { host, store } = desktopStore();
    store.holdSaving(DIR);
    store.addKeyword("idea");
    store.setBody("2025-03-04", "typed");
    await vi.advanceTimersByTimeAsync(300);
    expect(await store.flush()).toBe(true);
    store.retrySave();
    await settle();
    expect(host.calls).toEqual([]);
    expect(store.hasChangesWithoutFolder()).toBe(true);

    // Another folder is not held; adopting a read of the held one ends the hold.
    store.setDataDir("/elsewhere");
    expect(await store.flush()).toBe(true);
    expect(host.files("/elsewhere")["journals/2025-03-04.md"]).toBe("typed");
    store.setDataDir(DIR);
    store.replaceState(emptyJournalState());
    store.setBody("2025-03-05", "after");
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)["journals/2025-03-05.md"]).toBe("after");
  });
});
