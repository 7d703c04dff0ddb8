// A journal folder carried between computers by a sync service: its conflict copies are listed
// whenever they are in the folder and settled in one step without loss, its sidecar copies are
// merged, and its own temporary files are left alone.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dayText, type JournalState } from "../model/index";
import { journal } from "../testing/journal";
import type { ConflictChoice } from "./store";
import { SIDECAR_NAME } from "./layout";
import { MemoryHost, storeOnFolder } from "../testing/memoryHost";

const DIR = "/home/u/Journal";
const DAY = "journals/2025-03-04.md";
const COPY = "journals/2025-03-04.sync-conflict-20250305-101500-ABCDEFG.md";
const OURS = "walked\nmine\nslept\n";
const THEIRS = "walked\ntheirs\nslept\n";


/** A store that loaded the folder holding `initial`'s files and `extra` beside them. */
function setup(initial: JournalState, extra: Record<string, string> = {}) {
  const host = new MemoryHost();
  host.put(DIR, extra);
  const store = storeOnFolder(host, DIR, initial);
  return { host, store };
}

async function arrives(host: MemoryHost, path: string, text: string | undefined): Promise<void> {
  host.external(DIR, path, text);
  host.folderChanged(DIR, [path]);
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("conflict copies in the folder", () => {
  it("are listed when the folder is loaded, with their text, maker, device and time; temporary files are not", async () => {
    const { store } = setup(journal({ "2025-03-04": OURS }), {
      [COPY]: THEIRS,
      "journals/.syncthing.2025-03-05.md.tmp": "half written",
    });
    await vi.advanceTimersByTimeAsync(0);
    const { conflictCopies, unreadable } = store.getSnapshot().folder;
    expect(conflictCopies).toEqual([{ path: DAY, copy: COPY, text: THEIRS, madeBy: "syncthing", device: "ABCDEFG", at: "2025-03-05 10:15:00" }]);
    expect(unreadable.size).toBe(0);
    expect(dayText(store.getState(), "2025-03-05")).toBeUndefined();
  });

  it("arriving or going while the app runs are listed or dropped without a restart", async () => {
    const { host, store } = setup(journal({ "2025-03-04": OURS }));
    await arrives(host, COPY, THEIRS);
    expect(store.getSnapshot().folder.conflictCopies.map((c) => c.copy)).toEqual([COPY]);
    await arrives(host, "journals/.syncthing.2025-03-04.md.tmp", "half");
    expect(host.callsOf("read_files").flatMap((args) => args[1] as string[])).not.toContain("journals/.syncthing.2025-03-04.md.tmp");
    await arrives(host, COPY, undefined);
    expect(store.getSnapshot().folder.conflictCopies).toEqual([]);
  });

  it.each<[ConflictChoice, string, string[]]>([
    ["keep", OURS, [THEIRS]],
    ["take", THEIRS, [OURS, THEIRS]],
    ["add", "walked\nmine\ntheirs\nslept\n", [THEIRS]],
  ])("settled with %s: the day holds the chosen text, what was replaced is in the trash, the copy is gone", async (choice, day, trashed) => {
    const { host, store } = setup(journal({ "2025-03-04": OURS }), { [COPY]: THEIRS });
    expect(await store.resolveConflict(COPY, choice)).toBe(true);
    expect(host.files(DIR)[DAY]).toBe(day);
    expect(dayText(store.getState(), "2025-03-04")).toBe(day);
    expect(host.files(DIR)[COPY]).toBeUndefined();
    expect(host.trash.map((t) => t.text)).toEqual(trashed);
    expect(store.getSnapshot().folder.conflictCopies).toEqual([]);
  });

  it("settling saves what was typed first, so the app's text in the trash or the merge is the one on screen", async () => {
    const { host, store } = setup(journal({ "2025-03-04": OURS }), { [COPY]: THEIRS });
    store.setBody("2025-03-04", `${OURS}typed just now\n`);
    expect(await store.resolveConflict(COPY, "take")).toBe(true);
    expect(host.trash.map((t) => t.text)).toEqual([`${OURS}typed just now\n`, THEIRS]);
    expect(host.files(DIR)[DAY]).toBe(THEIRS);
  });

  it("a copy changed by another program since it was read is not settled, and shows its new text", async () => {
    const { host, store } = setup(journal({ "2025-03-04": OURS }), { [COPY]: THEIRS });
    host.external(DIR, COPY, "changed again\n");
    expect(await store.resolveConflict(COPY, "keep")).toBe(false);
    expect(host.files(DIR)[COPY]).toBe("changed again\n");
    expect(store.getSnapshot().folder.conflictCopies[0]?.text).toBe("changed again\n");
  });

  it("a day changed outside since it was read is not replaced by take: it is merged, and the copy stays", async () => {
    const { host, store } = setup(journal({ "2025-03-04": OURS }), { [COPY]: THEIRS });
    host.external(DIR, DAY, `${OURS}from a third program\n`);
    expect(await store.resolveConflict(COPY, "take")).toBe(false);
    expect(host.files(DIR)[DAY]).toBe(`${OURS}from a third program\n`);
    expect(host.files(DIR)[COPY]).toBe(THEIRS);
    expect(host.trash).toEqual([]);
  });
});

describe("conflict copies of the sidecar", () => {
  const sidecar = (keywords: string[]) => `${JSON.stringify({ version: 2, keywords, filed: [] }, null, 2)}\n`;
  const SIDECAR_COPY = "tarnvale.sync-conflict-20250305-101500-ABCDEFG.json";

  it("found at start: keywords added on each computer both stay, and the copy goes once merged", async () => {
    const { host, store } = setup(journal({}, ["idea", "travel"]), { [SIDECAR_COPY]: sidecar(["idea", "plan"]) });
    await vi.advanceTimersByTimeAsync(0);
    expect(store.getState().keywords).toEqual(["idea", "travel", "plan"]);
    expect(JSON.parse(host.files(DIR)[SIDECAR_NAME] as string).keywords).toEqual(["idea", "travel", "plan"]);
    expect(host.files(DIR)[SIDECAR_COPY]).toBeUndefined();
    expect(host.trash.map((t) => t.path)).toEqual([SIDECAR_COPY]);
  });

  it("arriving while running: merged the same way; a damaged one is named and left alone", async () => {
    const { host, store } = setup(journal({}, ["idea"]));
    await arrives(host, SIDECAR_COPY, sidecar(["idea", "plan"]));
    expect(store.getState().keywords).toEqual(["idea", "plan"]);
    expect(host.files(DIR)[SIDECAR_COPY]).toBeUndefined();
    const damaged = "tarnvale (conflicted copy 2025-03-05 101500).json";
    await arrives(host, damaged, "{ not json");
    expect(host.files(DIR)[damaged]).toBe("{ not json");
    expect(store.getSnapshot().folder.unreadable.has(damaged)).toBe(true);
    expect(store.getState().keywords).toEqual(["idea", "plan"]);
  });
});
