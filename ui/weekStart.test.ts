import { describe, expect, it } from "vitest";
import { localeFirstWeekday } from "./weekStart";

describe("localeFirstWeekday", () => {
  it.each([
    ["en-US", 0],
    ["en-GB", 1],
    ["de-DE", 1],
    ["ar-EG", 6],
    ["not a language tag", 1],
  ])("%s starts its weeks on %i", (language, weekday) => {
    expect(localeFirstWeekday(language)).toBe(weekday);
  });
});
