import { describe, expect, it } from "vitest";
import { findSearchHits, firstLogPrefix, positionWithoutLogDates, searchState, stripLogDates } from "./notebookSearch";

const hitTexts = (text: string, query: string) => findSearchHits(text, query).map((h) => text.slice(h.start, h.end));

describe("stripLogDates", () => {
  it.each([
    ["entries and continuation lines", "2025-03-04 — foo\n\tbar\n\n2025-03-05 — baz\n\n", "foo\n\tbar\n\nbaz\n\n"],
    ["a prefix inside a line stays", "see 2025-03-04 — foo\n", "see 2025-03-04 — foo\n"],
    ["a hand-written line with the shape loses it", "note\n1999-99-99 — odd\n", "note\nodd\n"],
    ["a hyphen instead of the em dash is no prefix", "2025-03-04 - foo\n", "2025-03-04 - foo\n"],
    ["a tab-indented prefix is a continuation line", "\t2025-03-04 — foo", "\t2025-03-04 — foo"],
    ["only the first prefix of a line goes", "2025-03-04 — 2025-03-05 — x", "2025-03-05 — x"],
    ["empty text", "", ""],
  ])("%s", (_, text, expected) => {
    expect(stripLogDates(text)).toBe(expected);
  });
});

describe("firstLogPrefix", () => {
  it.each([
    ["mid-line counts", "see 2025-03-04 — foo", "2025-03-04 — "],
    ["first of several", "2024-01-02 — a\n2025-03-04 — b", "2024-01-02 — "],
    ["none", "plain text\n\tmore", null],
  ])("%s", (_, text, expected) => {
    expect(firstLogPrefix(text)).toBe(expected);
  });
});

describe("findSearchHits", () => {
  it("matches case-insensitively and gives positions in the text", () => {
    expect(findSearchHits("a foo and a FOO", "FOO")).toEqual([
      { start: 2, end: 5 },
      { start: 12, end: 15 },
    ]);
  });

  it.each([
    ["a literal dot", "a.b axb a.b", "a.b", ["a.b", "a.b"]],
    ["other pattern characters", "x (a+b)* [c] \\d $ ^", "(a+b)*", ["(a+b)*"]],
    ["non-overlapping, from the start", "aaaa", "aa", ["aa", "aa"]],
    ["the trimmed query", "one two", "  two\t", ["two"]],
    ["non-ASCII letters", "Über über", "ÜBER", ["Über", "über"]],
    ["a query longer than the text", "ab", "abc", []],
  ])("%s", (_, text, query, expected) => {
    expect(hitTexts(text, query)).toEqual(expected);
  });

  it.each([[""], ["   "], ["\u3000\t"]])("a blank query %j searches nothing", (query) => {
    expect(findSearchHits("some   text", query)).toEqual([]);
    expect(searchState(query, findSearchHits("some   text", query))).toBe("all");
  });

  it("with dates hidden a date is found only where it is not a prefix", () => {
    const shown = stripLogDates("2025-03-04 — met on 2025-03-04\n\n");
    expect(findSearchHits(shown, "2025-03-04")).toEqual([{ start: 7, end: 17 }]);
  });
});

describe("searchState", () => {
  it.each([
    ["foo bar", "BAR", "hits"],
    ["foo bar", "baz", "empty"],
    ["", "x", "empty"],
    ["foo", "", "all"],
  ] as const)("%j searched for %j is %s", (text, query, expected) => {
    expect(searchState(query, findSearchHits(text, query))).toBe(expected);
  });
});

describe("positionWithoutLogDates", () => {
  const NOTEBOOK = "notes\n2025-03-04 — foo\n\tbar\n\n2025-03-05 — baz, met 2025-03-06 — x\n";
  it.each([
    ["notes", "notes"],
    ["foo", "foo"],
    ["bar", "bar"],
    ["baz", "baz"],
    ["x\n", "x\n"],
  ])("%j keeps pointing at %j", (at, expected) => {
    const position = NOTEBOOK.indexOf(at);
    const shown = stripLogDates(NOTEBOOK);
    const moved = positionWithoutLogDates(NOTEBOOK, position);
    expect(shown.slice(moved, moved + expected.length)).toBe(expected);
  });
});
