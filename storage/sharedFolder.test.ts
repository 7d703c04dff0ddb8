// The journal folder shared with other programs: what they write is adopted, merged or kept
// beside, and nothing either side wrote is lost.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { dayText, FiledList, makeFiledKey, notebookText, type JournalState } from "../model/index";
import { journal } from "../testing/journal";
import { SIDECAR_NAME, filesToState } from "./layout";
import { DiskRecord } from "./diskRecord";
import { sidecarText } from "./sidecar";
import { JournalStore } from "./store";
import { MemoryHost, storeOnFolder } from "../testing/memoryHost";

const DIR = "/home/u/Journal";
const DAY = "journals/2025-03-04.md";
const NOTEBOOK = "notebooks/idea.md";


const initial = journal({ "2025-03-04": "one\ntwo\nthree\nfour\n" }, ["idea"], { idea: "2025-03-01 — first\n\n" }, [makeFiledKey("2025-03-01", "idea", "first")]);

function setup(state: JournalState = initial) {
  const host = new MemoryHost();
  const store = storeOnFolder(host, DIR, state);
  const writes = () => host.callsOf("write_files").length;
  return { host, store, writes };
}

/** Another program writes the file, and the watcher says so. */
async function externalWrite(host: MemoryHost, path: string, text: string | undefined): Promise<void> {
  host.external(DIR, path, text);
  host.folderChanged(DIR, [path]);
  await vi.advanceTimersByTimeAsync(0);
}

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

describe("changes made by another program", () => {
  it.each([
    ["a changed day", DAY, "one\ntwo\nthree\nfour\nfrom the other computer\n", "one\ntwo\nthree\nfour\nfrom the other computer\n"],
    ["a day written with CRLF line ends", DAY, "one\r\ntwo\r\n", "one\ntwo\n"],
    ["a removed day", DAY, undefined, undefined],
  ])("%s is adopted without a write when the app has no change of its own", async (_, path, text, shown) => {
    const { host, store, writes } = setup();
    await externalWrite(host, path, text);
    await vi.advanceTimersByTimeAsync(300);
    expect(dayText(store.getState(), "2025-03-04")).toBe(shown);
    expect(writes()).toBe(0);
    expect(host.files(DIR)[path]).toBe(text);
  });

  it("the app's own save reported back by the watcher changes nothing", async () => {
    const { host, store, writes } = setup();
    store.setBody("2025-03-04", "mine\n");
    await vi.advanceTimersByTimeAsync(300);
    host.folderChanged(DIR, [DAY]);
    await vi.advanceTimersByTimeAsync(300);
    expect(writes()).toBe(1);
    expect(dayText(store.getState(), "2025-03-04")).toBe("mine\n");
  });

  it("both changed different lines of a day: one text holds both", async () => {
    const { host, store } = setup();
    store.setBody("2025-03-04", "one, typed here\ntwo\nthree\nfour\n");
    await externalWrite(host, DAY, "one\ntwo\nthree\nfour, from elsewhere\n");
    await vi.advanceTimersByTimeAsync(300);
    const both = "one, typed here\ntwo\nthree\nfour, from elsewhere\n";
    expect(dayText(store.getState(), "2025-03-04")).toBe(both);
    expect(host.files(DIR)[DAY]).toBe(both);
  });

  it("a save refused because the file changed unseen merges instead of overwriting", async () => {
    const { host, store } = setup();
    host.external(DIR, DAY, "one\ntwo\nthree\nfour\nfive, from elsewhere\n");
    store.setBody("2025-03-04", "zero\none\ntwo\nthree\nfour\n");
    await vi.advanceTimersByTimeAsync(300);
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)[DAY]).toBe("zero\none\ntwo\nthree\nfour\nfive, from elsewhere\n");
    expect(store.getSnapshot().folder.conflictCopies).toEqual([]);
  });

  it("both changed the same line: the app's text stays, the other is kept beside and named", async () => {
    const { host, store } = setup();
    store.setBody("2025-03-04", "one\nTWO here\nthree\nfour\n");
    await externalWrite(host, DAY, "one\nTWO there\nthree\nfour\n");
    await vi.advanceTimersByTimeAsync(300);
    const [conflict] = store.getSnapshot().folder.conflictCopies;
    expect(conflict?.path).toBe(DAY);
    expect(conflict?.copy).toMatch(/^journals\/2025-03-04\.conflict-\d{8}-\d{6}\.md$/);
    expect(host.files(DIR)[conflict!.copy]).toBe("one\nTWO there\nthree\nfour\n");
    expect(host.files(DIR)[DAY]).toBe("one\nTWO here\nthree\nfour\n");
  });

  it("a notebook changed outside and then filed into keeps both entries", async () => {
    const { host, store } = setup();
    const theirs = "2025-03-01 — first\n\n2025-03-02 — from the laptop\n\n";
    host.external(DIR, NOTEBOOK, theirs);
    store.setBody("2025-03-05", "/idea second\n\n");
    await vi.advanceTimersByTimeAsync(300);
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)[NOTEBOOK]).toBe(`${theirs}2025-03-05 — second\n\n`);
    expect(notebookText(store.getState(), "idea")).toBe(`${theirs}2025-03-05 — second\n\n`);
  });

  it("keywords added on each side both stay", async () => {
    const { host, store } = setup();
    store.addKeyword("plan");
    await externalWrite(host, SIDECAR_NAME, JSON.stringify({ version: 2, keywords: ["idea", "travel"], filed: initial.filed }));
    await vi.advanceTimersByTimeAsync(300);
    expect(JSON.parse(host.files(DIR)[SIDECAR_NAME] as string).keywords).toEqual(["idea", "plan", "travel"]);
  });
});

describe("a file the app cannot read", () => {
  const REASON = "Invalid or incomplete multibyte or wide character (os error 84)";

  it("is never written; a clip filed into it waits, and is appended once the file can be read", async () => {
    const host = new MemoryHost();
    const store = storeOnFolder(host, DIR, journal({}, ["idea"]));
    host.external(DIR, NOTEBOOK, "years of entries\n\n");
    host.markUnreadable(DIR, NOTEBOOK, REASON);
    host.folderChanged(DIR, [NOTEBOOK]);
    await vi.advanceTimersByTimeAsync(0);
    store.setBody("2025-03-05", "/idea kept\n\n");
    await vi.advanceTimersByTimeAsync(300);
    store.retrySave();
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)[NOTEBOOK]).toBe("years of entries\n\n");
    expect(host.files(DIR)["journals/2025-03-05.md"]).toBe("/idea kept\n\n");
    expect(store.getSnapshot().folder.unreadable.get(NOTEBOOK)).toBe(REASON);
    expect(store.getSnapshot().folder.waiting).toEqual([NOTEBOOK]);

    host.markUnreadable(DIR, NOTEBOOK, undefined);
    store.retrySave();
    await vi.advanceTimersByTimeAsync(300);
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)[NOTEBOOK]).toBe("years of entries\n\n2025-03-05 — kept\n\n");
    expect(store.getSnapshot().folder.unreadable.size).toBe(0);
  });
});

describe("files keep their own form", () => {
  /** A store over a folder holding exactly these raw files. */
  function setupRaw(files: Record<string, string>) {
    const host = new MemoryHost();
    host.put(DIR, files);
    const store = new JournalStore({ desktop: true, host });
    store.setDataDir(DIR);
    const loaded = filesToState(host.files(DIR));
    store.replaceState(loaded.state, DiskRecord.fromTree({ files: host.files(DIR) }));
    return { host, store };
  }

  it.each([
    ["CRLF throughout stays CRLF, every line", "one\r\ntwo\r\nthree\r\n", "one\r\ntwo\r\nthree\r\nmore\r\n"],
    ["mostly CRLF is written CRLF", "one\r\ntwo\r\nthree\n", "one\r\ntwo\r\nthree\r\nmore\r\n"],
    ["mostly LF is written LF", "one\ntwo\r\nthree\n", "one\ntwo\nthree\nmore\n"],
  ])("a day read with %s", async (_, raw, written) => {
    const { host, store } = setupRaw({ [DAY]: raw, [SIDECAR_NAME]: sidecarText([], FiledList.EMPTY) });
    store.setBody("2025-03-04", `${dayText(store.getState(), "2025-03-04")}more\n`);
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)[DAY]).toBe(written);
    // What was written is what the app now expects there: the next save replaces it again.
    store.setBody("2025-03-04", `${dayText(store.getState(), "2025-03-04")}again\n`);
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)[DAY]).toBe(written.endsWith("\r\n") ? `${written}again\r\n` : `${written}again\n`);
  });

  it("a new day and a notebook the app creates are LF, and a CRLF notebook filed into stays CRLF", async () => {
    const { host, store } = setupRaw({ [NOTEBOOK]: "2025-03-01 — first\r\n\r\n", [SIDECAR_NAME]: sidecarText(["idea"], FiledList.EMPTY) });
    store.setBody("2025-03-05", "/idea second\nand on\n");
    store.commitBody("2025-03-05");
    await vi.advanceTimersByTimeAsync(300);
    expect(host.files(DIR)["journals/2025-03-05.md"]).toBe("/idea second\nand on\n");
    expect(host.files(DIR)[NOTEBOOK]).toBe("2025-03-01 — first\r\n\r\n2025-03-05 — second\r\n\r\n");
  });

  it("the sidecar keeps the fields the app does not own when a clip is filed", async () => {
    const seen = `${JSON.stringify({ version: 2, keywords: ["idea"], filed: [], theme: { from: "another tool", n: [1, 2] }, note: "kept" }, null, 2)}\n`;
    const { host, store } = setupRaw({ [SIDECAR_NAME]: seen });
    store.setBody("2025-03-05", "/idea second\n");
    store.commitBody("2025-03-05");
    await vi.advanceTimersByTimeAsync(300);
    const written = JSON.parse(host.files(DIR)[SIDECAR_NAME]!) as Record<string, unknown>;
    expect(written).toEqual({ version: 2, keywords: ["idea"], filed: [makeFiledKey("2025-03-05", "idea", "second")], theme: { from: "another tool", n: [1, 2] }, note: "kept" });
    expect(Object.keys(written)).toEqual(["version", "keywords", "filed", "theme", "note"]);
  });
});

describe("a clip filed on another computer", () => {
  // What the other computer wrote when it filed "/idea from the laptop" today.
  const TODAY_PATH = "journals/2025-03-06.md";
  const theirs: Record<string, string> = {
    [TODAY_PATH]: "written here\n/idea from the laptop\n",
    [NOTEBOOK]: "2025-03-01 — first\n\n2025-03-06 — from the laptop\n\n",
    [SIDECAR_NAME]: JSON.stringify({ version: 2, keywords: ["idea"], filed: [makeFiledKey("2025-03-01", "idea", "first"), makeFiledKey("2025-03-06", "idea", "from the laptop")] }),
  };
  const orders = [
    [TODAY_PATH, NOTEBOOK, SIDECAR_NAME],
    [TODAY_PATH, SIDECAR_NAME, NOTEBOOK],
    [NOTEBOOK, TODAY_PATH, SIDECAR_NAME],
    [NOTEBOOK, SIDECAR_NAME, TODAY_PATH],
    [SIDECAR_NAME, TODAY_PATH, NOTEBOOK],
    [SIDECAR_NAME, NOTEBOOK, TODAY_PATH],
  ];
  const cases = orders.flatMap((order) => [0, 1, 2, 3].map((keyAfter) => ({ order, keyAfter })));

  it.each(cases)("arriving in the order $order, a key typed after arrival $keyAfter, is recorded once with one entry", async ({ order, keyAfter }) => {
    const { host, store } = setup(journal({ "2025-03-06": "written here\n" }, ["idea"], { idea: "2025-03-01 — first\n\n" }, [makeFiledKey("2025-03-01", "idea", "first")]));
    const typeKey = async () => {
      store.setBody("2025-03-06", `${dayText(store.getState(), "2025-03-06")}k`);
      await vi.advanceTimersByTimeAsync(300);
    };
    for (let i = 0; i < order.length; i++) {
      if (i === keyAfter) await typeKey();
      await externalWrite(host, order[i]!, theirs[order[i]!]!);
      await vi.advanceTimersByTimeAsync(300);
    }
    if (keyAfter === 3) await typeKey();
    store.commitAllDays();
    await vi.advanceTimersByTimeAsync(600);
    const record = makeFiledKey("2025-03-06", "idea", "from the laptop");
    expect(store.getState().filed.keys().filter((key) => key === record)).toHaveLength(1);
    const entries = (host.files(DIR)[NOTEBOOK] ?? "").split("2025-03-06 — from the laptop").length - 1;
    expect(entries).toBe(1);
    expect(JSON.parse(host.files(DIR)[SIDECAR_NAME]!).filed.filter((key: string) => key === record)).toHaveLength(1);
  });
});

describe("a clip being typed when another program adds a line below it", () => {
  it("stays open and the person's: typing goes on in it, and ending it files it once with its entry", async () => {
    const { host, store } = setup(journal({ "2025-03-04": "Morning.\n" }, ["idea"], {}, []));
    store.setBody("2025-03-04", "Morning.\n/idea half a thought");
    await vi.advanceTimersByTimeAsync(1000);
    await externalWrite(host, DAY, "Morning.\n/idea half a thought\nfrom the phone\n");
    expect(dayText(store.getState(), "2025-03-04")).toBe("Morning.\nfrom the phone\n/idea half a thought");
    store.setBody("2025-03-04", "Morning.\nfrom the phone\n/idea half a thought and more");
    expect(store.getState().filed.keys()).toEqual([]);
    store.commitBody("2025-03-04");
    await vi.advanceTimersByTimeAsync(1000);
    expect(store.getState().filed.keys()).toEqual([makeFiledKey("2025-03-04", "idea", "half a thought and more")]);
    expect(host.files(DIR)[NOTEBOOK]).toBe("2025-03-04 — half a thought and more\n\n");
    expect(host.files(DIR)[DAY]).toBe("Morning.\nfrom the phone\n/idea half a thought and more");
  });
});
