import { describe, expect, it } from "vitest";
import { firstWords, onThisDayKeys, onThisDayLines, yearsAgoLabel } from "./onThisDay";

// As `writtenDays` lists them: valid, not future, newest first.
const WRITTEN = ["2028-02-29", "2028-02-28", "2025-03-01", "2025-02-28", "2024-03-01", "2024-02-29", "2024-02-28", "2021-02-28", "2020-02-29", "2019-03-01"];

describe("onThisDayKeys", () => {
  it.each<[string, string[]]>([
    ["2028-02-29", ["2024-02-29", "2020-02-29"]],
    ["2029-02-28", ["2028-02-28", "2025-02-28", "2024-02-28", "2021-02-28"]],
    ["2026-03-01", ["2025-03-01", "2024-03-01", "2019-03-01"]],
    ["2025-03-01", ["2024-03-01", "2019-03-01"]],
    ["2025-03-02", []],
    ["2020-02-29", []],
  ])("on %s: %j", (today, days) => {
    expect(onThisDayKeys(WRITTEN, today)).toEqual(days);
  });
});

describe("lines", () => {
  it("counts years back from today and takes the day's first words", () => {
    const texts: Record<string, string> = {
      "2025-03-01": "  Rain.\n\nThe   river rose again",
      "2024-03-01": "one two three four five six seven eight nine",
      "2019-03-01": "x",
    };
    expect(onThisDayLines(onThisDayKeys(WRITTEN, "2026-03-01"), "2026-03-01", (day) => texts[day] ?? "")).toEqual([
      { day: "2025-03-01", yearsAgo: 1, firstWords: "Rain. The river rose again" },
      { day: "2024-03-01", yearsAgo: 2, firstWords: "one two three four five six seven eight…" },
      { day: "2019-03-01", yearsAgo: 7, firstWords: "x" },
    ]);
  });

  it.each([
    [1, "1 year ago"],
    [3, "3 years ago"],
    [10, "10 years ago"],
  ])("%i: %s", (years, label) => {
    expect(yearsAgoLabel(years)).toBe(label);
  });

  it.each([
    ["", ""],
    ["one two three", "one two three"],
    ["a\u3000b\u00a0c", "a b c"],
    ["w".repeat(80), `${"w".repeat(64)}…`],
    ["😀".repeat(70), `${"😀".repeat(64)}…`],
  ])("first words of %j", (text, words) => {
    expect(firstWords(text)).toBe(words);
  });
});
