import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { foldText, foldWithMap, originalRange } from "./fold";
import { journal as journalOf } from "../testing/journal";
import { FiledList } from "./filedList";
import { emptyJournalState, makeJournalState } from "./journalState";
import { contextLines, findHits, parseSearchQuery, splitLogEntries, type TextRange } from "./search";
import { narrowsQuery, refineResults, searchIndex, updateSearchIndex, type SearchIndex } from "./searchIndex";
import { journalText } from "../testing/arbitraries";
import { isWhiteSpace } from "./whitespace";

const marked = (text: string, hits: readonly TextRange[]) => hits.map((h) => text.slice(h.start, h.end));

describe("foldText", () => {
  it.each([
    ["CAFÉ", "cafe"],
    ["Cafe\u0301 au lait", "cafe au lait"],
    ["Straße", "strasse"],
    ["İstanbul", "istanbul"],
    ["ØRESUND Łódź Đakovo", "oresund lodz dakovo"],
    ["ΣΟΦΊΑ σοφός", "σοφια σοφοσ"],
    ["ǍĚǏ", "aei"],
    ["a \n\t\u00a0 b", "a b"],
    ["\u0301leading mark", "leading mark"],
    ["a.b (c) [d] *", "a.b (c) [d] *"],
    ["😀 Ü", "😀 u"],
  ])("%j folds to %j", (text, folded) => {
    expect(foldText(text)).toBe(folded);
  });

  it("folds a range alone, as the same text would fold on its own", () => {
    expect(foldText("xx Crème yy", 3, 8)).toBe("creme");
  });
});

describe("originalRange", () => {
  it.each([
    // text, folded range of the term, the original characters it covers
    ["Cafe\u0301 au lait", "cafe", "Cafe\u0301"],
    ["the Straße ends", "strasse", "Straße"],
    ["Straße", "s", "S"],
    ["große", "ss", "ß"],
    ["a \n b c", "a b", "a \n b"],
    ["x É\u0327 y", "e", "É\u0327"],
  ])("in %j the fold %j covers %j", (text, term, original) => {
    const map = foldWithMap(text);
    const at = map.folded.indexOf(term);
    const range = originalRange(map, at, at + term.length);
    expect(text.slice(range.start, range.end)).toBe(original);
  });
});

describe("parseSearchQuery", () => {
  it.each<[string, string[]]>([
    ["cafe", ["cafe"]],
    ["  Café   CRÈME ", ["cafe", "creme"]],
    ['"new york" Pizza', ["new york", "pizza"]],
    ["“New  York”", ["new york"]],
    ['"unclosed phrase', ["unclosed phrase"]],
    ['foo"bar baz"', ["foo", "bar baz"]],
    ["a.b (c) [d] * ^$ \\", ["a.b", "(c)", "[d]", "*", "^$", "\\"]],
    ["cafe CAFÉ café", ["cafe"]],
    ['"" " "', []],
    ["\u0301 \t", []],
  ])("%j gives %j", (query, terms) => {
    expect(parseSearchQuery(query)).toEqual(terms);
  });
});

describe("splitLogEntries", () => {
  it.each([
    ["", []],
    ["  \n", []],
    ["loose notes", [{ day: null, start: 0, bodyStart: 0, end: 11 }]],
    [
      "2025-03-04 — foo\n\tbar\n\n2025-03-05 — baz\n\n",
      [
        { day: "2025-03-04", start: 0, bodyStart: 13, end: 23 },
        { day: "2025-03-05", start: 23, bodyStart: 36, end: 41 },
      ],
    ],
    [
      "my list\n2025-03-04 — foo, met 2025-03-05 — mid-line\n",
      [
        { day: null, start: 0, bodyStart: 0, end: 8 },
        { day: "2025-03-04", start: 8, bodyStart: 21, end: 52 },
      ],
    ],
    ["\n\n2025-03-04 — x", [{ day: "2025-03-04", start: 2, bodyStart: 15, end: 16 }]],
  ])("%j", (text, entries) => {
    expect(splitLogEntries(text)).toEqual(entries);
  });
});

describe("findHits", () => {
  it.each<[string, string, string[]]>([
    ["Café, CAFE and cafe\u0301.", "cafe", ["Café", "CAFE", "cafe\u0301"]],
    ["river bend, the RIVER", "river bend", ["river", "bend", "RIVER"]],
    ["a.b axb a.b", "a.b", ["a.b", "a.b"]],
    ["aaaa", "aa", ["aa", "aa"]],
    ["Sunday at the café", '"at the café" sun', ["Sun", "at the café"]],
    ["cafeteria", "cafe caf", ["cafe"]],
    ["<b>bold</b>", "<b>", ["<b>"]],
  ])("in %j the query %j marks %j", (text, query, hits) => {
    expect(marked(text, findHits(text, 0, text.length, parseSearchQuery(query)))).toEqual(hits);
  });

  it("gives positions of the whole text for a range of it", () => {
    const text = "2025-03-04 — the Lake\n\n2025-03-05 — a lake again\n\n";
    const hits = findHits(text, 36, text.length, ["lake"]);
    expect(hits).toEqual([{ start: 38, end: 42 }]);
  });
});

describe("contextLines", () => {
  const lineTexts = (text: string, query: string, width?: number) => {
    const hits = findHits(text, 0, text.length, parseSearchQuery(query));
    return contextLines(text, 0, text.length, hits, 2, width).map(
      (line) => (line.before ? "…" : "") + line.pieces.map((p) => (p.hit ? `[${p.text}]` : p.text)).join("") + (line.after ? "…" : ""),
    );
  };

  it.each<[string, string, string[]]>([
    ["one line with a hit", "hit", ["one line with a [hit]"]],
    ["first\n\tthe hit and a hit\nnone\nlast hit", "hit", ["the [hit] and a [hit]", "last [hit]"]],
    ["a hit\nb hit\nc hit", "hit", ["a [hit]", "b [hit]"]],
    ["zz\nthe Café and the cafe", "cafe zz", ["[zz]", "the [Café] and the [cafe]"]],
  ])("%j for %j", (text, query, lines) => {
    expect(lineTexts(text, query)).toEqual(lines);
  });

  it.each([
    [`${"word ".repeat(40)}needle${" more".repeat(40)}`, /^…word word( word)* \[needle\] more( more)* more…$/],
    [`${"x".repeat(100)}needle${"y".repeat(100)}`, /^…x+\[needle\]y+…$/],
  ])("cuts a long line around its first hit, between words where it can", (text, shape) => {
    const [line] = lineTexts(text, "needle", 40);
    expect(line).toMatch(shape);
    expect(line!.length).toBeLessThanOrEqual(44);
  });
});

describe("search index", () => {
  const TODAY = "2025-03-04";
  const state = (journals: Record<string, string>, notebooks: Record<string, string> = {}) => journalOf(journals, ["idea"], notebooks);
  const found = (index: SearchIndex, query: string) => {
    const { days, entries } = searchIndex(index, parseSearchQuery(query), TODAY);
    return [...days.map((d) => d.day), ...entries.map((e) => `${e.slug} ${e.day}`)];
  };
  const journal = state(
    {
      "2025-03-01": "Coffee at the café with Zoë.",
      "2025-03-03": "Walked by the river. Zoë came later.",
      "2025-02-10": "The river was frozen.",
      "2025-03-05": "A future river.",
      notes: "river notes",
      "2025-01-01": "  \n",
    },
    {
      idea: "2025-03-01 — a river walk\n\n2025-03-03 — cafe plans\n\tZoë\n\n",
      plan: "draft: river\n2025-03-02 — river route\n\n",
    },
  );
  const index = updateSearchIndex(null, journal);

  it.each<[string, string[]]>([
    ["river", ["2025-03-03", "2025-02-10", "plan 2025-03-02", "idea 2025-03-01", "plan null"]],
    ["CAFE", ["2025-03-01", "idea 2025-03-03"]],
    ["zoe river", ["2025-03-03"]],
    ["zoe cafe", ["2025-03-01", "idea 2025-03-03"]],
    ['"river walk"', ["idea 2025-03-01"]],
    ['"walk river"', []],
    ["2025", []],
    ["", []],
  ])("%j finds %j", (query, results) => {
    expect(found(index, query)).toEqual(results);
  });

  it.each<[string, string, boolean]>([
    ["zo", "zoe", true],
    ["zoe", "zoe r", true],
    ["zoe r", "zoe riv", true],
    ["cafe zoe", "zoe cafes", true],
    ['"river w"', '"river walk"', true],
    ["zoe", "zo", false],
    ["zoe river", "zoe", false],
    ["river walk", '"river walk"', true],
    ['"river walk"', "river walk", false],
    ["", "river", false],
  ])("from %j to %j the results can only shrink: %s", (before, after, narrows) => {
    const [previous, next] = [parseSearchQuery(before), parseSearchQuery(after)];
    expect(narrowsQuery(previous, next)).toBe(narrows);
    if (!narrows) return;
    // Searching among the earlier results finds what a search of everything finds.
    expect(refineResults(searchIndex(index, previous, TODAY), next)).toEqual(searchIndex(index, next, TODAY));
  });

  it("folds again only the days and notebooks whose text changed", () => {
    const next = updateSearchIndex(index, makeJournalState(journal.journals.with("2025-03-03", "Walked by the lake."), journal.keywords, journal.notebooks, FiledList.EMPTY));
    expect(next.dayByKey.get("2025-03-01")).toBe(index.dayByKey.get("2025-03-01"));
    expect(next.dayByKey.get("2025-03-03")?.folded).toBe("walked by the lake.");
    expect(next.entries).toBe(index.entries);
    expect(found(next, "river")).toEqual(["2025-02-10", "plan 2025-03-02", "idea 2025-03-01", "plan null"]);
    expect(updateSearchIndex(next, makeJournalState(next.journals, ["other"], next.notebooks, FiledList.EMPTY))).toBe(next);
    // A day that came and one that went: the order is made again.
    const moved = updateSearchIndex(next, makeJournalState(next.journals.with("2025-03-02", "river again").without("2025-02-10"), [], next.notebooks, FiledList.EMPTY));
    expect(found(moved, "river")).toEqual(["2025-03-02", "plan 2025-03-02", "idea 2025-03-01", "plan null"]);
    const blanked = updateSearchIndex(moved, makeJournalState(moved.journals.with("2025-03-02", " \n"), [], next.notebooks, FiledList.EMPTY));
    expect(blanked.days.map((d) => d.day)).toEqual(["2025-03-05", "2025-03-03", "2025-03-01"]);
    expect(found(updateSearchIndex(next, emptyJournalState()), "river")).toEqual([]);
  });
});

describe("search property", () => {
  // Code-point boundaries only: a query never holds half of a pair that the text holds whole.
  const points = (text: string) => [...text];

  it("every hit is really there, and no occurrence of a one-word query is missed", () => {
    const accented = fc.array(fc.constantFrom("Café", "cafe\u0301", "CAFE", "ß", "SS", "Ø", "o", " ", "\n", "x", "é", "E"), { maxLength: 12 }).map((p) => p.join(""));
    fc.assert(
      // Short texts: the check below folds every slice of the text.
      fc.property(fc.oneof(journalText, accented).map((text) => text.slice(0, 120)), fc.nat(), fc.integer({ min: 1, max: 6 }), (text, at, length) => {
        const chars = points(text);
        const from = chars.length === 0 ? 0 : at % chars.length;
        const word = chars
          .slice(from, from + length)
          .filter((ch) => !isWhiteSpace(ch) && !'"“”'.includes(ch))
          .join("");
        const terms = parseSearchQuery(word);
        fc.pre(terms.length === 1);
        const term = terms[0] as string;
        const hits = findHits(text, 0, text.length, terms);
        for (const hit of hits) {
          expect(hit.start).toBeLessThan(hit.end);
          expect(foldText(text, hit.start, hit.end)).toContain(term);
        }
        // Every slice (at code-point boundaries) that folds to the term lies within a hit.
        const offsets = [0];
        for (const ch of chars) offsets.push((offsets.at(-1) as number) + ch.length);
        for (let i = 0; i < offsets.length; i++) {
          for (let j = i + 1; j < offsets.length; j++) {
            const start = offsets[i] as number;
            const end = offsets[j] as number;
            if (foldText(text, start, end) !== term) continue;
            expect(hits.some((hit) => hit.start < end && start < hit.end)).toBe(true);
          }
        }
      }),
      { numRuns: 400 },
    );
  });
});
