/** Notebook search and log-date hiding: pure text functions behind the notebook view. */
import { isBlank, trim } from "../model/index";

/** A log entry's date prefix: day key, space, em dash, space. */
const PREFIX = String.raw`\d{4}-\d{2}-\d{2} \u2014 `;
const LINE_START_PREFIX = new RegExp(`(^|\\n)${PREFIX.replaceAll(String.raw`\d`, "[0-9]")}`, "g");
const ANY_PREFIX = new RegExp(PREFIX.replaceAll(String.raw`\d`, "[0-9]"));

/** Shown when a notebook has no entry to measure a tab against. */
export const PLACEHOLDER_PREFIX = "0000-00-00 \u2014 ";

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

export function searchState(text: string, query: string): SearchState {
  if (isBlank(query)) return "all";
  return findSearchHits(text, query).length > 0 ? "hits" : "empty";
}

/** Where a position of the full text falls in the text without its log dates. */
export function positionWithoutLogDates(text: string, position: number): number {
  return stripLogDates(text.slice(0, position)).length;
}
