/**
 * "On this day": the written days of earlier years that fall on today's month and day. The
 * match is on the month and day as written, so 29 February finds only other 29 Februaries
 * and no other day finds them.
 */
import { isWhiteSpaceCode, trim } from "./whitespace";

export interface OnThisDayLine {
  readonly day: string;
  readonly yearsAgo: number;
  readonly firstWords: string;
}

/** The days of `written` (valid day keys) in earlier years with today's month and day, newest first. */
export function onThisDayKeys(written: readonly string[], today: string): string[] {
  const monthDay = today.slice(4);
  return written.filter((day) => day.slice(4) === monthDay && day < today).sort().reverse();
}

/** "1 year ago", "3 years ago". */
export function yearsAgoLabel(years: number): string {
  return years === 1 ? "1 year ago" : `${years} years ago`;
}

/** The first `count` words of the text (white-space runs read as one space), with "…" when more follow. */
export function firstWords(text: string, count = 8, maxLength = 64): string {
  const words: string[] = [];
  let i = 0;
  let more = false;
  while (i < text.length) {
    while (i < text.length && isWhiteSpaceCode(text.charCodeAt(i))) i++;
    if (i >= text.length) break;
    if (words.length === count) {
      more = true;
      break;
    }
    let j = i;
    while (j < text.length && !isWhiteSpaceCode(text.charCodeAt(j))) j++;
    words.push(text.slice(i, j));
    i = j;
  }
  let line = words.join(" ");
  if (line.length > maxLength) {
    line = trim([...line].slice(0, maxLength).join(""));
    more = true;
  }
  return more ? `${line}…` : line;
}

/** The section's lines for the days `onThisDayKeys` gave; `textOf` gives a day's text. */
export function onThisDayLines(days: readonly string[], today: string, textOf: (day: string) => string): OnThisDayLine[] {
  const year = Number(today.slice(0, 4));
  return days.map((day) => ({ day, yearsAgo: year - Number(day.slice(0, 4)), firstWords: firstWords(textOf(day)) }));
}
