/**
 * Runs of consecutive written days. Days are calendar dates, never 24-hour spans: a run crosses a
 * daylight-saving change or 29 February as any other night, wherever the clock is.
 */
import { addDays, daysFromCivil } from "./dates";

function dayNumber(key: string): number {
  return daysFromCivil(Number(key.slice(0, 4)), Number(key.slice(5, 7)), Number(key.slice(8, 10)));
}

/**
 * The run of written days that ends today, or yesterday while today is not yet written (the run
 * is still alive until today ends); 0 when neither is written. `written` holds valid day keys.
 */
export function currentStreak(written: readonly string[], today: string): number {
  const days = new Set(written);
  let day = days.has(today) ? today : addDays(today, -1);
  let run = 0;
  while (days.has(day)) {
    run++;
    day = addDays(day, -1);
  }
  return run;
}

/** The longest run of consecutive written days, in any order of `written` (valid day keys). */
export function longestStreak(written: readonly string[]): number {
  const numbers = [...new Set(written)].map(dayNumber).sort((a, b) => a - b);
  let longest = 0;
  let run = 0;
  for (let i = 0; i < numbers.length; i++) {
    run = i > 0 && numbers[i] === (numbers[i - 1] as number) + 1 ? run + 1 : 1;
    if (run > longest) longest = run;
  }
  return longest;
}
