import { describe, expect, it } from "vitest";
import { addMonths, monthWeeks, movedDay, shadeStep } from "./monthGrid";

describe("monthWeeks", () => {
  it.each([
    // March 2025 begins on a Saturday and has 31 days.
    ["weeks from Sunday", 2025, 3, 0, 6, [null, null, null, null, null, null, "2025-03-01"]],
    ["weeks from Monday", 2025, 3, 1, 6, [null, null, null, null, null, "2025-03-01", "2025-03-02"]],
    // February 2026 begins on a Sunday: four whole weeks from Sunday.
    ["a month of exactly four weeks", 2026, 2, 0, 4, ["2026-02-01", "2026-02-02", "2026-02-03", "2026-02-04", "2026-02-05", "2026-02-06", "2026-02-07"]],
  ])("%s", (_, year, month, first, weeks, firstWeek) => {
    const grid = monthWeeks(year, month, first);
    expect(grid.length).toBe(weeks);
    expect(grid[0]).toEqual(firstWeek);
    expect(grid.flat().filter((d) => d !== null).length).toBe(new Date(year, month, 0).getDate());
  });
});

describe("shadeStep", () => {
  it.each([
    [0, 0],
    [1, 1],
    [99, 1],
    [100, 2],
    [249, 2],
    [250, 3],
    [499, 3],
    [500, 4],
    [40_000, 4],
  ])("%i words: step %i", (words, step) => {
    expect(shadeStep(words)).toBe(step);
  });
});

describe("movedDay", () => {
  it.each([
    ["ArrowLeft", "2025-03-01", 1, "2025-02-28"],
    ["ArrowRight", "2024-02-28", 1, "2024-02-29"],
    ["ArrowUp", "2025-03-04", 1, "2025-02-25"],
    ["ArrowDown", "2025-12-30", 1, "2026-01-06"],
    ["PageUp", "2025-03-31", 1, "2025-02-28"],
    ["PageDown", "2024-01-31", 1, "2024-02-29"],
    ["PageUp", "2025-01-15", 1, "2024-12-15"],
    // 2025-03-05 is a Wednesday.
    ["Home", "2025-03-05", 1, "2025-03-03"],
    ["End", "2025-03-05", 1, "2025-03-09"],
    ["Home", "2025-03-05", 0, "2025-03-02"],
    ["End", "2025-03-05", 0, "2025-03-08"],
    ["Home", "2025-03-03", 1, "2025-03-03"],
  ])("%s from %s (weeks from %i) is %s", (key, from, first, to) => {
    expect(movedDay(from, key, first)).toBe(to);
  });

  it("ignores other keys, and months carry over the year", () => {
    expect(movedDay("2025-03-05", "a", 1)).toBeNull();
    expect(addMonths("2025-12-31", 2)).toBe("2026-02-28");
  });
});
