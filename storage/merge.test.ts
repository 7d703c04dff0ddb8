import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { FiledList } from "../model/index";
import { linesOf, mergeSidecarLists, mergeText, withExtraEntries, withExtraLines, type SidecarLists } from "./merge";

const entry = (date: string, ...lines: string[]) => `${date} — ${lines[0]}\n${lines.slice(1).map((l) => `\t${l}\n`).join("")}\n`;

function counts(list: readonly string[]): Map<string, number> {
  const map = new Map<string, number>();
  for (const item of list) map.set(item, (map.get(item) ?? 0) + 1);
  return map;
}

const count = (map: Map<string, number>, key: string) => map.get(key) ?? 0;

describe("mergeText", () => {
  const day = "Morning walk\nRain later\n\nRead two chapters\nCalled home\n";
  const notebook = entry("2025-03-01", "first clip", "more of it");

  it.each([
    {
      name: "edits in different places of a day keep both",
      base: day,
      ours: "Morning walk by the river\nRain later\n\nRead two chapters\nCalled home\n",
      theirs: "Morning walk\nRain later\n\nRead two chapters\nCalled home, all well\n",
      text: "Morning walk by the river\nRain later\n\nRead two chapters\nCalled home, all well\n",
    },
    {
      name: "both append to a notebook: both entries, theirs first",
      base: notebook,
      ours: notebook + entry("2025-03-02", "filed here"),
      theirs: notebook + entry("2025-03-02", "from the laptop", "second line"),
      text: notebook + entry("2025-03-02", "from the laptop", "second line") + entry("2025-03-02", "filed here"),
    },
    {
      name: "appends after a last line with no newline do not glue lines",
      base: "one",
      ours: "one\ntwo",
      theirs: "one\nthree",
      text: "one\nthree\ntwo",
    },
    {
      name: "an unfinished last line extended here is finished before the lines appended elsewhere",
      base: "Dear diary, to",
      ours: "Dear diary, today was long",
      theirs: "Dear diary, to\nfrom the phone\n",
      text: "Dear diary, today was long\nfrom the phone\n",
    },
    {
      name: "an unfinished last line extended elsewhere is theirs, and the lines typed here follow it",
      base: "Dear diary, to",
      ours: "Dear diary, to\nand then",
      theirs: "Dear diary, today was long",
      text: "Dear diary, today was long\nand then",
    },
    {
      name: "the line begun here after the last line end follows the line appended elsewhere",
      base: "/idea a clip\n",
      ours: "/idea a clip\n/idea the next",
      theirs: "/idea a clip\nfrom the phone\n",
      text: "/idea a clip\nfrom the phone\n/idea the next",
    },
    {
      name: "whole lines appended on both sides: theirs first",
      base: "one\n",
      ours: "one\nmine\n",
      theirs: "one\ntheirs\n",
      text: "one\ntheirs\nmine\n",
    },
    {
      name: "whole lines added at one place in the middle: theirs first",
      base: "one\ntwo\n",
      ours: "one\nmine\ntwo\n",
      theirs: "one\ntheirs\ntwo\n",
      text: "one\ntheirs\nmine\ntwo\n",
    },
    {
      name: "a line changed here and an entry appended on both sides of a notebook",
      base: notebook + entry("2025-03-02", "second"),
      ours: entry("2025-03-01", "first clip, edited", "more of it") + entry("2025-03-02", "second") + entry("2025-03-03", "filed here"),
      theirs: notebook + entry("2025-03-02", "second") + entry("2025-03-03", "from the laptop"),
      text: entry("2025-03-01", "first clip, edited", "more of it") + entry("2025-03-02", "second") + entry("2025-03-03", "from the laptop") + entry("2025-03-03", "filed here"),
    },
    {
      name: "an append that ends the last line adds no empty line",
      base: "one",
      ours: "one\n",
      theirs: "one\nthree",
      text: "one\nthree\n",
    },
    {
      name: "\\r\\n and \\r from other programs merge as \\n",
      base: "a\r\nb\r\nc\r\nd\r\n",
      ours: "A\nb\nc\nd\n",
      theirs: "a\rb\rc\rD\r",
      text: "A\nb\nc\nD\n",
    },
    {
      name: "no final newline stays absent",
      base: "a\nb\nc\nd",
      ours: "A\nb\nc\nd",
      theirs: "a\nb\nc\nD",
      text: "A\nb\nc\nD",
    },
    {
      name: "a final newline added by one side is kept",
      base: "a\nb\nc\nd",
      ours: "A\nb\nc\nd",
      theirs: "a\nb\nc\nd\n",
      text: "A\nb\nc\nd\n",
    },
    {
      name: "the identical change on both sides is no conflict",
      base: day,
      ours: "Morning walk\nSun later\n\nRead two chapters\nCalled home\nSlept early\n",
      theirs: "Morning walk\nSun later\n\nRead two chapters\nCalled home\n",
      text: "Morning walk\nSun later\n\nRead two chapters\nCalled home\nSlept early\n",
    },
  ])("$name", ({ base, ours, theirs, text }) => {
    expect(mergeText(base, ours, theirs)).toEqual({ clean: true, text });
  });

  it.each([
    { name: "the same line edited differently", ours: day.replace("Rain", "Snow"), theirs: day.replace("Rain", "Hail") },
    { name: "the unfinished last line extended on both sides", base: `${day}Dear diary, to`, ours: `${day}Dear diary, today`, theirs: `${day}Dear diary, tomorrow` },
    { name: "a line edited by one side and deleted by the other", ours: day.replace("Rain later\n", ""), theirs: day.replace("Rain", "Hail") },
  ])("conflict: $name", ({ base = day, ours, theirs }: { base?: string; ours: string; theirs: string }) => {
    expect(mergeText(base, ours, theirs)).toEqual({ clean: false });
  });

  const lineEnd = fc.constantFrom("\n", "\r\n", "\r");
  const withEnds = (lines: readonly string[], end: string, final: boolean) => lines.join(end) + (final && lines.length ? end : "");

  it("edits of distinct lines, apart from each other, merge to both edits applied", () => {
    const edits = fc
      .record({ n: fc.integer({ min: 1, max: 8 }), final: fc.boolean(), swap: fc.boolean() })
      .chain(({ n, final, swap }) =>
        fc
          .integer({ min: 0, max: n - 1 })
          .chain((s1) => fc.integer({ min: s1, max: n - 1 }).map((e1) => [s1, e1] as const))
          .chain(([s1, e1]) =>
            fc.integer({ min: e1 + 1, max: n }).chain((s2) => fc.integer({ min: s2, max: n }).map((e2) => ({ s1, e1, s2, e2 }))),
          )
          .chain((cut) =>
            fc.record({
              n: fc.constant(n),
              final: fc.constant(final),
              swap: fc.constant(swap),
              cut: fc.constant(cut),
              first: fc.integer({ min: 0, max: 3 }),
              second: fc.integer({ min: 0, max: 3 }),
              ends: fc.tuple(lineEnd, lineEnd, lineEnd),
            }),
          ),
      );
    fc.assert(
      fc.property(edits, ({ n, final, swap, cut: { s1, e1, s2, e2 }, first, second, ends }) => {
        const base = Array.from({ length: n }, (_, i) => `line ${i}`);
        const early = Array.from({ length: first }, (_, i) => `early ${i}`);
        const late = Array.from({ length: second }, (_, i) => `late ${i}`);
        const withEarly = [...base.slice(0, s1), ...early, ...base.slice(e1)];
        const withLate = [...base.slice(0, s2), ...late, ...base.slice(e2)];
        const both = [...base.slice(0, s1), ...early, ...base.slice(e1, s2), ...late, ...base.slice(e2)];
        const [ours, theirs] = swap ? [withLate, withEarly] : [withEarly, withLate];
        const result = mergeText(withEnds(base, ends[0], final), withEnds(ours, ends[1], final), withEnds(theirs, ends[2], final));
        expect(result).toEqual({ clean: true, text: withEnds(both, "\n", final) });
      }),
    );
  });

  // Only a few distinct lines, so the diffs are ambiguous and often conflict.
  const text = fc
    .tuple(fc.array(fc.constantFrom("a", "b", "c", "", "d — e"), { maxLength: 8 }), fc.boolean())
    .map(([lines, final]) => withEnds(lines, "\n", final));

  it("a clean merge keeps every line either side added", () => {
    fc.assert(
      fc.property(text, text, text, (base, ours, theirs) => {
        const result = mergeText(base, ours, theirs);
        if (!result.clean) return;
        // Whole lines: a final line end adds no empty line after it.
        const inResult = counts(linesOf(result.text));
        const inBase = counts(linesOf(base));
        for (const side of [ours, theirs]) {
          for (const [line, n] of counts(linesOf(side))) {
            expect(count(inResult, line), JSON.stringify({ line, base, ours, theirs })).toBeGreaterThanOrEqual(n - count(inBase, line));
          }
        }
      }),
      { numRuns: 5000 },
    );
  });

  it("a side equal to base, or both sides equal, gives the other side", () => {
    fc.assert(
      fc.property(text, text, (b, x) => {
        expect(mergeText(b, x, b)).toEqual({ clean: true, text: x });
        expect(mergeText(b, b, x)).toEqual({ clean: true, text: x });
        expect(mergeText(b, x, x)).toEqual({ clean: true, text: x });
      }),
    );
  });
});

describe("withExtraEntries", () => {
  it.each([
    [
      "both filed at the end: the copy's entry after ours, each ended by its blank line",
      entry("2025-03-01", "first") + entry("2025-03-02", "from here"),
      entry("2025-03-01", "first") + entry("2025-03-02", "from laptop"),
      entry("2025-03-01", "first") + entry("2025-03-02", "from here") + entry("2025-03-02", "from laptop"),
    ],
    [
      "an entry of several lines stays whole",
      entry("2025-03-01", "first"),
      entry("2025-03-01", "first") + entry("2025-03-02", "two", "lines"),
      entry("2025-03-01", "first") + entry("2025-03-02", "two", "lines"),
    ],
    [
      "ours ends in a note without its blank line: the copy's entry still stands apart",
      entry("2025-03-01", "first") + "a note",
      entry("2025-03-01", "first") + entry("2025-03-02", "from laptop"),
      entry("2025-03-01", "first") + "a note\n\n" + entry("2025-03-02", "from laptop"),
    ],
  ])("%s", (_, ours, theirs, expected) => {
    expect(withExtraEntries(ours, theirs)).toBe(expected);
  });
});

describe("withExtraLines", () => {
  it.each([
    ["a line only the copy has, at its place", "one\nthree\n", "one\ntwo\nthree\n", "one\ntwo\nthree\n"],
    ["a line each changed: ours, then the copy's", "one\nmine\nthree\n", "one\ntheirs\nthree\n", "one\nmine\ntheirs\nthree\n"],
    ["the copy's lines after ours' unfinished last line", "one", "one\ntwo", "one\ntwo"],
    ["an empty day takes the copy whole", "", "from the laptop\n", "from the laptop\n"],
    ["nothing extra: ours as it is", "a\nb\n", "b\n", "a\nb\n"],
    ["line ends of either kind", "a\r\nb\r\n", "a\nc\n", "a\nb\nc\n"],
  ])("%s", (_, ours, theirs, expected) => {
    expect(withExtraLines(ours, theirs)).toBe(expected);
  });

  it("keeps every line of both texts, and ours' lines in their order", () => {
    const lines = fc.array(fc.constantFrom("a", "b", "c", "", "d e"), { maxLength: 8 });
    fc.assert(
      fc.property(lines, lines, fc.boolean(), (o, t, end) => {
        const ours = o.join("\n") + (end && o.length > 0 ? "\n" : "");
        const theirs = t.join("\n");
        const result = withExtraLines(ours, theirs);
        const context = JSON.stringify({ ours, theirs, result });
        const inResult = counts(result.split("\n"));
        for (const side of [ours, theirs]) {
          for (const [line, n] of counts(side.split("\n"))) {
            if (line !== "") expect(count(inResult, line), context).toBeGreaterThanOrEqual(n);
          }
        }
        // Ours is a subsequence of the result: nothing of it moved or went.
        const linesOf = (text: string) => (text === "" ? [] : text.replace(/\n$/, "").split("\n"));
        let at = 0;
        const got = linesOf(result);
        for (const line of linesOf(ours)) {
          while (at < got.length && got[at] !== line) at++;
          expect(at < got.length, context).toBe(true);
          at++;
        }
      }),
      { numRuns: 1000 },
    );
  });
});

describe("mergeSidecarLists", () => {
  it("keeps records filed on both sides, theirs after ours, and drops those either side removed", () => {
    const r = (n: number) => `2025-03-04\nidea\nr${n}`;
    const base: SidecarLists = { keywords: ["art", "bees", "cats"], filed: FiledList.fromKeys([r(1), r(2)]) };
    const ours: SidecarLists = { keywords: ["cats", "art", "dune"], filed: FiledList.fromKeys([r(1), r(2), r(3), r(3)]) };
    const theirs: SidecarLists = { keywords: ["art", "bees", "elm"], filed: FiledList.fromKeys([r(2), r(4), r(3)]) };
    const merged = mergeSidecarLists(base, ours, theirs);
    expect(merged.keywords).toEqual(["art", "dune", "elm"]);
    expect(merged.filed.keys()).toEqual([r(2), r(3), r(3), r(4), r(3)]);
  });

  const keywords = fc.uniqueArray(fc.constantFrom("a", "b", "c", "d", "e", "f"), { maxLength: 6 });
  const filed = fc.array(fc.constantFrom("x", "y", "z", "w"), { maxLength: 8 });
  // Records, and elements that are none (kept as they were read): the merge counts both alike.
  const lists = fc.record({ keywords, filed }).map((l) => ({ keywords: l.keywords, filed: FiledList.fromKeys(l.filed.map((x) => (x === "w" ? x : `2025-03-04\nidea\n${x}`))) }));

  /** Whether `list` is some of `source`'s items in `source`'s order followed by some of `after`'s in theirs. */
  function interleavesAsPrefix(list: readonly string[], source: readonly string[], after: readonly string[]): boolean {
    let i = 0;
    let k = 0;
    for (; k < list.length; k++) {
      while (i < source.length && source[i] !== list[k]) i++;
      if (i === source.length) break;
      i++;
    }
    let j = 0;
    for (; k < list.length; k++) {
      while (j < after.length && after[j] !== list[k]) j++;
      if (j === after.length) return false;
      j++;
    }
    return true;
  }

  it("keeps what either side added, drops what either removed, counts records as a multiset, ours' order first", () => {
    fc.assert(
      fc.property(lists, lists, lists, (base, ours, theirs) => {
        const result = mergeSidecarLists(base, ours, theirs);
        const context = JSON.stringify({ base, ours, theirs, result });

        expect(new Set(result.keywords).size, context).toBe(result.keywords.length);
        for (const k of new Set([...base.keywords, ...ours.keywords, ...theirs.keywords])) {
          const [b, o, t] = [base, ours, theirs].map((s) => s.keywords.includes(k));
          const addedByEither = !b && (o || t);
          if (addedByEither || (o && t)) expect(result.keywords, context).toContain(k);
          else expect(result.keywords, `removed by one side: ${context}`).not.toContain(k);
        }
        expect(interleavesAsPrefix(result.keywords, ours.keywords, theirs.keywords), context).toBe(true);

        const [inBase, inOurs, inTheirs, inResult] = [base, ours, theirs, result].map((s) => counts(s.filed.keys())) as Map<string, number>[];
        for (const x of new Set([...base.filed.keys(), ...ours.filed.keys(), ...theirs.filed.keys()])) {
          const expected = Math.max(0, count(inOurs!, x) + count(inTheirs!, x) - count(inBase!, x));
          expect(count(inResult!, x), `${x} ${context}`).toBe(expected);
        }
        expect(interleavesAsPrefix(result.filed.keys(), ours.filed.keys(), theirs.filed.keys()), context).toBe(true);
      }),
      { numRuns: 1000 },
    );
  });
});
