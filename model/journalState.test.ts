import { describe, expect, it } from "vitest";
import fc from "fast-check";
import {
  dayKeys,
  dayText,
  emptyJournalState,
  normalizeJournalState,
  notebookSlugs,
  notebookText,
  parseJournalState,
  withDayText,
  withKeywordAdded,
  withKeywordRename,
  withNotebookText,
  type JournalState,
} from "./journalState";
import { deepFreeze } from "../testing/arbitraries";

const EMPTY_JSON = '{"version":2,"journals":{},"keywords":[],"notebooks":{},"filed":[]}';
const json = (state: JournalState) => JSON.stringify(state);
const v2 = (fields: Record<string, unknown>) => normalizeJournalState({ version: 2, ...fields });

describe("emptyJournalState", () => {
  it("is version 2 with empty maps and lists, written in the record's field order", () => {
    expect(json(emptyJournalState())).toBe(EMPTY_JSON);
    expect(Object.isFrozen(emptyJournalState())).toBe(true);
  });
});

describe("parseJournalState", () => {
  it.each<[string, string | null | undefined]>([
    ["nothing", undefined],
    ["null", null],
    ["the empty text", ""],
    ["'null'", "null"],
    ["'[]'", "[]"],
    ["'5'", "5"],
    ["text that is not JSON", "{version: 2"],
    ["a string", '"x"'],
    ["an object without version", '{"journals":{"2024-05-01":"x"}}'],
    ["version 3", '{"version":3,"journals":{"2024-05-01":"x"}}'],
    ["version as the string '2'", '{"version":"2","journals":{"2024-05-01":"x"}}'],
    ["version 1.5", '{"version":1.5,"entries":{"2024-05-01":"x"}}'],
  ])("%s gives the empty state", (_, text) => {
    expect(json(parseJournalState(text))).toBe(EMPTY_JSON);
  });

  it("reads a version-2 record exactly, ignoring other members", () => {
    const text = '{"version":2,"journals":{"2025-03-04":"/idea foo\\n\\n"},"keywords":["idea"],"notebooks":{"idea":"2025-03-04 — foo\\n\\n"},"filed":["2025-03-04\\nidea\\nfoo"],"extra":1}';
    const state = parseJournalState(text);
    expect(json(state)).toBe(text.replace(',"extra":1', ""));
    expect(dayText(state, "2025-03-04")).toBe("/idea foo\n\n");
    expect(notebookText(state, "idea")).toBe("2025-03-04 — foo\n\n");
  });

  it("round-trips its own JSON text", () => {
    const state = withNotebookText(withKeywordAdded(withDayText(emptyJournalState(), "2025-01-02", "b"), "idea"), "idea", "n");
    expect(json(parseJournalState(json(state)))).toBe(json(state));
  });

  it("never throws and always yields version 2, for any text", () => {
    fc.assert(
      fc.property(fc.oneof(fc.string({ unit: "binary" }), fc.json(), fc.jsonValue().map((v) => JSON.stringify({ version: 2, journals: v, keywords: v, notebooks: v, filed: v }))), (text) => {
        const state = parseJournalState(text);
        expect(state.version).toBe(2);
        expect(Object.keys(state)).toEqual(["version", "journals", "keywords", "notebooks", "filed"]);
        expect(JSON.parse(json(state)).version).toBe(2);
      }),
      { numRuns: 500 },
    );
  });
});

describe("normalizeJournalState", () => {
  it("keywords: normalised, valid, first occurrence kept", () => {
    expect(v2({ keywords: [" /Idea ", "idea", "two words", "x-", 7, "plan"] }).keywords).toEqual(["idea", "plan"]);
  });
  it("notebooks: normalised valid slugs with string texts, the later text winning", () => {
    const state = v2({ notebooks: { "/Idea": "a", idea: "b", "bad slug": "c", plan: 5 } });
    expect(JSON.stringify(state.notebooks)).toBe('{"idea":"b"}');
  });
  it("notebooks: an array yields an empty map", () => {
    expect(v2({ notebooks: ["a", "b"] }).notebooks.size).toBe(0);
  });
  it("filed: string elements in order, duplicates kept", () => {
    expect(v2({ filed: ["x", 3, "x"] }).filed.keys()).toEqual(["x", "x"]);
    expect(v2({ filed: "x" }).filed.keys()).toEqual([]);
  });
  it("journals: keys and texts carried unchanged, non-strings dropped", () => {
    const state = v2({ journals: { "2024-05-01": "", "not-a-date": "x", "2024-05-02": 5 } });
    expect(JSON.stringify(state.journals)).toBe('{"2024-05-01":"","not-a-date":"x"}');
  });
  it("journals: an array gives its string elements under their indices", () => {
    expect(JSON.stringify(v2({ journals: ["a", 1, "c"] }).journals)).toBe('{"0":"a","2":"c"}');
  });
  it.each([["a number", 5], ["a string", "x"], ["null", null]])("journals given as %s yields an empty map", (_, value) => {
    expect(v2({ journals: value }).journals.size).toBe(0);
  });
  it("upgrades a version-1 record, ignoring its other members", () => {
    const state = normalizeJournalState({ version: 1, entries: { "2024-05-01": "hello" }, keywords: ["idea"], notebooks: { idea: "x" } });
    expect(json(state)).toBe('{"version":2,"journals":{"2024-05-01":"hello"},"keywords":[],"notebooks":{},"filed":[]}');
  });
  it("carries keys such as __proto__ and constructor as ordinary data", () => {
    const text = '{"version":2,"journals":{"__proto__":"p","constructor":"c","2025-01-01":"d"},"notebooks":{"__proto__":"x","constructor":"n"},"keywords":["constructor","__proto__"]}';
    const state = parseJournalState(text);
    expect(dayText(state, "__proto__")).toBe("p");
    expect(dayText(state, "constructor")).toBe("c");
    expect(dayKeys(state)).toEqual(["__proto__", "constructor", "2025-01-01"]);
    expect(notebookSlugs(state)).toEqual(["constructor"]); // "__proto__" is no valid slug
    expect(state.keywords).toEqual(["constructor"]);
    expect(json(state)).toBe('{"version":2,"journals":{"__proto__":"p","constructor":"c","2025-01-01":"d"},"keywords":["constructor"],"notebooks":{"constructor":"n"},"filed":[]}');
    const edited = withDayText(state, "__proto__", "q");
    expect(dayText(edited, "__proto__")).toBe("q");
    expect(Object.getPrototypeOf(JSON.parse(json(edited)).journals)).toBe(Object.prototype);
  });
  it("accepts a JournalState itself (the store normalises imported states)", () => {
    const state = withNotebookText(withKeywordAdded(withDayText(emptyJournalState(), "2025-01-02", "b"), "idea"), "idea", "n");
    expect(json(normalizeJournalState(state))).toBe(json(state));
  });
  it("reads only own data members, never getters or inherited values", () => {
    const proto = { version: 2 };
    expect(json(normalizeJournalState(Object.create(proto)))).toBe(EMPTY_JSON);
    const getter = { get version() { throw new Error("no"); } };
    expect(json(normalizeJournalState(getter))).toBe(EMPTY_JSON);
  });
  it("does not change its input", () => {
    const input = deepFreeze({ version: 2, journals: { a: "x" }, keywords: ["Idea"], notebooks: { Idea: "y" }, filed: ["r"] });
    const before = JSON.stringify(input);
    normalizeJournalState(input);
    expect(JSON.stringify(input)).toBe(before);
  });
});

describe("withDayText", () => {
  const base = withDayText(emptyJournalState(), "2025-03-04", "hello");
  it("removes the day for a blank text", () => {
    expect(dayText(withDayText(base, "2025-03-04", " \t\n\u3000"), "2025-03-04")).toBeUndefined();
  });
  it("stores the text unchanged, without trimming", () => {
    expect(dayText(withDayText(base, "2025-03-04", " x "), "2025-03-04")).toBe(" x ");
  });
  it("removing a day that has no entry returns the same state", () => {
    expect(withDayText(base, "2025-03-05", "")).toBe(base);
  });
  it("storing the same text returns the same state", () => {
    expect(withDayText(base, "2025-03-04", "hello")).toBe(base);
  });
  it("shares the maps and lists it does not touch and leaves its input unchanged", () => {
    const before = json(base);
    const next = withDayText(base, "2025-03-05", "more");
    expect(json(base)).toBe(before);
    expect(next.notebooks).toBe(base.notebooks);
    expect(next.keywords).toBe(base.keywords);
    expect(next.filed).toBe(base.filed);
    expect(next.journals).not.toBe(base.journals);
  });
});

describe("withKeywordAdded", () => {
  const withIdea = withKeywordAdded(emptyJournalState(), "/Idea");
  it("adds a normalised slug at the end", () => {
    expect(withIdea.keywords).toEqual(["idea"]);
    expect(withKeywordAdded(withIdea, "plan").keywords).toEqual(["idea", "plan"]);
    expect(withIdea.notebooks.size).toBe(0);
  });
  it.each(["IDEA", "two words", "-x", "x--y", "9lives", "a".repeat(49), ""])("refuses %j (same state)", (name) => {
    expect(withKeywordAdded(withIdea, name)).toBe(withIdea);
  });
  it("accepts 48 characters", () => {
    expect(withKeywordAdded(withIdea, "a".repeat(48)).keywords).toEqual(["idea", "a".repeat(48)]);
  });
});

describe("withKeywordRename", () => {
  const state = withNotebookText(
    normalizeJournalState({ version: 2, keywords: ["idea", "plan", "todo"], filed: ["2025-03-04\nidea\nfoo"] }),
    "idea",
    "entry",
  );
  it.each<[string, string, string]>([
    ["the same slug", "idea", "Idea"],
    ["a registered slug", "idea", "plan"],
    ["an unregistered old slug", "nope", "fresh"],
    ["an invalid new slug", "idea", "bad slug"],
  ])("refuses %s (same state)", (_, from, to) => {
    expect(withKeywordRename(state, from, to)).toBe(state);
  });
  it("keeps the position and leaves notebooks and filed exactly as they were", () => {
    const renamed = withKeywordRename(state, "/Plan", "Project");
    expect(renamed.keywords).toEqual(["idea", "project", "todo"]);
    expect(renamed.notebooks).toBe(state.notebooks);
    expect(renamed.filed).toBe(state.filed);
    expect(withKeywordRename(state, "idea", "thought").notebooks.get("idea")).toBe("entry");
  });
});

describe("withNotebookText", () => {
  it("refuses an invalid name", () => {
    const state = emptyJournalState();
    expect(withNotebookText(state, "Bad Slug", "x")).toBe(state);
  });
  it("stores an empty notebook under the normalised slug", () => {
    expect(JSON.stringify(withNotebookText(emptyJournalState(), "/Idea", "").notebooks)).toBe('{"idea":""}');
  });
});

describe("immutable states", () => {
  it("a state's maps and lists cannot be changed, and an edit leaves its source as it was", () => {
    const state = withKeywordAdded(withDayText(emptyJournalState(), "2025-01-01", "x"), "idea");
    expect(Object.isFrozen(state)).toBe(true);
    expect(Object.isFrozen(state.keywords)).toBe(true);
    expect(Object.isFrozen(state.filed)).toBe(true);
    expect(Object.isFrozen(state.journals)).toBe(true);
    expect(() => (state.keywords as string[]).push("plan")).toThrow(TypeError);
    const changed = withDayText(withKeywordAdded(state, "plan"), "2025-01-01", "y");
    expect(json(state)).toBe('{"version":2,"journals":{"2025-01-01":"x"},"keywords":["idea"],"notebooks":{},"filed":[]}');
    expect(dayText(changed, "2025-01-01")).toBe("y");
  });
});
