import { describe, expect, it } from "vitest";
import type { Settings, Tree } from "../host/bridge/bridge";
import type { StartupAnswer } from "../host/bridge/hostObject";
import { readAhead, type ReadingHost } from "./readAhead";

/** A host that answers from a folder table and records every call it gets, in order. */
function recordingHost(settings: Settings | Error, folders: Record<string, string>) {
  const calls: string[] = [];
  let reads = 0;
  const host: ReadingHost & { saveSettings(dir: string): Promise<null> } = {
    loadSettings: async () => {
      calls.push("loadSettings");
      if (settings instanceof Error) throw "settings unreadable";
      return settings;
    },
    defaultDataDir: async () => {
      calls.push("defaultDataDir");
      return "/home/u/Documents/Tarnvale";
    },
    readTree: async (root: string): Promise<Tree> => {
      calls.push(`readTree ${root}`);
      reads += 1;
      return { files: { "journals/2024-05-01.md": `${folders[root] ?? ""} read ${reads}` }, missing: !(root in folders), unreadable: {} };
    },
    saveSettings: async (dir: string) => {
      calls.push(`saveSettings ${dir}`);
      return null;
    },
  };
  return { host, calls };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe("readAhead", () => {
  it.each<[string, Settings, string[]]>([
    ["a remembered folder", { dataDir: "/j" }, ["loadSettings", "readTree /j"]],
    ["no remembered folder", { dataDir: null }, ["loadSettings", "defaultDataDir", "readTree /home/u/Documents/Tarnvale"]],
  ])("asks start-up's questions before start-up does, each once: %s", async (_, settings, expected) => {
    const { host, calls } = recordingHost(settings, { "/j": "mine", "/home/u/Documents/Tarnvale": "default" });
    const ahead = readAhead(host);
    await settle();
    expect(calls).toEqual(expected);

    // Start-up's own calls, as loadAtStartup makes them, take those answers.
    const got = await ahead.loadSettings();
    const folder = got.dataDir ?? (await ahead.defaultDataDir());
    const tree = await ahead.readTree(folder);
    expect(got).toEqual(settings);
    expect(tree.files["journals/2024-05-01.md"]).toMatch(/ read 1$/);
    expect(calls).toEqual(expected);

    // Later calls are the host's again, with fresh answers.
    expect((await ahead.readTree(folder)).files["journals/2024-05-01.md"]).toMatch(/ read 2$/);
    await ahead.loadSettings();
    expect(calls.slice(expected.length)).toEqual([`readTree ${folder}`, "loadSettings"]);
    await ahead.saveSettings("/x");
    expect(calls.at(-1)).toBe("saveSettings /x");
  });

  it("hands start-up the same failure, asks nothing further ahead, and leaves later reads to the host", async () => {
    const { host, calls } = recordingHost(new Error(), { "/j": "mine" });
    const ahead = readAhead(host);
    await settle();
    let rejected: unknown;
    await ahead.loadSettings().catch((e: unknown) => (rejected = e));
    expect(rejected).toBe("settings unreadable");
    expect(calls).toEqual(["loadSettings"]);
    expect((await ahead.readTree("/j")).files["journals/2024-05-01.md"]).toBe("mine read 1");
    expect(calls).toEqual(["loadSettings", "readTree /j"]);
  });

  it("reads another folder afresh when start-up asks for one it did not read ahead", async () => {
    const { host, calls } = recordingHost({ dataDir: "/j" }, { "/j": "mine", "/k": "other" });
    const ahead = readAhead(host);
    await settle();
    expect((await ahead.readTree("/k")).files["journals/2024-05-01.md"]).toBe("other read 2");
    expect(calls).toEqual(["loadSettings", "readTree /j", "readTree /k"]);
  });

  describe("the host's fetched answer", () => {
    const tree: Tree = { files: { "journals/2024-05-01.md": "fetched" }, missing: false, unreadable: {} };
    type Case = [string, StartupAnswer<Settings, Tree> | null, { settings: Settings | string; folder?: string; text?: string; calls: string[] }];
    it.each<Case>([
      [
        "a remembered folder",
        { settings: { ok: true, value: { dataDir: "/j" } }, defaultDataDir: null, root: "/j", tree: { ok: true, value: tree } },
        { settings: { dataDir: "/j" }, folder: "/j", text: "fetched", calls: [] },
      ],
      [
        "the default folder",
        {
          settings: { ok: true, value: { dataDir: null } },
          defaultDataDir: { ok: true, value: "/home/u/Documents/Tarnvale" },
          root: "/home/u/Documents/Tarnvale",
          tree: { ok: true, value: tree },
        },
        { settings: { dataDir: null }, folder: "/home/u/Documents/Tarnvale", text: "fetched", calls: [] },
      ],
      [
        "a folder that could not be read",
        { settings: { ok: true, value: { dataDir: "/j" } }, defaultDataDir: null, root: "/j", tree: { ok: false, error: "read_tree: no access" } },
        { settings: { dataDir: "/j" }, folder: "/j", text: "read_tree: no access", calls: [] },
      ],
      [
        "unreadable settings",
        { settings: { ok: false, error: "settings unreadable" }, defaultDataDir: null, root: null, tree: null },
        { settings: "settings unreadable", calls: [] },
      ],
      [
        "a large journal's preview: the whole tree is the host's to read",
        { settings: { ok: true, value: { dataDir: "/j" } }, defaultDataDir: null, root: "/j", tree: { ok: true, value: tree }, preview: ["journals/2024-05-01.md"] },
        { settings: { dataDir: "/j" }, folder: "/j", text: "mine read 1", calls: ["readTree /j"] },
      ],
      ["no answer: asked one by one", null, { settings: { dataDir: "/j" }, folder: "/j", text: "mine read 1", calls: ["loadSettings", "readTree /j"] }],
    ])("start-up takes it as its own calls' answers: %s", async (_, answer, expected) => {
      const { host, calls } = recordingHost({ dataDir: "/j" }, { "/j": "mine" });
      let handedOut = 0;
      const ahead = readAhead({
        ...host,
        startupReads: () => (handedOut++ === 0 ? Promise.resolve(answer) : null),
      });
      const settings = await ahead.loadSettings().catch((e: unknown) => e as string);
      expect(settings).toEqual(expected.settings);
      if (expected.folder !== undefined) {
        const folder = (settings as Settings).dataDir ?? (await ahead.defaultDataDir());
        expect(folder).toBe(expected.folder);
        const read = await ahead.readTree(folder).catch((e: unknown) => e as string);
        expect(typeof read === "string" ? read : read.files["journals/2024-05-01.md"]).toBe(expected.text);
      }
      expect(calls).toEqual(expected.calls);
      expect(handedOut).toBe(1);
      // Later calls are the host's.
      await ahead.readTree("/j");
      expect(calls.at(-1)).toBe("readTree /j");
    });

    it("hands a preview out once, and only for the folder it was read from", async () => {
      const { host } = recordingHost({ dataDir: "/j" }, { "/j": "mine" });
      const answer: StartupAnswer<Settings, Tree> = {
        settings: { ok: true, value: { dataDir: "/j" } },
        defaultDataDir: null,
        root: "/j",
        tree: { ok: true, value: tree },
        preview: ["journals/2024-05-01.md", "journals/2024-05-02.md"],
      };
      const ahead = () => readAhead({ ...host, startupReads: () => Promise.resolve(answer) });
      const first = ahead();
      expect(await first.startupPreview("/j")).toEqual({ tree, days: answer.preview });
      expect(await first.startupPreview("/j")).toBeNull();
      expect(await ahead().startupPreview("/k")).toBeNull();
      expect(await readAhead(host).startupPreview("/j")).toBeNull();
    });
  });
});
