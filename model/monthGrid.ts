/**
 * The month calendar's layout and its moves: weeks of a month starting on a given weekday, how
 * dark a day's cell is for its words, and where a key press takes the chosen day.
 */
import { addDays, daysFromCivil } from "./dates";

/** 0 for Sunday to 6 for Saturday. */
export function weekdayOf(key: string): number {
  const days = daysFromCivil(Number(key.slice(0, 4)), Number(key.slice(5, 7)), Number(key.slice(8, 10)));
  return (((days + 4) % 7) + 7) % 7; // 1970-01-01 was a Thursday
}

export function daysInMonth(year: number, month: number): number {
  return daysFromCivil(year, month + 1, 1) - daysFromCivil(year, month, 1);
}

function keyOf(year: number, month: number, day: number): string {
  return `${year}-${month < 10 ? "0" : ""}${month}-${day < 10 ? "0" : ""}${day}`;
}

/** The month's weeks, each seven places from `firstWeekday` (0 Sunday); null outside the month. */
export function monthWeeks(year: number, month: number, firstWeekday: number): Array<Array<string | null>> {
  const first = keyOf(year, month, 1);
  const lead = (weekdayOf(first) - firstWeekday + 7) % 7;
  const length = daysInMonth(year, month);
  const weeks: Array<Array<string | null>> = [];
  for (let start = -lead; start < length; start += 7) {
    weeks.push(Array.from({ length: 7 }, (_, i) => (start + i >= 0 && start + i < length ? keyOf(year, month, start + i + 1) : null)));
  }
  return weeks;
}

/** The shade steps above 0, by the fewest words that reach them. */
export const SHADE_THRESHOLDS: readonly number[] = Object.freeze([1, 100, 250, 500]);

/** 0 for an unwritten day, then 1 to 4 as the day grows longer. */
export function shadeStep(words: number): number {
  let step = 0;
  while (step < SHADE_THRESHOLDS.length && words >= (SHADE_THRESHOLDS[step] as number)) step++;
  return step;
}

/** The same day of the month `amount` months on, or the month's last day where it is shorter. */
export function addMonths(key: string, amount: number): string {
  const index = Number(key.slice(0, 4)) * 12 + Number(key.slice(5, 7)) - 1 + amount;
  const year = Math.floor(index / 12);
  const month = index - year * 12 + 1;
  return keyOf(year, month, Math.min(Number(key.slice(8, 10)), daysInMonth(year, month)));
}

/** Where a key takes the chosen day in a grid whose weeks start on `firstWeekday`; null for other keys. */
export function movedDay(key: string, pressed: string, firstWeekday: number): string | null {
  switch (pressed) {
    case "ArrowLeft":
      return addDays(key, -1);
    case "ArrowRight":
      return addDays(key, 1);
    case "ArrowUp":
      return addDays(key, -7);
    case "ArrowDown":
      return addDays(key, 7);
    case "PageUp":
      return addMonths(key, -1);
    case "PageDown":
      return addMonths(key, 1);
    case "Home":
      return addDays(key, -((weekdayOf(key) - firstWeekday + 7) % 7));
    case "End":
      return addDays(key, 6 - ((weekdayOf(key) - firstWeekday + 7) % 7));
    default:
      return null;
  }
}
