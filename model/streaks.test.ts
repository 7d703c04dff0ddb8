import { describe, expect, it } from "vitest";
import { todayKey } from "./dates";
import { currentStreak, longestStreak } from "./streaks";

describe("streaks", () => {
  it.each([
    ["nothing written", [], "2025-03-04", 0, 0],
    ["today alone", ["2025-03-04"], "2025-03-04", 1, 1],
    ["today not yet written: the run to yesterday still counts", ["2025-03-03", "2025-03-02"], "2025-03-04", 2, 2],
    ["a gap of one day ends the run", ["2025-03-04", "2025-03-02", "2025-03-01", "2025-02-28"], "2025-03-04", 1, 3],
    ["last written two days ago: no current run", ["2025-03-02", "2025-03-01"], "2025-03-04", 0, 2],
    ["across 29 February", ["2024-03-01", "2024-02-29", "2024-02-28"], "2024-03-01", 3, 3],
    ["28 February to 1 March outside a leap year", ["2025-03-01", "2025-02-28"], "2025-03-01", 2, 2],
    ["across the year's end", ["2025-01-01", "2024-12-31"], "2025-01-01", 2, 2],
    ["across a daylight-saving change", ["2025-03-31", "2025-03-30", "2025-03-29"], "2025-03-31", 3, 3],
    ["the longest run is an older one, in any order", ["2025-01-02", "2025-03-04", "2025-01-01", "2025-01-03"], "2025-03-04", 1, 3],
  ])("%s", (_, written, today, current, longest) => {
    expect([currentStreak(written, today), longestStreak(written)]).toEqual([current, longest]);
  });

  it("runs on the local calendar date of the clock, whatever the zone", () => {
    const zone = Intl.DateTimeFormat().resolvedOptions().timeZone;
    const localDate = new Intl.DateTimeFormat("en-CA", { timeZone: zone, year: "numeric", month: "2-digit", day: "2-digit" });
    // Instants either side of midnight somewhere: 2025-03-05 at 04:30 UTC is still the 4th in the Americas.
    for (const hour of [0, 4, 10, 14, 20, 23]) {
      const instant = new Date(Date.UTC(2025, 2, 5, hour, 30));
      const today = todayKey(instant);
      expect(today).toBe(localDate.format(instant));
      expect(currentStreak(["2025-03-05"], today)).toBe(today === "2025-03-04" ? 0 : 1); // yesterday still counts
    }
  });
});
