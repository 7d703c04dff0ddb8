/**
 * Calendar dates and the journal index.
 *
 * All arithmetic is on year/month/day integers (proleptic Gregorian calendar, day numbers
 * counted from 1970-01-01), so it never meets time zones, daylight-saving changes or the
 * two-digit-year rule of `new Date(y, m, d)`. Only `todayKey` and `formatDayKey` read a
 * `Date` (in local time), and `parseDayKey` builds one.
 */
import { isBlank } from "./whitespace";
import { TextMap } from "./textMap";

/** A local calendar date: year, month 1 to 12, day of the month 1 to 31. */
export interface CalendarDate {
  readonly year: number;
  readonly month: number;
  readonly day: number;
}

export interface JournalMonth {
  /** year, hyphen, two-digit month ("2025-03") */
  readonly key: string;
  readonly year: number;
  readonly month: number;
  readonly label: string;
  /** the month's days, newest first */
  readonly days: readonly string[];
}

export interface JournalYear {
  readonly year: number;
  /** the months that have days, newest first */
  readonly months: readonly JournalMonth[];
}

/** The `journals` map, or any read-only map or record of day key to text. */
export type JournalsLike = TextMap | ReadonlyMap<string, string> | Readonly<Record<string, string>>;

export const MONTH_NAMES: readonly string[] = Object.freeze([
  "January",
  "February",
  "March",
  "April",
  "May",
  "June",
  "July",
  "August",
  "September",
  "October",
  "November",
  "December",
]);

export const WEEKDAY_NAMES: readonly string[] = Object.freeze([
  "Sunday",
  "Monday",
  "Tuesday",
  "Wednesday",
  "Thursday",
  "Friday",
  "Saturday",
]);

const KEY_SHAPE = /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/;

function floorDiv(a: number, b: number): number {
  return Math.floor(a / b);
}

/** Days since 1970-01-01 of a year, month and day; months and days out of range carry over. */
export function daysFromCivil(year: number, month: number, day: number): number {
  const y0 = year + floorDiv(month - 1, 12);
  const m = month - 1 - floorDiv(month - 1, 12) * 12 + 1; // 1..12
  const y = m <= 2 ? y0 - 1 : y0;
  const era = floorDiv(y, 400);
  const yoe = y - era * 400;
  const mp = (m + 9) % 12; // March = 0
  const doy = floorDiv(153 * mp + 2, 5) + day - 1;
  const doe = yoe * 365 + floorDiv(yoe, 4) - floorDiv(yoe, 100) + doy;
  return era * 146097 + doe - 719468;
}

/** The calendar date of a day number (days since 1970-01-01). */
export function civilFromDays(days: number): CalendarDate {
  const z = days + 719468;
  const era = floorDiv(z, 146097);
  const doe = z - era * 146097;
  const yoe = floorDiv(doe - floorDiv(doe, 1460) + floorDiv(doe, 36524) - floorDiv(doe, 146096), 365);
  const doy = doe - (365 * yoe + floorDiv(yoe, 4) - floorDiv(yoe, 100));
  const mp = floorDiv(5 * doy + 2, 153);
  const day = doy - floorDiv(153 * mp + 2, 5) + 1;
  const month = mp < 10 ? mp + 3 : mp - 9;
  const year = yoe + era * 400 + (month <= 2 ? 1 : 0);
  return { year, month, day };
}

function pad2(n: number): string {
  return n < 10 ? `0${n}` : String(n);
}

/** The key of a year, month and day as given (no carry-over). */
function keyOf(date: CalendarDate): string {
  return `${date.year}-${pad2(date.month)}-${pad2(date.day)}`;
}

/** The three numbers of a key split at its hyphens, or null when they are not whole numbers. */
function partsOf(key: string): CalendarDate | null {
  const parts = String(key).split("-");
  if (parts.length !== 3) return null;
  const [year, month, day] = parts.map((p) => (/^[0-9]+$/.test(p) ? Number(p) : NaN)) as [number, number, number];
  if (!Number.isSafeInteger(year) || !Number.isSafeInteger(month) || !Number.isSafeInteger(day)) return null;
  return { year, month, day };
}

/** The day number of a key, with calendar carry-over of months and days; null when unreadable. */
function dayNumberOf(key: string): number | null {
  const parts = partsOf(key);
  return parts === null ? null : daysFromCivil(parts.year, parts.month, parts.day);
}

/** The key of a local calendar date: `formatDayKey(new Date(...))` uses its local year, month and day. */
export function formatDayKey(date: Date | CalendarDate): string {
  if (date instanceof Date) return keyOf({ year: date.getFullYear(), month: date.getMonth() + 1, day: date.getDate() });
  return keyOf(date);
}

/** Today's key in local time (`now` is for tests; it defaults to the current time). */
export function todayKey(now: Date = new Date()): string {
  return formatDayKey(now);
}

/**
 * The local calendar date a key names, as a `Date` at the start of that local day (with
 * carry-over of out-of-range months and days). Years 0 to 99 are taken literally. An
 * unreadable key gives an invalid `Date`.
 */
export function parseDayKey(key: string): Date {
  const days = dayNumberOf(key);
  if (days === null) return new Date(NaN);
  const { year, month, day } = civilFromDays(days);
  const date = new Date(2000, 0, 1, 0, 0, 0, 0);
  date.setFullYear(year, month - 1, day);
  date.setHours(0, 0, 0, 0);
  return date;
}

/** The key `amount` calendar days later (earlier when negative). An unreadable key is returned as it is. */
export function addDays(key: string, amount: number): string {
  const days = dayNumberOf(key);
  if (days === null || !Number.isFinite(amount)) return key;
  return keyOf(civilFromDays(days + Math.trunc(amount)));
}

const MONTH_LENGTHS = [31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];

/** The number the `count` ASCII digits from `at` write. */
function digitsAt(text: string, at: number, count: number): number {
  let n = 0;
  for (let i = at; i < at + count; i++) n = n * 10 + text.charCodeAt(i) - 48;
  return n;
}

/**
 * Four digits, hyphen, two digits, hyphen, two digits, naming a real date in the years 1000 to 9999.
 * Read digit by digit: start-up asks it of every day of the journal, twice.
 */
export function isValidDayKey(key: string): boolean {
  if (typeof key !== "string" || !KEY_SHAPE.test(key)) return false;
  const year = digitsAt(key, 0, 4);
  const month = digitsAt(key, 5, 2);
  const day = digitsAt(key, 8, 2);
  if (year < 1000 || month < 1 || month > 12 || day < 1) return false;
  const leap = month === 2 && year % 4 === 0 && (year % 100 !== 0 || year % 400 === 0);
  return day <= (MONTH_LENGTHS[month - 1] as number) + (leap ? 1 : 0);
}

/** True when the key sorts after today's key. */
export function isFutureDay(key: string, today: string = todayKey()): boolean {
  return key > today;
}

function dateOf(key: string): (CalendarDate & { weekday: number }) | null {
  const days = dayNumberOf(key);
  if (days === null) return null;
  const date = civilFromDays(days);
  return { ...date, weekday: (((days + 4) % 7) + 7) % 7 }; // 1970-01-01 was a Thursday
}

/** "Tuesday, March 4" for 2025-03-04; the empty string for an unreadable key. */
export function dayLabel(key: string): string {
  const date = dateOf(key);
  if (date === null) return "";
  return `${WEEKDAY_NAMES[date.weekday]}, ${monthName(date.month)} ${date.day}`;
}

/** "March 4, 2025" for 2025-03-04; the empty string for an unreadable key. */
export function fullDateLabel(key: string): string {
  const date = dateOf(key);
  if (date === null) return "";
  return `${monthName(date.month)} ${date.day}, ${date.year}`;
}

/** The month's English name for 1 to 12; the empty string for any other number. */
export function monthName(month: number): string {
  return Number.isInteger(month) ? (MONTH_NAMES[month - 1] ?? "") : "";
}

function journalEntries(journals: JournalsLike): Array<readonly [string, string]> {
  const map = journals as { entryList?: unknown };
  if (typeof map.entryList === "function") return (journals as TextMap).entryList();
  if (journals instanceof Map) return [...(journals as ReadonlyMap<string, string>)];
  const record = journals as Readonly<Record<string, unknown>>;
  const out: Array<readonly [string, string]> = [];
  for (const key of Object.keys(record)) {
    const text = Object.getOwnPropertyDescriptor(record, key)?.value;
    if (typeof text === "string") out.push([key, text]);
  }
  return out;
}

/** The keys of the days whose text is not blank, in the journal's order, whatever the keys are. */
export function nonBlankDayKeys(journals: JournalsLike): string[] {
  if (journals instanceof TextMap) return [...journals.nonBlankKeys()];
  const keys: string[] = [];
  for (const [key, text] of journalEntries(journals)) if (!isBlank(text)) keys.push(key);
  return keys;
}

/** The valid day keys of the list that are not future, newest first. */
export function pastDaysNewestFirst(keys: Iterable<string>, today: string): string[] {
  const days: string[] = [];
  for (const key of keys) if (isValidDayKey(key) && !isFutureDay(key, today)) days.push(key);
  return days.sort().reverse();
}

/** Valid, not future, not blank days, newest first. */
export function writtenDays(journals: JournalsLike, today: string): string[] {
  return pastDaysNewestFirst(nonBlankDayKeys(journals), today);
}

/** The first `count` written days, preceded by today when today is not among them. */
export function recentDays(journals: JournalsLike, today: string, count = 5): string[] {
  return recentOfWrittenDays(writtenDays(journals, today), today, count);
}

/** `recentDays` from the journal's written days as `writtenDays` lists them. */
export function recentOfWrittenDays(written: readonly string[], today: string, count = 5): string[] {
  const first = written.slice(0, Math.max(0, count));
  return written.includes(today) ? first : [today, ...first];
}

/** Written days and today, by year and month, everything newest first. */
export function journalTree(journals: JournalsLike, today: string): JournalYear[] {
  return treeOfWrittenDays(writtenDays(journals, today), today);
}

/** `journalTree` from the journal's written days as `writtenDays` lists them. */
export function treeOfWrittenDays(written: readonly string[], today: string): JournalYear[] {
  const days = written.slice();
  if (isValidDayKey(today) && !isFutureDay(today, today) && !days.includes(today)) {
    days.push(today);
    days.sort().reverse();
  }
  const years: Array<{ year: number; months: Array<{ key: string; year: number; month: number; label: string; days: string[] }> }> = [];
  for (const day of days) {
    const year = Number(day.slice(0, 4));
    const month = Number(day.slice(5, 7));
    let y = years[years.length - 1];
    if (y === undefined || y.year !== year) {
      y = { year, months: [] };
      years.push(y);
    }
    let m = y.months[y.months.length - 1];
    if (m === undefined || m.month !== month) {
      m = { key: `${day.slice(0, 4)}-${pad2(month)}`, year, month, label: monthName(month), days: [] };
      y.months.push(m);
    }
    m.days.push(day);
  }
  return years;
}
