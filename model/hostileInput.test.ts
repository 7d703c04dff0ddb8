// The model's readers and the clip grammar on hostile text: lone surrogates, NUL characters,
// CR-only line ends, markup and very long lines. Nothing may throw, and what comes out must keep
// the record's rules; the clip grammar must agree with itself line by line and never lose text.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import {
  breakInClip,
  clampPosition,
  findClips,
  findTokens,
  isValidSlug,
  leaveClip,
  normalizeJournalState,
  parseJournalState,
  slashTriggerAt,
  type JournalState,
} from "./index";

/** Pieces a hostile day text is made of. */
const HOSTILE = [
  "\u0000", "\ud800", "\udfff", "\udc00\ud800", "\r", "\r\r", "\r\n", "\n", " ", "\t", "\u2028", "\ufeff",
  "/idea", "/plan ", "/Idea-Two", "  /idea x", "/", "-", "x",
  '<img src=x onerror="alert(1)">', "</textarea>", "{{constructor.constructor('x')()}}", "&lt;", "<script>",
  "__proto__", "constructor", "é", "\ud83d\ude00",
];

const hostileText: fc.Arbitrary<string> = fc.oneof(
  { weight: 4, arbitrary: fc.array(fc.constantFrom(...HOSTILE), { maxLength: 30 }).map((parts) => parts.join("")) },
  { weight: 2, arbitrary: fc.string({ unit: "binary", maxLength: 80 }) },
  // CR-only line ends, as a file written on an old system holds them
  { weight: 1, arbitrary: fc.array(fc.constantFrom("/idea a", "  b", "", "/plan c"), { maxLength: 6 }).map((lines) => lines.join("\r")) },
);

/** Lines of 20,000 to 200,000 characters. */
const longText: fc.Arbitrary<string> = fc
  .tuple(fc.constantFrom("/idea ", "", "  /plan "), fc.constantFrom("w", "\u0000", "\ud800", "<b>"), fc.integer({ min: 20_000, max: 200_000 }), fc.constantFrom("", "\n", "\n  more\n", "\r"))
  .map(([head, unit, n, tail]) => head + unit.repeat(Math.ceil(n / unit.length)) + tail);

const KEYWORDS = Object.freeze(["idea", "plan", "idea-two"]);

function expectValidState(state: JournalState) {
  expect(state.version).toBe(2);
  expect(new Set(state.keywords).size).toBe(state.keywords.length);
  for (const slug of state.keywords) expect(isValidSlug(slug) && slug === slug.toLowerCase()).toBe(true);
  for (const [slug, text] of state.notebooks.entryList()) {
    expect(isValidSlug(slug) && slug === slug.toLowerCase()).toBe(true);
    expect(typeof text).toBe("string");
  }
  for (const [, text] of state.journals.entryList()) expect(typeof text).toBe("string");
  for (const record of state.filed) for (const part of [record.day, record.slug, record.text]) expect(typeof part).toBe("string");
  for (const key of state.filed.keys()) expect(typeof key).toBe("string");
}

describe("reading the journal record from hostile values", () => {
  const member = fc.oneof(hostileText, fc.jsonValue(), fc.dictionary(hostileText, hostileText), fc.array(hostileText));
  const record = fc.record(
    { version: fc.constantFrom(1, 2), journals: member, entries: member, keywords: member, notebooks: member, filed: member },
    { requiredKeys: ["version"] },
  );

  it("keeps the record's rules and reads its own JSON back unchanged, lone surrogates and NULs included", () => {
    fc.assert(
      fc.property(record, (value) => {
        const state = normalizeJournalState(value);
        expectValidState(state);
        const text = JSON.stringify(state);
        expect(JSON.stringify(parseJournalState(text))).toBe(text);
        expect(JSON.stringify(normalizeJournalState(state))).toBe(text);
      }),
      { numRuns: 400 },
    );
  });

  it("keeps day and notebook texts exactly as given", () => {
    fc.assert(
      fc.property(fc.dictionary(hostileText, hostileText), (journals) => {
        const state = normalizeJournalState({ version: 2, journals, notebooks: { idea: journals } });
        for (const [key, text] of Object.entries(journals)) expect(state.journals.get(key)).toBe(text);
      }),
      { numRuns: 300 },
    );
  });

  const deepArray = `${"[".repeat(1_000_000)}${"]".repeat(1_000_000)}`;
  const deepObject = `${'{"a":'.repeat(100_000)}1${"}".repeat(100_000)}`;
  it.each<[string, string, (state: JournalState) => void]>([
    ["arrays nested a million deep", `{"version":2,"keywords":["idea",${deepArray},"plan"]}`, (s) => expect(s.keywords).toEqual(["idea", "plan"])],
    [
      "objects nested a hundred thousand deep",
      `{"version":2,"journals":{"2025-03-03":"kept","2025-03-04":${deepObject}}}`,
      (s) => expect(s.journals.entryList()).toEqual([["2025-03-03", "kept"]]),
    ],
    [
      "a 20 MB day",
      JSON.stringify({ version: 2, journals: { "2025-03-04": "x".repeat(20_000_000) + "end" } }),
      (s) => expect(s.journals.get("2025-03-04")).toBe("x".repeat(20_000_000) + "end"),
    ],
    [
      "a hundred thousand keywords",
      JSON.stringify({ version: 2, keywords: Array.from({ length: 100_000 }, (_, i) => `k${i}`) }),
      (s) => expect(s.keywords).toEqual(Array.from({ length: 100_000 }, (_, i) => `k${i}`)),
    ],
  ])(
    "survives %s and keeps what it holds",
    (_, text, check) => {
      const state = parseJournalState(text);
      expectValidState(state);
      check(state);
    },
    // Inputs this large take seconds on a busy machine; the limit only guards against a hang.
    60_000,
  );
});

describe("the clip grammar on hostile text", () => {
  /** The tokens of each line on its own (the line break that ends it included), placed at the line's offset. */
  function tokensLineByLine(text: string) {
    const out: Array<[string, number, number]> = [];
    let offset = 0;
    const lines = text.split("\n");
    lines.forEach((line, i) => {
      const own = i < lines.length - 1 ? `${line}\n` : line;
      for (const t of findTokens(own)) out.push([t.slug, t.tokenStart + offset, t.tokenEnd + offset]);
      offset += line.length + 1;
    });
    return out;
  }

  it("finds a token on a line whatever the other lines hold; a CR never ends a line", () => {
    fc.assert(
      fc.property(hostileText, (text) => {
        expect(findTokens(text).map((t) => [t.slug, t.tokenStart, t.tokenEnd])).toEqual(tokensLineByLine(text));
        // CR-only text is one line: at most the first line's token
        if (!text.includes("\n")) expect(findTokens(text).length).toBeLessThanOrEqual(1);
      }),
      { numRuns: 1500 },
    );
  });

  it("Enter never removes text outside the selection and inserts only a line break and indentation", () => {
    fc.assert(
      fc.property(hostileText, fc.integer({ min: -2, max: 90 }), fc.integer({ min: -2, max: 90 }), (text, a, b) => {
        const { body, caret } = breakInClip(text, a, KEYWORDS, b);
        const from = clampPosition(a, text.length);
        const to = Math.max(from, clampPosition(b, text.length));
        // body = text[0, start) + inserted + text[end, length)
        const inserted = /\n[ ]*$/.exec(body.slice(0, caret))?.[0] ?? "";
        expect(inserted.startsWith("\n")).toBe(true);
        const start = caret - inserted.length;
        const end = text.length - (body.length - caret);
        expect(body.slice(0, start)).toBe(text.slice(0, start));
        expect(body.slice(caret)).toBe(text.slice(end));
        expect(end).toBeGreaterThanOrEqual(start);
        if (end > start) {
          expect(start).toBeGreaterThanOrEqual(from);
          expect(end).toBeLessThanOrEqual(to);
        }
      }),
      { numRuns: 1500 },
    );
  });

  it("handles lines of hundreds of thousands of characters", () => {
    fc.assert(
      fc.property(longText, (text) => {
        const clips = findClips(text, KEYWORDS);
        for (const clip of clips) expect(clip.contentEnd).toBeLessThanOrEqual(text.length);
        expect(findTokens(text)).toHaveLength(tokensLineByLine(text).length);
        expect(breakInClip(text, text.length - 1, KEYWORDS).body.length).toBeGreaterThan(text.length);
        const left = leaveClip(text, 8, KEYWORDS);
        if (left !== null) expect(left.body.startsWith(text)).toBe(true);
        expect(slashTriggerAt(text, text.length)).toBeNull();
      }),
      { numRuns: 12 },
    );
  });
});
