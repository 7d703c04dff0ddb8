import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { emptyJournalState, makeJournalState, parseJournalState, type JournalState } from "../model/index";
import { journal, type Texts } from "../testing/journal";
import type { FileMap } from "../host/bridge/bridge";
import {
  SIDECAR_NAME,
  diffFiles,
  filesToState,
  folderDecision,
  isReservedWindowsStem,
  looksLikeJournalTree,
  normalizeNewlines,
  parseSidecar,
  samePath,
  stateToFiles,
} from "./layout";

function state(parts: { journals?: Texts; keywords?: readonly string[]; notebooks?: Texts; filed?: readonly string[] }): JournalState {
  return journal(parts.journals ?? {}, parts.keywords, parts.notebooks, parts.filed);
}

const EMPTY_SIDECAR = '{\n  "version": 2,\n  "keywords": [],\n  "filed": []\n}\n';

describe("stateToFiles", () => {
  it("writes only the sidecar for the empty journal", () => {
    expect(stateToFiles(emptyJournalState())).toEqual({ [SIDECAR_NAME]: EMPTY_SIDECAR });
  });

  it("writes the sidecar pretty-printed, escaping the records' line breaks", () => {
    const files = stateToFiles(state({ keywords: ["idea", "plan"], filed: ['2025-03-04\nidea\nsaid "hi"\\'] }));
    expect(files[SIDECAR_NAME]).toBe(
      '{\n  "version": 2,\n  "keywords": [\n    "idea",\n    "plan"\n  ],\n  "filed": [\n    "2025-03-04\\nidea\\nsaid \\"hi\\"\\\\"\n  ]\n}\n',
    );
  });

  it("writes the sidecar as the record's JSON pretty-printed, whatever the keywords and records hold", () => {
    const text = fc.string({ unit: fc.constantFrom("a", "\n", '"', "\\", "\u2028", "\ud800", "\u0000", " ") });
    fc.assert(
      fc.property(fc.array(text, { maxLength: 4 }), fc.array(text, { maxLength: 6 }), (keywords, filed) => {
        const s = state({ keywords, filed });
        expect(stateToFiles(s)[SIDECAR_NAME]).toBe(`${JSON.stringify({ version: 2, keywords, filed }, null, 2)}\n`);
      }),
    );
  });

  it("writes texts unchanged, leaves out blank days and invalid keys, and marks reserved notebook names", () => {
    const files = stateToFiles(
      state({
        journals: { "2025-03-04": " x \n", "2025-03-05": " \n\t\u3000", "2025-02-30": "x", notes: "x" },
        notebooks: [
          ["idea", ""],
          ["plan", "entry\n\n"],
          ["con", "x"],
          ["COM1", "x"],
          ["bad slug", "x"],
        ],
      }),
    );
    expect(files).toEqual({
      [SIDECAR_NAME]: EMPTY_SIDECAR,
      "journals/2025-03-04.md": " x \n",
      "notebooks/idea.md": "",
      "notebooks/plan.md": "entry\n\n",
      "notebooks/con_.md": "x",
      "notebooks/com1_.md": "x",
    });
  });
});

describe("filesToState", () => {
  // A day spelled by two paths keeps the place it was first read at and its last text that is not blank.
  it("keeps valid, non-blank days with LF line ends and reports a missing sidecar", () => {
    const loaded = filesToState({
      "journals\\2024-05-04.md": "first",
      "journals/2024-02-30.md": "x",
      "journals/2024-05-01.md": " \r\n ",
      "journals/2024-05-02.md": "a\r\nb\rc",
      "journals/sub/2024-05-03.md": "x",
      "notes.txt": "x",
      "journals/2024-05-04.md": "second",
      "journals\\2024-05-02.md": " ",
    });
    expect(loaded.sidecar).toBe("missing");
    expect(loaded.state.journals.entryList()).toEqual([
      ["2024-05-04", "second"],
      ["2024-05-02", "a\nb\nc"],
    ]);
  });

  it("reads notebooks by their lower-cased slug, backslash paths and the sidecar's lists", () => {
    const loaded = filesToState({
      "notebooks\\Idea.md": "first",
      "notebooks/idea.md": "second",
      "notebooks/con.md": "x",
      "notebooks/Nul_.md": "reserved",
      "notebooks/idea_.md": "x",
      "notebooks/two words.md": "x",
      "notebooks/empty.md": "",
      [SIDECAR_NAME]: JSON.stringify({ version: 2, keywords: ["/Idea", "idea", "bad slug", 7], filed: ["r", 3, "r"] }),
    });
    expect(loaded.sidecar).toBe("ok");
    expect(loaded.state.notebooks.entryList()).toEqual([
      ["idea", "second"],
      ["nul", "reserved"],
      ["empty", ""],
    ]);
    expect(loaded.state.keywords).toEqual(["idea"]);
    expect(loaded.state.filed.keys()).toEqual(["r", "r"]);
  });

  it.each([
    ['{"version":"2"}', "corrupt"],
    ['{"version":3,"keywords":["idea"]}', "corrupt"],
    ["null", "corrupt"],
    ["[]", "corrupt"],
    ["{not json", "corrupt"],
    ['{"version":2}', "ok"],
  ])("sidecar %s is %s, with empty lists", (text, status) => {
    const loaded = filesToState({ [SIDECAR_NAME]: text, "journals/2024-05-01.md": "kept" });
    expect(loaded.sidecar).toBe(status);
    expect(loaded.state.keywords).toEqual([]);
    expect(loaded.state.filed.keys()).toEqual([]);
    expect(loaded.state.journals.get("2024-05-01")).toBe("kept");
  });

  it("reads each sidecar text for itself, again after another", () => {
    const a = JSON.stringify({ version: 2, keywords: ["idea"], filed: ["2024-05-01\nidea\nx"] });
    const b = JSON.stringify({ version: 2, keywords: ["todo"], filed: [] });
    const lists = (text: string) => {
      const parsed = parseSidecar(text);
      return [parsed.status, [...parsed.keywords], parsed.filed.keys()];
    };
    expect([lists(a), lists(b), lists(a), lists("{")]).toEqual([
      ["ok", ["idea"], ["2024-05-01\nidea\nx"]],
      ["ok", ["todo"], []],
      ["ok", ["idea"], ["2024-05-01\nidea\nx"]],
      ["corrupt", [], []],
    ]);
  });

  it("reads no sidecar as missing", () => {
    const parsed = parseSidecar(undefined);
    expect([parsed.status, parsed.keywords, parsed.filed.keys()]).toEqual(["missing", [], []]);
  });
});

describe("diffFiles", () => {
  const base = state({ journals: { "2025-03-04": "day" }, keywords: ["idea"], notebooks: { idea: "n" }, filed: ["r"] });

  it("finds nothing between a state and itself, and exactly the sidecar when forced", () => {
    expect(diffFiles(base, base)).toEqual({ writes: {}, removes: [] });
    expect(diffFiles(base, base, { alwaysSidecar: true })).toEqual({ writes: { [SIDECAR_NAME]: stateToFiles(base)[SIDECAR_NAME] }, removes: [] });
  });

  it("removes the file of a day that became blank", () => {
    const blank = state({ journals: { "2025-03-04": "  \n" }, keywords: base.keywords, notebooks: { idea: "n" }, filed: base.filed.keys() });
    expect(diffFiles(base, blank)).toEqual({ writes: {}, removes: ["journals/2025-03-04.md"] });
  });

  it("from the empty journal writes every file, and the sidecar only when it has content or is forced", () => {
    const noSidecar = state({ journals: { "2025-03-04": "a" }, notebooks: { idea: "" } });
    expect(diffFiles(emptyJournalState(), noSidecar)).toEqual({
      writes: { "journals/2025-03-04.md": "a", "notebooks/idea.md": "" },
      removes: [],
    });
    expect(Object.keys(diffFiles(emptyJournalState(), noSidecar, { alwaysSidecar: true }).writes)).toContain(SIDECAR_NAME);
    expect(diffFiles(emptyJournalState(), base).writes).toEqual(stateToFiles(base));
  });

  it("writes nothing for a change that leaves every file as it was", () => {
    const invalidDay = state({ ...{ journals: { "2025-03-04": "day", notes: "new" } }, keywords: ["idea"], notebooks: { idea: "n" }, filed: ["r"] });
    expect(diffFiles(base, invalidDay)).toEqual({ writes: {}, removes: [] });
  });

  // The reference: compare the two complete file maps.
  function referenceDiff(prev: JournalState, next: JournalState, alwaysSidecar: boolean) {
    const a = stateToFiles(prev);
    const b = stateToFiles(next);
    const writes: FileMap = {};
    for (const [path, text] of Object.entries(b)) if (a[path] !== text || (alwaysSidecar && path === SIDECAR_NAME)) writes[path] = text;
    return { writes, removes: Object.keys(a).filter((path) => !(path in b)) };
  }

  const dayKey = fc.constantFrom("2025-03-04", "2025-03-05", "2024-02-29", "2024-02-30", "notes", "0");
  const text = fc.constantFrom("", " \n", "\u3000", "a", "b\n", "a\r\nb", "entry\n\n");
  const slug = fc.constantFrom("idea", "Idea", "/plan", "plan", "con", "COM1", "bad slug", "x-y");
  const edit = fc.oneof(
    fc.tuple(fc.constant("day" as const), dayKey, text),
    fc.tuple(fc.constant("drop" as const), dayKey, text),
    fc.tuple(fc.constant("notebook" as const), slug, text),
    fc.tuple(fc.constant("dropNotebook" as const), slug, text),
    fc.tuple(fc.constant("keyword" as const), slug, text),
    fc.tuple(fc.constant("filed" as const), slug, text),
  );
  type Edit = typeof edit extends fc.Arbitrary<infer T> ? T : never;
  function apply(s: JournalState, [kind, key, value]: Edit): JournalState {
    const { journals, keywords, notebooks, filed } = s;
    switch (kind) {
      case "day":
        return makeJournalState(journals.with(key, value), keywords, notebooks, filed);
      case "drop":
        return makeJournalState(journals.without(key), keywords, notebooks, filed);
      case "notebook":
        return makeJournalState(journals, keywords, notebooks.with(key, value), filed);
      case "dropNotebook":
        return makeJournalState(journals, keywords, notebooks.without(key), filed);
      case "keyword":
        return makeJournalState(journals, [...keywords, key], notebooks, filed);
      case "filed":
        return makeJournalState(journals, keywords, notebooks, filed.changed(new Map(), [{ day: "2025-03-04", slug: key, text: value }]));
    }
  }
  const edits = fc.array(edit, { maxLength: 12 });

  it("gives the result of comparing the complete file maps, removals in the earlier map's order", () => {
    fc.assert(
      fc.property(edits, edits, fc.boolean(), fc.boolean(), (first, second, alwaysSidecar, reverse) => {
        const prev = first.reduce(apply, emptyJournalState());
        const next = second.reduce(apply, prev);
        const [a, b] = reverse ? [next, prev] : [prev, next];
        expect(diffFiles(a, b, { alwaysSidecar })).toEqual(referenceDiff(a, b, alwaysSidecar));
      }),
      { numRuns: 500 },
    );
  });

  it("maps a valid state to files and back without loss but CR line ends", () => {
    fc.assert(
      fc.property(edits, (list) => {
        const s = parseJournalState(JSON.stringify(list.reduce(apply, emptyJournalState())));
        const loaded = filesToState(stateToFiles(s));
        expect(loaded.sidecar).toBe("ok");
        const expected = Object.entries(stateToFiles(s)).map(([path, text]) => [path, normalizeNewlines(text)]);
        expect(stateToFiles(loaded.state)).toEqual(Object.fromEntries(expected));
      }),
    );
  });
});

describe("folder names and paths", () => {
  it.each([
    [[], false],
    [["journals/notes.md", "notebooks/con.md", "journals/2024-02-30.md", "notes.txt"], false],
    [[SIDECAR_NAME], true],
    [["journals\\2024-05-01.md"], true],
    [["notebooks/Idea.md"], true],
    [["notebooks/idea_.md", "notebooks/con.md"], false],
    [["notebooks/lpt1_.md"], true],
    [["sub/tarnvale.json"], false],
  ])("looksLikeJournalTree(%j) is %s", (paths, expected) => {
    expect(looksLikeJournalTree(paths)).toBe(expected);
  });

  it.each([
    ["con", true],
    ["CON", true],
    ["Com0", true],
    ["lpt9", true],
    ["nul", true],
    ["console", false],
    ["com10", false],
    ["lpt", false],
  ])("isReservedWindowsStem(%s) is %s", (stem, expected) => {
    expect(isReservedWindowsStem(stem)).toBe(expected);
  });

  it.each([
    ["/Users/a/Journal/", "/users/a/journal", true],
    ["C:\\Journal\\\\", "c:/journal", true],
    ["/a/journal", "/a/journal2", false],
  ])("samePath(%s, %s) is %s", (a, b, expected) => {
    expect(samePath(a, b)).toBe(expected);
  });

  it.each([
    [null, "/j", [], "write"],
    [null, "/j", ["journals/2024-05-01.md"], "load"],
    ["/J/", "/j", ["journals/2024-05-01.md"], "same"],
    ["/a", "/j", ["notes.txt"], "write"],
    ["/a", "/j", [SIDECAR_NAME], "load"],
  ] as const)("folderDecision(%s, %s, %j) is %s", (current, picked, paths, expected) => {
    expect(folderDecision(current, picked, paths)).toBe(expected);
  });

  it("turns CR LF and lone CR into LF", () => {
    expect(normalizeNewlines("a\r\nb\rc\r\r\nd\n")).toBe("a\nb\nc\n\nd\n");
  });
});
