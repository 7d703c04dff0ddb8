/** Notebook search and log-date hiding: pure text functions behind the notebook view. */
import { isBlank, LOG_PREFIX_PATTERN, logEntryPrefix, trim } from "../model/index";

const LINE_START_PREFIX = new RegExp(`(^|\\n)${LOG_PREFIX_PATTERN}`, "g");
const ANY_PREFIX = new RegExp(LOG_PREFIX_PATTERN);

/** Shown when a notebook has no entry to measure a tab against. */
export const PLACEHOLDER_PREFIX = logEntryPrefix("0000-00-00");

export interface SearchHit {
  readonly start: number;
  readonly end: number;
}

export type SearchState = "all" | "hits" | "empty";

/** The text without the date prefixes that open lines; the line breaks stay. */
export function stripLogDates(text: string): string {
  return text.replace(LINE_START_PREFIX, "$1");
}

/** The first stretch of the text shaped like a date prefix, anywhere, or none. */
export function firstLogPrefix(text: string): string | null {
  return ANY_PREFIX.exec(text)?.[0] ?? null;
}

/** Literal, case-insensitive, non-overlapping matches of the trimmed query, in order. */
export function findSearchHits(text: string, query: string): SearchHit[] {
  const needle = trim(query);
  if (needle === "") return [];
  const pattern = new RegExp(needle.replace(/[.*+?^${}()|[\]\\]/g, "\\$&"), "giu");
  const hits: SearchHit[] = [];
  for (const match of text.matchAll(pattern)) hits.push({ start: match.index, end: match.index + match[0].length });
  return hits;
}

/** What the view shows for a query and the hits it found. */
export function searchState(query: string, hits: readonly SearchHit[]): SearchState {
  if (isBlank(query)) return "all";
  return hits.length > 0 ? "hits" : "empty";
}

/** Where a position of the full text falls in the text without its log dates. */
export function positionWithoutLogDates(text: string, position: number): number {
  return stripLogDates(text.slice(0, position)).length;
}
