// The words of the journal search: its counts and the label of each result.
import { fullDateLabel, isValidDayKey, type SearchUnit } from "../model/index";

export const SEARCH_PLACEHOLDER = "Search the journal";
export const SEARCH_HINT = "↑ and ↓ move through the results, Enter opens one. Words may come in any order; quotes keep a phrase together.";
export const SEARCH_EMPTY_QUERY = "Every day and every notebook entry. Words may come in any order; put a phrase in double quotes.";

function plural(n: number, one: string, many: string): string {
  return `${n} ${n === 1 ? one : many}`;
}

/** "12 days, 3 notebook entries", "1 day", "No matches". */
export function resultCountText(days: number, entries: number): string {
  const parts: string[] = [];
  if (days > 0) parts.push(plural(days, "day", "days"));
  if (entries > 0) parts.push(plural(entries, "notebook entry", "notebook entries"));
  return parts.length === 0 ? "No matches" : parts.join(", ");
}

export function hitCountText(hits: number): string {
  return plural(hits, "hit", "hits");
}

function dateText(day: string): string {
  return isValidDayKey(day) ? fullDateLabel(day) : day;
}

/** A day's full date; a notebook entry's notebook and date (the notebook alone for its undated text). */
export function resultLabel(unit: SearchUnit): string {
  if (unit.kind === "day") return dateText(unit.day);
  return unit.day === null ? unit.slug : `${unit.slug} · ${dateText(unit.day)}`;
}
