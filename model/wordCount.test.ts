import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { TextMap } from "./textMap";
import { countWords } from "./wordCount";
import { dayWords, EMPTY_TALLY, isTallied, monthWords, tallyJournal } from "./wordTally";

const KEYWORDS = new Set(["idea", "plan"]);

describe("countWords", () => {
  it.each([
    ["empty day", "", 0],
    ["white space only", " \n\t\u3000\n", 0],
    ["punctuation and symbols are not words", "— … !! ☕ 🙂", 0],
    ["English with contractions and numbers", "It's 3.5 km to Ann's house, isn't it?", 8],
    ["words split by a line end without a space", "one\ntwo", 2],
    ["Japanese without spaces", "今日は良い天気です", 5],
    ["Chinese without spaces", "我今天很高兴", 4],
    ["Thai without spaces", "วันนี้อากาศดี", 4],
    ["Cyrillic and Greek", "Доброе утро καλημέρα", 3],
    ["a registered clip's token is not a word", "/idea a new lamp\n  for the desk", 6],
    ["an indented clip token", "  /plan call Ann", 2],
    ["an unregistered /name is text", "/other thing", 2],
    ["a slash later in the line is text", "either/or", 2],
  ])("%s", (_, text, words) => {
    expect(countWords(text, KEYWORDS)).toBe(words);
  });
});

describe("countWords on lines of Latin script", () => {
  const segmenter = new Intl.Segmenter(undefined, { granularity: "word" });
  const segmented = (text: string) => [...segmenter.segment(text)].filter((piece) => piece.isWordLike).length;

  it("agrees with Unicode word segmentation on any mix of letters, digits and the characters between them", () => {
    const latin = fc.string({ unit: fc.constantFrom(..."aZ09_:.,;'-@# \t!?/()éÀÿĀɏ×÷’–—…“”«»\u00a0·"), maxLength: 40 });
    fc.assert(
      fc.property(latin, (text) => {
        expect(countWords(text, new Set())).toBe(segmented(text));
      }),
      { numRuns: 3000 },
    );
  });
});

describe("tallyJournal", () => {
  const journal = TextMap.fromEntries([
    ["2025-03-01", "one two three"],
    ["2025-03-04", "/idea four five"],
    ["2025-02-28", "six"],
    ["notes", "not a day"],
  ]);

  it("counts every valid day, newest first, and totals them", () => {
    const counted: string[] = [];
    const tally = tallyJournal(EMPTY_TALLY, journal, ["idea"], { count: (text, keys) => (counted.push(text), countWords(text, keys)) });
    expect(counted).toEqual(["/idea four five", "one two three", "six"]);
    expect([dayWords(tally, "2025-03-04"), dayWords(tally, "notes"), tally.total, monthWords(tally, "2025-03")]).toEqual([2, undefined, 6, 5]);
    expect(isTallied(tally, journal)).toBe(true);
  });

  it("recounts only the days a change touched, and leaves out removed days", () => {
    const first = tallyJournal(EMPTY_TALLY, journal, ["idea"]);
    const edited = journal.with("2025-03-01", "one two three four").without("2025-02-28").with("2025-03-05", "seven");
    const counted: string[] = [];
    const next = tallyJournal(first, edited, ["idea"], { count: (text, keys) => (counted.push(text), countWords(text, keys)) });
    expect(counted.sort()).toEqual(["one two three four", "seven"]);
    expect([next.total, dayWords(next, "2025-02-28")]).toEqual([7, undefined]);
    expect(tallyJournal(next, edited, ["idea"])).toBe(next);
  });

  it("a keyword registered later recounts every day", () => {
    const tally = tallyJournal(tallyJournal(EMPTY_TALLY, journal, []), journal, ["idea"]);
    expect(tally.total).toBe(6);
  });

  it("a tally stopped part way resumes where it stopped and ends level with the newest journal", () => {
    let budget = 1;
    const partial = tallyJournal(EMPTY_TALLY, journal, ["idea"], { more: () => budget-- > 0 });
    expect([isTallied(partial, journal), dayWords(partial, "2025-03-04"), dayWords(partial, "2025-03-01")]).toEqual([false, 2, undefined]);
    const edited = journal.with("2025-03-04", "/idea four");
    const done = tallyJournal(partial, edited, ["idea"]);
    expect([isTallied(done, edited), done.total]).toEqual([true, 5]);
  });

  it("after any sequence of edits, equals a tally from nothing", () => {
    const day = fc.constantFrom("2025-03-01", "2025-03-02", "2024-02-29", "2025-12-31", "x");
    const op = fc.tuple(day, fc.option(fc.constantFrom("", "a", "a b", "/idea c d", "今日は"), { nil: undefined }));
    fc.assert(
      fc.property(fc.array(op, { maxLength: 40 }), (ops) => {
        let map = TextMap.EMPTY;
        let tally = EMPTY_TALLY;
        for (const [key, text] of ops) {
          map = text === undefined ? map.without(key) : map.with(key, text);
          tally = tallyJournal(tally, map, ["idea"]);
        }
        const fresh = tallyJournal(EMPTY_TALLY, map, ["idea"]);
        expect(tally.total).toBe(fresh.total);
        for (const key of ["2025-03-01", "2025-03-02", "2024-02-29", "2025-12-31"]) expect(dayWords(tally, key)).toBe(dayWords(fresh, key));
      }),
    );
  });
});
