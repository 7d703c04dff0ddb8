import { describe, expect, it } from "vitest";
import fc from "fast-check";
import {
  addDays,
  civilFromDays,
  dayLabel,
  daysFromCivil,
  formatDayKey,
  fullDateLabel,
  isFutureDay,
  isValidDayKey,
  journalTree,
  monthName,
  parseDayKey,
  recentDays,
  todayKey,
  writtenDays,
} from "./dates";
import { dayKeys, normalizeJournalState } from "./journalState";

const ZONE = Intl.DateTimeFormat().resolvedOptions().timeZone;

/** Zones whose daylight-saving change happens at local midnight: a day whose 00:00 does not exist. */
const MIDNIGHT_GAPS: Record<string, [number, number, number]> = {
  "America/Santiago": [2022, 9, 11],
  "Asia/Tehran": [2021, 3, 22],
  "Asia/Beirut": [2023, 3, 26],
  "America/Sao_Paulo": [2018, 11, 4],
};
/** Days that do not exist at all in a zone (Samoa skipped 30 December 2011). */
const SKIPPED_DAYS: Record<string, string[]> = { "Pacific/Apia": ["2011-12-30"] };

/** The key of a day number by the UTC functions of Date, an independent reference. */
function utcKey(days: number): string {
  const d = new Date(days * 86_400_000);
  return `${d.getUTCFullYear()}-${String(d.getUTCMonth() + 1).padStart(2, "0")}-${String(d.getUTCDate()).padStart(2, "0")}`;
}
const MIN_DAY = daysFromCivil(1000, 1, 1);
const MAX_DAY = daysFromCivil(9999, 12, 31);

describe(`local dates in the zone in use (${ZONE})`, () => {
  it("Date's local time is that of the zone TZ names", () => {
    if (process.env.TZ) expect(ZONE).toBe(process.env.TZ);
    const hour = new Intl.DateTimeFormat("en-US", { timeZone: ZONE, hour: "numeric", hourCycle: "h23" });
    for (let month = 0; month < 12; month++) {
      const instant = Date.UTC(2023, month, 15, 12);
      expect(new Date(instant).getHours()).toBe(Number(hour.format(instant)));
    }
  });

  it("every day 1900..2100: parseDayKey starts the local day, formatDayKey and todayKey read it back, addDays steps by one", () => {
    const wrong: string[] = [];
    const unrepresentable: string[] = [];
    const midnightGaps: string[] = [];
    for (let day = daysFromCivil(1900, 1, 1); day <= daysFromCivil(2100, 12, 31); day++) {
      const key = utcKey(day);
      const start = parseDayKey(key);
      if (formatDayKey(start) !== key) {
        unrepresentable.push(key);
        continue;
      }
      if (start.getHours() !== 0) midnightGaps.push(key);
      if (todayKey(new Date(start.getTime() - 1)) >= key) wrong.push(`${key}: not the start of the day`);
      if (todayKey(new Date(start.getTime() + 60_000)) !== key) wrong.push(`${key}: todayKey`);
      if (addDays(key, 1) !== utcKey(day + 1) || addDays(key, -1) !== utcKey(day - 1)) wrong.push(`${key}: addDays`);
    }
    expect(wrong).toEqual([]);
    // Only a day the zone skipped entirely has no local start (Samoa, 30 December 2011).
    expect(unrepresentable).toEqual(SKIPPED_DAYS[ZONE] ?? []);
    const known = MIDNIGHT_GAPS[ZONE];
    if (known !== undefined) {
      expect(new Date(known[0], known[1] - 1, known[2]).getHours()).toBe(1);
      expect(midnightGaps).toContain(`${known[0]}-${String(known[1]).padStart(2, "0")}-${String(known[2]).padStart(2, "0")}`);
    }
  });

  it("takes the years 0 to 99 literally (no 1900 offset)", () => {
    expect(parseDayKey("0050-03-04").getFullYear()).toBe(50);
    expect(formatDayKey(parseDayKey("0050-03-04"))).toBe("50-03-04");
    expect(formatDayKey({ year: 999, month: 12, day: 31 })).toBe("999-12-31");
  });
  it("todayKey is the local date of the moment", () => {
    expect(todayKey(new Date(2025, 2, 4, 23, 59, 59))).toBe("2025-03-04");
    expect(todayKey(new Date(2025, 2, 5, 0, 0, 1))).toBe("2025-03-05");
    expect(isValidDayKey(todayKey())).toBe(true);
  });
  it("parseDayKey of an unreadable key is an invalid Date", () => {
    expect(Number.isNaN(parseDayKey("x").getTime())).toBe(true);
  });
});

describe("isValidDayKey", () => {
  it.each<[string, boolean]>([
    ["2024-02-29", true],
    ["2025-02-29", false],
    ["2000-02-29", true],
    ["1900-02-29", false],
    ["2025-04-31", false],
    ["2025-13-01", false],
    ["2025-00-10", false],
    ["2025-01-00", false],
    ["0999-12-31", false],
    ["1000-01-01", true],
    ["9999-12-31", true],
    ["2025-3-04", false],
    ["2025-03-04 ", false],
    [" 2025-03-04", false],
    ["２０２５-03-04", false],
    ["2025-03-04\n", false],
    ["2025/03/04", false],
    ["+025-03-04", false],
    ["notes", false],
    ["", false],
  ])("%j → %s", (key, valid) => {
    expect(isValidDayKey(key)).toBe(valid);
  });
  it("agrees with the UTC calendar of Date over the whole range", () => {
    fc.assert(
      fc.property(fc.integer({ min: MIN_DAY - 400, max: MAX_DAY + 400 }), (day) => {
        const key = utcKey(day);
        const inRange = day >= MIN_DAY && day <= MAX_DAY;
        expect(isValidDayKey(key.padStart(10, "0"))).toBe(inRange);
      }),
      { numRuns: 3000 },
    );
  });
  it("takes a key of the right shape exactly when its numbers name a date without carrying over", () => {
    const two = (n: number) => String(n).padStart(2, "0");
    const wrong: string[] = [];
    for (const year of [999, 1000, 1600, 1900, 2000, 2023, 2024, 2100, 9999]) {
      for (let month = 0; month <= 99; month++) {
        for (let day = 0; day <= 99; day++) {
          const key = `${String(year).padStart(4, "0")}-${two(month)}-${two(day)}`;
          const named = civilFromDays(daysFromCivil(year, month, day));
          const real = year >= 1000 && named.month === month && named.day === day;
          if (isValidDayKey(key) !== real) wrong.push(key);
        }
      }
    }
    expect(wrong).toEqual([]);
  });
});

describe("addDays", () => {
  it.each<[string, number, string]>([
    ["2025-03-01", -1, "2025-02-28"],
    ["2024-03-01", -1, "2024-02-29"],
    ["2024-12-31", 1, "2025-01-01"],
    ["2025-02-28", 1, "2025-03-01"],
    ["2024-02-28", 1, "2024-02-29"],
    ["2025-03-04", 0, "2025-03-04"],
    ["2025-03-04", 365, "2026-03-04"],
    ["2000-01-01", -1, "1999-12-31"],
    ["1000-01-01", -1, "999-12-31"],
    ["9999-12-31", 1, "10000-01-01"],
    ["2025-02-30", 1, "2025-03-03"], // carry-over of an out-of-range day
    ["2025-13-01", 0, "2026-01-01"],
    ["notes", 1, "notes"],
  ])("addDays(%j, %i) is %j", (key, amount, expected) => {
    expect(addDays(key, amount)).toBe(expected);
  });
  it("agrees with the UTC calendar of Date for any key and amount", () => {
    fc.assert(
      fc.property(fc.integer({ min: MIN_DAY, max: MAX_DAY }), fc.integer({ min: -40000, max: 40000 }), (day, amount) => {
        const target = day + amount;
        fc.pre(target >= MIN_DAY && target <= MAX_DAY);
        expect(addDays(utcKey(day), amount)).toBe(utcKey(target));
      }),
      { numRuns: 3000 },
    );
  });
  it("civilFromDays inverts daysFromCivil", () => {
    fc.assert(
      fc.property(fc.integer({ min: -1_000_000, max: 3_000_000 }), (day) => {
        const { year, month, day: d } = civilFromDays(day);
        expect(daysFromCivil(year, month, d)).toBe(day);
      }),
    );
  });
});

describe("labels", () => {
  it.each<[string, string, string]>([
    ["2025-03-04", "Tuesday, March 4", "March 4, 2025"],
    ["2025-01-01", "Wednesday, January 1", "January 1, 2025"],
    ["2024-02-29", "Thursday, February 29", "February 29, 2024"],
    ["1970-01-01", "Thursday, January 1", "January 1, 1970"],
    ["1000-01-01", "Wednesday, January 1", "January 1, 1000"],
    ["9999-12-31", "Friday, December 31", "December 31, 9999"],
  ])("%s", (key, label, full) => {
    expect(dayLabel(key)).toBe(label);
    expect(fullDateLabel(key)).toBe(full);
  });
  it("weekdays agree with the UTC calendar of Date", () => {
    const names = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"];
    fc.assert(
      fc.property(fc.integer({ min: MIN_DAY, max: MAX_DAY }), (day) => {
        expect(dayLabel(utcKey(day)).split(",")[0]).toBe(names[new Date(day * 86_400_000).getUTCDay()]);
      }),
      { numRuns: 2000 },
    );
  });
  it.each<[number, string]>([
    [1, "January"],
    [12, "December"],
    [0, ""],
    [13, ""],
    [1.5, ""],
    [-1, ""],
  ])("monthName(%d) is %j", (month, name) => {
    expect(monthName(month)).toBe(name);
  });
  it("isFutureDay compares keys as strings", () => {
    expect(isFutureDay("2025-03-05", "2025-03-04")).toBe(true);
    expect(isFutureDay("2025-03-04", "2025-03-04")).toBe(false);
    expect(isFutureDay("1999-01-01")).toBe(false);
    expect(isFutureDay("9999-12-31")).toBe(true);
  });
});

describe("journal index", () => {
  const TODAY = "2025-03-04";
  const journals = {
    "2025-03-05": "future",
    "2025-03-03": "a",
    "2025-03-02": " \n\t",
    "2025-02-28": "b",
    "2025-01-10": "c",
    "2024-12-31": "d",
    "2024-12-01": "e",
    "2024-11-11": "f",
    notes: "g",
  };
  const state = normalizeJournalState({ version: 2, journals });

  it("writtenDays: valid, not future, not blank, newest first (TextMap or record)", () => {
    const expected = ["2025-03-03", "2025-02-28", "2025-01-10", "2024-12-31", "2024-12-01", "2024-11-11"];
    expect(writtenDays(state.journals, TODAY)).toEqual(expected);
    expect(writtenDays(journals, TODAY)).toEqual(expected);
    expect(dayKeys(state)).toHaveLength(9);
  });
  it("recentDays puts an unwritten today first (six entries)", () => {
    expect(recentDays(state.journals, TODAY)).toEqual(["2025-03-04", "2025-03-03", "2025-02-28", "2025-01-10", "2024-12-31", "2024-12-01"]);
  });
  it("recentDays with today written has five entries", () => {
    const written = normalizeJournalState({ version: 2, journals: { ...journals, [TODAY]: "today" } });
    expect(recentDays(written.journals, TODAY)).toEqual(["2025-03-04", "2025-03-03", "2025-02-28", "2025-01-10", "2024-12-31"]);
    expect(recentDays(written.journals, TODAY, 2)).toEqual(["2025-03-04", "2025-03-03"]);
  });
  it("journalTree groups by year and month, newest first", () => {
    expect(journalTree(state.journals, TODAY)).toEqual([
      {
        year: 2025,
        months: [
          { key: "2025-03", year: 2025, month: 3, label: "March", days: ["2025-03-04", "2025-03-03"] },
          { key: "2025-02", year: 2025, month: 2, label: "February", days: ["2025-02-28"] },
          { key: "2025-01", year: 2025, month: 1, label: "January", days: ["2025-01-10"] },
        ],
      },
      {
        year: 2024,
        months: [
          { key: "2024-12", year: 2024, month: 12, label: "December", days: ["2024-12-31", "2024-12-01"] },
          { key: "2024-11", year: 2024, month: 11, label: "November", days: ["2024-11-11"] },
        ],
      },
    ]);
  });
  it("an empty journal gives one year with one month holding only today", () => {
    expect(journalTree(normalizeJournalState(null).journals, TODAY)).toEqual([
      { year: 2025, months: [{ key: "2025-03", year: 2025, month: 3, label: "March", days: ["2025-03-04"] }] },
    ]);
  });
  it("an invalid today is not added to the tree", () => {
    expect(journalTree({}, "notes")).toEqual([]);
  });
});
