import { describe, expect, it } from "vitest";
import { appendLogEntry, formatLogEntry, hasLogEntry, logEntryPrefix, replaceLastLogEntry, reviseLogEntry } from "./logEntries";

const D = "2025-03-04";
const E = (text: string) => formatLogEntry(D, text);

describe("formatLogEntry", () => {
  it("has the prefix of day, space, em dash, space", () => {
    expect(logEntryPrefix(D)).toBe("2025-03-04 \u2014 ");
  });
  it.each<[string, string]>([
    ["foo", "2025-03-04 — foo\n\n"],
    ["foo\nbar", "2025-03-04 — foo\n\tbar\n\n"],
    ["foo\nbar\n\n", "2025-03-04 — foo\n\tbar\n\n"],
    ["\nx", "2025-03-04 — \n\tx\n\n"],
    ["a\n\nb", "2025-03-04 — a\n\t\n\tb\n\n"],
    ["", "2025-03-04 — \n\n"],
  ])("%j → %j", (text, entry) => {
    expect(formatLogEntry(D, text)).toBe(entry);
  });
});

describe("appendLogEntry", () => {
  it.each<[string, string]>([
    ["", E("foo")],
    ["old\n", "old\n" + E("foo")],
    ["old", "old\n" + E("foo")],
    [" ", " \n" + E("foo")],
  ])("after %j", (notebook, expected) => {
    expect(appendLogEntry(notebook, D, "foo")).toBe(expected);
  });
});

describe("replaceLastLogEntry and hasLogEntry", () => {
  it("replaces only the last occurrence", () => {
    expect(replaceLastLogEntry(E("x") + E("y") + E("x"), D, "x", "z")).toBe(E("x") + E("y") + E("z"));
  });
  it("leaves the text unchanged (the same string) when the entry is absent", () => {
    const notebook = "2025-03-04 — x fixed\n\n";
    expect(replaceLastLogEntry(notebook, D, "x", "z")).toBe(notebook);
  });
  it.each<[string, string, string]>([
    ["inside a later entry that quotes it", E("x") + "2025-03-05 — see " + E("x"), E("z") + "2025-03-05 — see " + E("x")],
    ["inside a quote in the user's note", E("x") + "> " + E("x"), E("z") + "> " + E("x")],
    ["after a note that ends without a blank line", "notes\n" + E("x"), "notes\n" + E("z")],
    ["after a note, but an entry after a blank line wins", E("x") + "quoted:\n" + E("x"), E("z") + "quoted:\n" + E("x")],
    ["after an empty first line", "\n" + E("x"), "\n" + E("z")],
    ["nowhere but mid-line", "see " + E("x"), "see " + E("x")],
  ])("replaces the entry that stands on its own: %s", (_, notebook, expected) => {
    expect(replaceLastLogEntry(notebook, D, "x", "z")).toBe(expected);
  });
  it.each<[string, string, boolean]>([
    ["", "foo", false],
    ["see " + E("foo"), "foo", false],
    ["\t" + E("foo"), "foo", false],
    [E("foo"), "foo", true],
    ["head\n" + E("foo") + "tail", "foo", true],
    [E("foo bar"), "foo", false],
    ["2025-03-04 — foo\n", "foo", false],
  ])("hasLogEntry(%j, %j) is %s", (notebook, text, has) => {
    expect(hasLogEntry(notebook, D, text)).toBe(has);
  });
});

describe("reviseLogEntry", () => {
  // The last column: the texts of the day's other records of the notebook.
  it.each<[string, string, string, string, string, string[]]>([
    ["replaces the old entry in place", E("a") + E("old") + E("b"), "old", "new", E("a") + E("new") + E("b"), ["a", "b"]],
    ["appends when the old entry is gone and the notebook has only other records' entries", E("a"), "old", "new", E("a") + E("new"), ["a"]],
    ["replaces the entry reworded elsewhere, the one no other record has", E("a") + E("old, reworded") + E("b"), "old", "new", E("a") + E("new") + E("b"), ["a", "b"]],
    ["replaces the entry reworded at its start", E("a") + E("an older thought"), "old thought", "new", E("a") + E("new"), ["a"]],
    ["appends when two entries could be the reworded one", E("old x") + E("old y"), "old", "new", E("old x") + E("old y") + E("new"), []],
    ["never takes a paragraph of the person's own for the entry", E("my own words"), "first thought", "new", E("my own words") + E("new"), []],
    ["appends after a line break when needed", "notes", "old", "new", "notes\n" + E("new"), []],
    ["keeps a notebook that already holds the new entry", E("new"), "old", "new", E("new"), []],
    ["keeps an empty notebook", "", "old", "new", "", []],
    ["keeps a blank notebook", " \n\t", "old", "new", " \n\t", []],
  ])("%s", (_, notebook, from, to, expected, others) => {
    expect(reviseLogEntry(notebook, D, from, to, others)).toBe(expected);
  });
});
