import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { addDays, emptyJournalState, todayKey, type JournalState } from "../model/index";
import { journal } from "../testing/journal";
import { SIDECAR_NAME, stateToFiles } from "./layout";
import {
  CHANGE_FOLDER_FAILED_TEXT,
  FOLDER_UNREADABLE_TEXT,
  HELD_CHANGES_TEXT,
  NO_DEFAULT_FOLDER_TEXT,
  OPEN_FOLDER_FAILED_TEXT,
  PICK_FOLDER_FAILED_TEXT,
  REMEMBER_FAILED_TEXT,
  SETTINGS_UNREADABLE_TEXT,
  SIDECAR_DAMAGED_TEXT,
  SIDECAR_MISSING_TEXT,
  UNSAVED_CHANGES_TEXT,
  createStartup,
  runWithDeadline,
} from "./startup";
import type { TreePreview } from "./readAhead";
import { BROWSER_RECORDS_ROOT, BROWSER_STORAGE_FAILED_TEXT, JournalStore, SAVE_FAILED_TEXT, STORAGE_KEY } from "./store";
import { IO_ERROR, MemoryHost } from "../testing/memoryHost";

const DIR = "/home/u/Journal";
const OTHER = "/home/u/Other";


function setup(preview?: (root: string) => TreePreview | null) {
  const host = Object.assign(new MemoryHost(), preview && { startupPreview: async (root: string) => preview(root) });
  const store = new JournalStore({ desktop: true, host });
  const listeners = new Map<string, () => void>();
  let hidden = false;
  let closeHandler: (() => void) | undefined;
  const destroy = vi.fn(async () => {});
  const startup = createStartup({
    desktop: true,
    store,
    host,
    window: { onCloseRequested: (handler) => (closeHandler = handler), destroy },
    page: { addEventListener: (type, listener) => listeners.set(type, listener), isHidden: () => hidden, painted: async () => {} },
  });
  const shown: JournalState[] = [];
  const boot = () => startup.boot(() => shown.push(store.getSnapshot().state));
  return {
    host,
    store,
    startup,
    boot,
    shown,
    destroy,
    close: () => closeHandler?.(),
    hide: () => {
      hidden = true;
      listeners.get("visibilitychange")?.();
    },
    pageHide: () => listeners.get("pagehide")?.(),
    error: () => store.getSnapshot().persistError,
  };
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

const saved = () => vi.advanceTimersByTimeAsync(300);

describe("start-up", () => {
  it("first start: uses and remembers the default folder, writes nothing until the first edit", async () => {
    const t = setup();
    await t.boot();
    expect(t.shown).toEqual([emptyJournalState()]);
    expect(t.error()).toBeNull();
    expect(t.host.settings).toEqual({ dataDir: t.host.defaultDir });
    expect(t.host.folders.size).toBe(0);
    await saved();
    expect(t.host.callsOf("write_files")).toEqual([]);

    t.store.setBody("2025-03-04", "first");
    await saved();
    expect(t.host.files(t.host.defaultDir)).toEqual({ "journals/2025-03-04.md": "first" });
  });

  it("renders the folder's journal only after it has loaded, and does not rewrite the settings", async () => {
    const t = setup();
    const initial = journal({ "2024-05-01": "hello" }, ["idea"], { idea: "" }, ["2024-05-01\nidea\nx"]);
    t.host.settings = { dataDir: DIR };
    t.host.put(DIR, stateToFiles(initial));
    await t.boot();
    expect(t.shown).toEqual([initial]);
    expect(t.store.getDataDir()).toBe(DIR);
    expect(t.error()).toBeNull();
    expect(t.host.callsOf("save_settings")).toEqual([]);
  });

  it("a deleted remembered folder: empty journal and the message; the next edit recreates it and clears the message", async () => {
    const t = setup();
    t.host.settings = { dataDir: DIR };
    await t.boot();
    expect(t.shown).toEqual([emptyJournalState()]);
    expect(t.error()).toBe(FOLDER_UNREADABLE_TEXT);
    t.store.setBody("2025-03-04", "again");
    await saved();
    expect(t.host.files(DIR)).toEqual({ "journals/2025-03-04.md": "again" });
    expect(t.error()).toBeNull();
  });

  it.each([
    [{ "journals/2024-05-01.md": "day" }, SIDECAR_MISSING_TEXT, 1],
    [{ "notes.txt": "mine" }, null, 0],
    [{ [SIDECAR_NAME]: "{broken", "journals/2024-05-01.md": "day" }, SIDECAR_DAMAGED_TEXT, 1],
  ])("loads %j with the warning %s", async (files, warning, days) => {
    const t = setup();
    t.host.settings = { dataDir: DIR };
    t.host.put(DIR, files);
    await t.boot();
    expect(t.error()).toBe(warning);
    expect(t.store.getState().journals.size).toBe(days);
    expect(t.store.getState().keywords).toEqual([]);
  });

  it("never overwrites a damaged sidecar: keyword changes wait, and a repaired file takes them in", async () => {
    const t = setup();
    t.host.settings = { dataDir: DIR };
    t.host.put(DIR, { [SIDECAR_NAME]: "{broken", "journals/2024-05-01.md": "day" });
    await t.boot();
    t.store.setBody("2024-05-01", "day, edited");
    t.store.addKeyword("idea");
    await saved();
    t.startup.retrySave();
    await saved();
    expect(t.host.files(DIR)).toEqual({ [SIDECAR_NAME]: "{broken", "journals/2024-05-01.md": "day, edited" });
    expect([...t.store.getSnapshot().folder.unreadable.keys()]).toEqual([SIDECAR_NAME]);
    expect(t.store.getSnapshot().folder.waiting).toEqual([SIDECAR_NAME]);

    t.host.external(DIR, SIDECAR_NAME, `\uFEFF${JSON.stringify({ version: 2, keywords: ["plan"], filed: [] })}`);
    t.startup.retrySave();
    await saved();
    expect(JSON.parse(t.host.files(DIR)[SIDECAR_NAME] as string).keywords).toEqual(["idea", "plan"]);
    expect(t.store.getSnapshot().folder.unreadable.size).toBe(0);
  });

  it("shows the journal without waiting for the folder to be remembered; a failure to remember it follows", async () => {
    const t = setup();
    const initial = journal({ "2024-05-01": "day" }, ["idea"]);
    t.host.put(t.host.defaultDir, stateToFiles(initial));
    const held = t.host.holdNext("save_settings");
    t.host.failNext("save_settings");
    const booted = t.boot();
    await held.reached;
    await vi.advanceTimersByTimeAsync(0);
    expect(t.shown).toEqual([initial]);
    expect(t.error()).toBeNull();
    held.release();
    await booted;
    expect(t.error()).toBe(REMEMBER_FAILED_TEXT);
    expect(t.host.settings).toBeNull();
  });

  it("a failure to remember the default folder is shown", async () => {
    const t = setup();
    t.host.failNext("save_settings");
    await t.boot();
    expect(t.error()).toBe(REMEMBER_FAILED_TEXT);
    expect(t.store.getDataDir()).toBe(t.host.defaultDir);
  });

  it.each([
    ["load_settings", SETTINGS_UNREADABLE_TEXT],
    ["default_data_dir", NO_DEFAULT_FOLDER_TEXT],
  ])("when %s fails: renders an empty journal with a message and saves nowhere", async (cmd, message) => {
    const t = setup();
    t.host.failNext(cmd);
    await t.boot();
    expect(t.shown).toEqual([emptyJournalState()]);
    expect(t.error()).toBe(message);
    expect(t.store.getDataDir()).toBeNull();
    t.store.setBody("2025-03-04", "typed");
    await saved();
    t.startup.retrySave();
    t.close();
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.host.callsOf("write_files")).toEqual([]);
    expect(t.host.callsOf("save_settings")).toEqual([]);
    expect(t.destroy).toHaveBeenCalled();
  });
});

describe("a folder that could not be read at start-up", () => {
  async function unreadable() {
    const t = setup();
    const before = journal({ "2024-05-01": "never read", "2025-03-04": "today, written earlier" }, ["idea"], { idea: "2024-05-01 — x\n\n" }, ["2024-05-01\nidea\nx"]);
    t.host.settings = { dataDir: DIR };
    t.host.put(DIR, stateToFiles(before));
    t.host.unreadable.add(DIR);
    await t.boot();
    return { ...t, before };
  }

  it("shows the message and lets neither saves nor Retry save replace its files", async () => {
    const t = await unreadable();
    expect(t.shown).toEqual([emptyJournalState()]);
    expect(t.store.getDataDir()).toBe(DIR);
    expect(t.error()).toBe(FOLDER_UNREADABLE_TEXT);
    t.store.addKeyword("plan");
    t.store.setBody("2025-03-04", "typed now");
    await saved();
    t.startup.retrySave();
    await saved();
    t.close();
    await vi.advanceTimersByTimeAsync(2000);
    expect(t.host.files(DIR)).toEqual(stateToFiles(t.before));
    expect(t.host.callsOf("write_files")).toEqual([]);
    expect(t.host.callsOf("remove_files")).toEqual([]);
    expect(t.error()).toBe(FOLDER_UNREADABLE_TEXT);
  });

  it("Retry save loads the folder once it can be read, when nothing was typed", async () => {
    const t = await unreadable();
    t.startup.retrySave();
    await saved();
    expect(t.error()).toBe(FOLDER_UNREADABLE_TEXT);
    t.host.unreadable.delete(DIR);
    t.startup.retrySave();
    await saved();
    expect(t.store.getState()).toEqual(t.before);
    expect(t.error()).toBeNull();
    t.store.setBody("2025-03-05", "saved again");
    await saved();
    expect(t.host.files(DIR)).toEqual(stateToFiles(t.store.getState()));
  });

  it("the hold ends with its folder: back in it after another folder, saves land there again", async () => {
    const t = await unreadable();
    t.host.pickedFolder = "/home/u/Empty";
    await t.startup.changeFolder();
    t.host.unreadable.delete(DIR);
    t.host.folders.set(DIR, new Map([["notes.txt", "not a journal"]]));
    t.host.pickedFolder = DIR;
    await t.startup.changeFolder();
    t.store.setBody("2025-03-06", "after coming back");
    expect(await t.store.flush()).toBe(true);
    expect(t.host.files(DIR)["journals/2025-03-06.md"]).toBe("after coming back");
    expect(t.error()).toBeNull();
  });

  it("keeps holding changes typed meanwhile, which Change folder can keep in an empty folder but not drop for another journal", async () => {
    const t = await unreadable();
    t.store.setBody("2025-03-04", "typed now");
    t.host.unreadable.delete(DIR);
    t.startup.retrySave();
    await saved();
    expect(t.error()).toBe(HELD_CHANGES_TEXT);
    expect(t.host.files(DIR)).toEqual(stateToFiles(t.before));

    t.host.put(OTHER, { "journals/2020-01-01.md": "another journal" });
    t.host.pickedFolder = OTHER;
    await t.startup.changeFolder();
    expect(t.error()).toBe(UNSAVED_CHANGES_TEXT);
    expect(t.store.getDataDir()).toBe(DIR);
    expect(t.store.getState().journals.get("2025-03-04")).toBe("typed now");

    t.host.pickedFolder = "/home/u/Empty";
    await t.startup.changeFolder();
    expect(t.host.files("/home/u/Empty")["journals/2025-03-04.md"]).toBe("typed now");
    expect(t.host.settings).toEqual({ dataDir: "/home/u/Empty" });
    expect(t.host.files(DIR)).toEqual(stateToFiles(t.before));
  });
});

describe("a large journal's preview", () => {
  const today = todayKey();
  const yearAgo = `${Number(today.slice(0, 4)) - 1}${today.slice(4)}`;
  const older = addDays(today, -3);
  const whole = journal(
    { [older]: "older day", [yearAgo]: "a year ago", [today]: "today's page\n/idea filed" },
    ["idea"],
    { idea: `2024-05-01 — x\n\n${today} — filed\n\n` },
    ["2024-05-01\nidea\nx", `${today}\nidea\nfiled`],
  );
  const files = stateToFiles(whole);
  const days = Object.keys(files).filter((p) => p.startsWith("journals/"));
  const blank = "journals/2020-01-02.md";
  /** What the host reads ahead: all but the older day, which is listed by name only. */
  const sent = (): TreePreview => ({
    tree: { files: { ...withoutKey(files, `journals/${older}.md`), [blank]: "  \n" }, missing: false, unreadable: {} },
    days: [...days, blank],
  });

  async function startWith(preview: (root: string) => TreePreview | null) {
    const t = setup(preview);
    t.host.settings = { dataDir: DIR };
    t.host.put(DIR, files);
    const read = t.host.holdNext("read_tree");
    const booted = t.boot();
    await read.reached;
    return { ...t, read, booted };
  }

  it("is shown while the rest is read, outside the journal itself, then gives way to the whole journal", async () => {
    const t = await startWith(sent);
    const { preview } = t.store.getSnapshot();
    expect(t.shown).toHaveLength(1);
    expect(preview?.state.journals.get(today)).toBe("today's page\n/idea filed");
    expect([...(preview?.state.keywords ?? [])]).toEqual(["idea"]);
    // Of the filed records only those of the days shown: they lock those days' clips.
    expect(preview?.state.filed.keys()).toEqual([`${today}\nidea\nfiled`]);
    // Unread days are written by their names; a day read blank is not.
    expect([...(preview?.writtenDays ?? [])].sort()).toEqual([yearAgo, older, today].sort());
    expect(t.store.getState().journals.has(today)).toBe(false);
    // Nothing can change the journal meanwhile: no edit, no filing, no keyword.
    const before = t.store.getState();
    t.store.setBody(today, "typed on the preview\n/idea filed from it");
    expect(t.store.commitAllDays()).toBe(false);
    t.store.addKeyword("plan");
    t.store.setNotebook("idea", "");
    expect(t.store.getState()).toBe(before);

    t.read.release();
    await t.booted;
    expect(t.store.getSnapshot().preview).toBeNull();
    expect(t.store.getState()).toEqual(whole);
    expect(t.shown).toHaveLength(1);
    await saved();
    expect(t.host.callsOf("write_files")).toEqual([]);
    t.store.setBody(today, "typed once whole");
    await saved();
    expect(t.host.files(DIR)[`journals/${today}.md`]).toBe("typed once whole");
  });

  it.each<[string, (p: TreePreview) => TreePreview]>([
    ["today's file listed but not read", (p) => ({ ...p, tree: { ...p.tree, files: withoutKey(p.tree.files, `journals/${today}.md`) } })],
    ["a day On this day shows not read", (p) => ({ ...p, tree: { ...p.tree, files: withoutKey(p.tree.files, `journals/${yearAgo}.md`) } })],
    ["a damaged sidecar, which only the whole read reports", (p) => ({ ...p, tree: { ...p.tree, files: { ...p.tree.files, [SIDECAR_NAME]: "{ damaged" } } })],
  ])("is not shown with %s: the first frame is the whole journal", async (_, damage) => {
    const t = await startWith(() => damage(sent()));
    expect(t.shown).toEqual([]);
    expect(t.store.getSnapshot().preview).toBeNull();
    t.read.release();
    await t.booted;
    expect(t.shown).toEqual([whole]);
  });

  it("goes when the whole read fails, and the folder is held", async () => {
    const t = await startWith(sent);
    t.host.failNext("read_tree");
    // The held call fails once released.
    t.read.release();
    await t.booted;
    expect(t.store.getSnapshot().preview).toBeNull();
    expect(t.store.isHeld()).toBe(true);
    expect(t.error()).toBe(FOLDER_UNREADABLE_TEXT);
    expect(t.host.files(DIR)).toEqual(files);
  });
});

function withoutKey<T>(record: Record<string, T>, key: string): Record<string, T> {
  return Object.fromEntries(Object.entries(record).filter(([k]) => k !== key));
}

describe("changeFolder", () => {
  async function loaded(initial = journal({ "2025-03-04": "mine" }, ["idea"])) {
    const t = setup();
    t.host.settings = { dataDir: DIR };
    t.host.put(DIR, stateToFiles(initial));
    await t.boot();
    return t;
  }

  it("to the current folder written differently changes nothing", async () => {
    const t = await loaded();
    t.host.pickedFolder = "/HOME/u/journal/";
    await t.startup.changeFolder();
    expect(t.store.getDataDir()).toBe(DIR);
    expect(t.host.callsOf("save_settings")).toEqual([]);
    t.store.setBody("2025-03-04", "still saved");
    await saved();
    expect(t.host.files(DIR)["journals/2025-03-04.md"]).toBe("still saved");
  });

  it("to a folder with another journal: shows it, remembers it, the old folder keeps the flushed journal", async () => {
    const t = await loaded();
    t.host.put(OTHER, { "journals/2020-01-01.md": "other" });
    t.store.setBody("2025-03-04", "pending edit");
    t.host.pickedFolder = OTHER;
    await t.startup.changeFolder();
    expect(t.host.files(DIR)["journals/2025-03-04.md"]).toBe("pending edit");
    expect([...t.store.getState().journals]).toEqual([["2020-01-01", "other"]]);
    expect(t.store.getDataDir()).toBe(OTHER);
    expect(t.host.settings).toEqual({ dataDir: OTHER });
    expect(t.error()).toBe(SIDECAR_MISSING_TEXT);
  });

  it("to an empty folder: writes the whole journal there and saves later edits there", async () => {
    const initial = journal({ "2025-03-04": "mine", "2025-03-05": "more" }, ["idea"], { idea: "" });
    const t = await loaded(initial);
    t.host.pickedFolder = OTHER;
    await t.startup.changeFolder();
    expect(t.host.files(OTHER)).toEqual(stateToFiles(initial));
    expect(t.host.settings).toEqual({ dataDir: OTHER });
    t.store.setBody("2025-03-06", "later");
    await saved();
    expect(t.host.files(OTHER)["journals/2025-03-06.md"]).toBe("later");
    expect(t.host.files(DIR)["journals/2025-03-06.md"]).toBeUndefined();
  });

  it("a failed write into the new folder goes back to the old one, which then gets the whole journal", async () => {
    const t = await loaded();
    t.host.pickedFolder = OTHER;
    t.host.failNext("write_files");
    await t.startup.changeFolder();
    expect(t.store.getDataDir()).toBe(DIR);
    expect(t.error()).toBe(SAVE_FAILED_TEXT);
    expect(t.host.settings).toEqual({ dataDir: DIR });
    t.host.folders.delete(DIR);
    await saved();
    expect(t.host.files(DIR)).toEqual(stateToFiles(t.store.getState()));
  });

  it("while a save is failing does nothing and shows nothing new", async () => {
    const t = await loaded();
    t.store.setBody("2025-03-04", "unsaved");
    t.host.failNext("write_files");
    await saved();
    t.host.failNext("write_files");
    t.host.pickedFolder = OTHER;
    await t.startup.changeFolder();
    expect(t.error()).toBe(SAVE_FAILED_TEXT);
    expect(t.store.getDataDir()).toBe(DIR);
    expect(t.host.callsOf("read_tree")).toEqual([[DIR]]);
  });

  it("a cancelled dialog does nothing", async () => {
    const t = await loaded();
    t.host.pickedFolder = null;
    await t.startup.changeFolder();
    expect(t.host.calls.map((c) => c.cmd)).toEqual(["load_settings", "read_tree", "watch_folder", "pick_folder"]);
    expect(t.error()).toBeNull();
  });

  it.each([
    ["pick_folder", PICK_FOLDER_FAILED_TEXT],
    ["read_tree", CHANGE_FOLDER_FAILED_TEXT],
    ["save_settings", CHANGE_FOLDER_FAILED_TEXT],
  ])("a failing %s shows its message and leaves saving on", async (cmd, message) => {
    const t = await loaded();
    t.host.put(OTHER, { "journals/2020-01-01.md": "other" });
    t.host.pickedFolder = OTHER;
    t.host.failNext(cmd);
    await t.startup.changeFolder();
    expect(t.error()).toBe(message);
    expect(t.store.getDataDir()).toBe(DIR);
    t.store.setBody("2025-03-04", "edited after");
    await saved();
    expect(t.host.files(DIR)["journals/2025-03-04.md"]).toBe("edited after");
  });

  it("edits made during the switch are saved to the new folder", async () => {
    const t = await loaded();
    t.host.pickedFolder = OTHER;
    const read = t.host.holdNext("read_tree");
    const changing = t.startup.changeFolder();
    await read.reached;
    t.store.setBody("2025-03-04", "typed while switching");
    await saved();
    expect(t.host.callsOf("write_files")).toEqual([]);
    read.release();
    await changing;
    await saved();
    expect(t.host.files(OTHER)["journals/2025-03-04.md"]).toBe("typed while switching");
  });
});

describe("openFolder", () => {
  it("asks the host to show its folder, naming none, and shows why it could not", async () => {
    const t = setup();
    t.host.settings = { dataDir: DIR };
    await t.boot();
    await t.startup.openFolder();
    expect(t.host.callsOf("open_data_dir")).toEqual([[]]);
    const notMade = "The journal folder does not exist yet: it is made when you first write.";
    t.host.failNext("open_data_dir", notMade);
    await t.startup.openFolder();
    expect(t.error()).toBe(notMade);
    t.host.failNext("open_data_dir", { unexpected: true });
    await t.startup.openFolder();
    expect(t.error()).toBe(OPEN_FOLDER_FAILED_TEXT);
  });
});

describe("leaving", () => {
  async function withOpenClip() {
    const t = setup();
    t.host.settings = { dataDir: DIR };
    t.host.put(DIR, stateToFiles(journal({}, ["idea"])));
    await t.boot();
    t.store.setBody("2025-03-04", "Morning.\n/idea last thought");
    return t;
  }

  it("closing the window files the open clip and saves before destroying it", async () => {
    const t = await withOpenClip();
    t.close();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.destroy).toHaveBeenCalledTimes(1);
    expect(t.host.files(DIR)["notebooks/idea.md"]).toBe("2025-03-04 — last thought\n\n");
    expect(JSON.parse(t.host.files(DIR)[SIDECAR_NAME] as string).filed).toEqual(["2025-03-04\nidea\nlast thought"]);
  });

  it("closes anyway when the host does not answer within 1500 ms", async () => {
    const t = await withOpenClip();
    t.host.holdNext("write_files");
    t.close();
    await vi.advanceTimersByTimeAsync(1499);
    expect(t.destroy).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(1);
    expect(t.destroy).toHaveBeenCalledTimes(1);
  });

  it("hiding the page saves a pending change at once; page hide also files open clips", async () => {
    const t = await withOpenClip();
    t.hide();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.host.files(DIR)["journals/2025-03-04.md"]).toBe("Morning.\n/idea last thought");
    expect(t.host.files(DIR)["notebooks/idea.md"]).toBeUndefined();
    t.pageHide();
    await vi.advanceTimersByTimeAsync(0);
    expect(t.host.files(DIR)["notebooks/idea.md"]).toBe("2025-03-04 — last thought\n\n");
  });

  it("runWithDeadline swallows the task's failure and runs the follow-up", async () => {
    const followUp = vi.fn();
    await runWithDeadline(() => Promise.reject(IO_ERROR), followUp);
    expect(followUp).toHaveBeenCalledTimes(1);
  });
});

describe("start-up in a browser", () => {
  /** A browser page over records kept in memory (the real ones are IndexedDB, tested in Chromium). */
  function browserSetup(readAll: () => Promise<Record<string, string>>, local: Record<string, string> = {}) {
    const records = new MemoryHost();
    const notices: Array<(paths: string[]) => void> = [];
    const store = new JournalStore({ desktop: false, host: new MemoryHost(), records });
    let ask: (() => boolean) | undefined;
    const storage = { getItem: (key: string) => local[key] ?? null, removeItem: (key: string) => void delete local[key] };
    const startup = createStartup({
      desktop: false,
      store,
      host: new MemoryHost(),
      window: { onCloseRequested: () => {}, destroy: async () => {} },
      page: { addEventListener: () => {}, isHidden: () => false, painted: async () => {}, onBeforeUnload: (asker) => (ask = asker) },
      browser: { records: { moveIn: async () => {}, readAhead: async () => null, readAll, onOtherTab: (listener) => notices.push(listener) }, storage },
    });
    const shown: JournalState[] = [];
    const boot = startup.boot(() => shown.push(store.getSnapshot().state));
    return { records, store, shown, boot, notify: (paths: string[]) => notices.forEach((n) => n(paths)), ask: () => ask?.() };
  }

  it("shows the records' journal, and takes in what another tab saved while they were read", async () => {
    let answer!: (files: Record<string, string>) => void;
    const answered = new Promise<Record<string, string>>((resolve) => (answer = resolve));
    const t = browserSetup(() => answered);
    const read = { "journals/2025-03-04.md": "read\n" };
    t.records.put(BROWSER_RECORDS_ROOT, read);
    t.records.put(BROWSER_RECORDS_ROOT, { "journals/2025-03-04.md": "read\nand another tab's\n" });
    t.notify(["journals/2025-03-04.md"]);
    answer(read);
    await t.boot;
    expect(t.shown.map((state) => state.journals.get("2025-03-04"))).toEqual(["read\n"]);
    await vi.advanceTimersByTimeAsync(0);
    expect(t.store.getState().journals.get("2025-03-04")).toBe("read\nand another tab's\n");
    expect(t.ask()).toBe(false);
  });

  it("where the records cannot be read, shows local storage's journal with the message and asks before the page is left", async () => {
    const t = browserSetup(() => Promise.reject(new Error("refused")), { [STORAGE_KEY]: JSON.stringify({ version: 2, journals: { "2025-03-04": "kept" } }) });
    await t.boot;
    expect(t.shown.map((state) => state.journals.get("2025-03-04"))).toEqual(["kept"]);
    expect(t.store.getSnapshot().persistError).toBe(BROWSER_STORAGE_FAILED_TEXT);
    t.records.failNext("write_files", new Error(BROWSER_STORAGE_FAILED_TEXT));
    t.store.setBody("2025-03-04", "kept and more");
    await vi.advanceTimersByTimeAsync(0);
    expect(t.store.getSnapshot().persistError).toBe(BROWSER_STORAGE_FAILED_TEXT);
    expect(t.ask()).toBe(true);
  });
});
