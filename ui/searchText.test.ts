import { describe, expect, it } from "vitest";
import type { SearchUnit } from "../model/index";
import { hitCountText, resultCountText, resultLabel } from "./searchText";

describe("resultCountText", () => {
  it.each([
    [12, 3, "12 days, 3 notebook entries"],
    [1, 1, "1 day, 1 notebook entry"],
    [4, 0, "4 days"],
    [0, 2, "2 notebook entries"],
    [0, 0, "No matches"],
  ])("%i days and %i entries: %s", (days, entries, text) => {
    expect(resultCountText(days, entries)).toBe(text);
  });

  it.each([
    [1, "1 hit"],
    [7, "7 hits"],
  ])("%i: %s", (n, text) => {
    expect(hitCountText(n)).toBe(text);
  });
});

describe("resultLabel", () => {
  const entry = (day: string | null): SearchUnit => ({ kind: "entry", slug: "idea", day, text: "", start: 0, bodyStart: 0, end: 0, folded: "" });
  it.each<[SearchUnit, string]>([
    [{ kind: "day", day: "2025-03-04", text: "", folded: "" }, "March 4, 2025"],
    [entry("2025-03-04"), "idea · March 4, 2025"],
    [entry("2025-02-30"), "idea · 2025-02-30"],
    [entry(null), "idea"],
  ])("%j", (unit, label) => {
    expect(resultLabel(unit)).toBe(label);
  });
});
