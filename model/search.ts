/**
 * Search over the whole journal: the query's terms, a notebook's log entries as units of their
 * own, which units hold every term, and where the hits are in the original text together with a
 * line or two of context around them. Matching compares folded texts (fold.ts); every position
 * given out is a position in the original text.
 */
import { foldText, foldWithMap, originalRange } from "./fold";
import { LOG_PREFIX_LENGTH, LOG_PREFIX_PATTERN } from "./logEntries";
import { isBlank, isWhiteSpaceCode } from "./whitespace";

export interface TextRange {
  readonly start: number;
  readonly end: number;
}

const QUOTES = new Set([0x22, 0x201c, 0x201d]);

function withoutEdgeSpaces(folded: string): string {
  const start = folded.startsWith(" ") ? 1 : 0;
  const end = folded.endsWith(" ") ? folded.length - 1 : folded.length;
  return start < end ? folded.slice(start, end) : "";
}

/**
 * The folded terms of a query, each of which a unit must hold: the words between white space,
 * and the text between double quotes (straight or curly) as one phrase; a quote left open runs
 * to the end. Nothing else has a meaning. Terms that fold to nothing are dropped, and repeats.
 */
export function parseSearchQuery(query: string): string[] {
  const terms: string[] = [];
  const add = (from: number, to: number) => {
    const term = withoutEdgeSpaces(foldText(query, from, to));
    if (term !== "" && !terms.includes(term)) terms.push(term);
  };
  let i = 0;
  while (i < query.length) {
    const code = query.charCodeAt(i);
    if (QUOTES.has(code)) {
      let j = i + 1;
      while (j < query.length && !QUOTES.has(query.charCodeAt(j))) j++;
      add(i + 1, j);
      i = j + 1;
    } else if (isWhiteSpaceCode(code)) {
      i++;
    } else {
      let j = i;
      while (j < query.length && !isWhiteSpaceCode(query.charCodeAt(j)) && !QUOTES.has(query.charCodeAt(j))) j++;
      add(i, j);
      i = j;
    }
  }
  return terms;
}

/** Whether a folded text holds every term (the longest first: it is the likeliest to be missing). */
export function holdsAllTerms(folded: string, termsLongestFirst: readonly string[]): boolean {
  for (const term of termsLongestFirst) if (folded.indexOf(term) < 0) return false;
  return true;
}

export function longestFirst(terms: readonly string[]): string[] {
  return [...terms].sort((a, b) => b.length - a.length);
}

/** One dated log entry of a notebook (or the text before the first, undated). */
export interface LogEntryRange {
  /** the entry's date as its prefix writes it, or null for text before the first entry */
  readonly day: string | null;
  /** where the entry's line begins */
  readonly start: number;
  /** where its text begins, after the date prefix */
  readonly bodyStart: number;
  /** where the next entry begins, or the end of the notebook */
  readonly end: number;
}

const ENTRY_START = new RegExp(`(?:^|\\n)${LOG_PREFIX_PATTERN}`, "g");

/** The notebook cut at each line that opens with a log-entry date; text before the first entry counts when not blank. */
export function splitLogEntries(notebook: string): LogEntryRange[] {
  const entries: LogEntryRange[] = [];
  let previous: { day: string | null; start: number; bodyStart: number } | null = null;
  for (const match of notebook.matchAll(ENTRY_START)) {
    const start = match.index + (match[0].startsWith("\n") ? 1 : 0);
    if (previous !== null) entries.push({ ...previous, end: start });
    else if (start > 0 && !isBlank(notebook.slice(0, start))) entries.push({ day: null, start: 0, bodyStart: 0, end: start });
    previous = { day: match[1] as string, start, bodyStart: start + LOG_PREFIX_LENGTH };
  }
  if (previous !== null) entries.push({ ...previous, end: notebook.length });
  else if (!isBlank(notebook)) entries.push({ day: null, start: 0, bodyStart: 0, end: notebook.length });
  return entries;
}

/**
 * Every occurrence of every term in text[from, to), as ranges of the original text, in order;
 * ranges that overlap are joined into one hit. Occurrences of one term do not overlap.
 */
export function findHits(text: string, from: number, to: number, terms: readonly string[]): TextRange[] {
  const map = foldWithMap(text, from, to);
  const ranges: TextRange[] = [];
  for (const term of terms) {
    for (let at = map.folded.indexOf(term); at >= 0; at = map.folded.indexOf(term, at + term.length)) {
      ranges.push(originalRange(map, at, at + term.length));
    }
  }
  ranges.sort((a, b) => a.start - b.start || b.end - a.end);
  const hits: TextRange[] = [];
  for (const range of ranges) {
    const last = hits[hits.length - 1];
    if (last !== undefined && range.start < last.end) {
      if (range.end > last.end) hits[hits.length - 1] = { start: last.start, end: range.end };
    } else {
      hits.push(range);
    }
  }
  return hits;
}

/** A piece of a context line: plain text, or the part of a hit that falls in the line. */
export interface ContextPiece {
  readonly text: string;
  readonly hit: boolean;
}

export interface ContextLine {
  readonly pieces: readonly ContextPiece[];
  /** the line goes on before the shown part */
  readonly before: boolean;
  /** the line goes on after the shown part */
  readonly after: boolean;
}

/** Where a context window may start: not between the halves of a surrogate pair. */
function unitStart(text: string, at: number): number {
  const code = text.charCodeAt(at);
  return code >= 0xdc00 && code <= 0xdfff && at > 0 ? at + 1 : at;
}

/**
 * The lines of text[from, to) that hold the first hits, at most `count` different ones, each cut
 * to about `width` code units around its first hit, with the hits that fall in it marked.
 */
export function contextLines(text: string, from: number, to: number, hits: readonly TextRange[], count = 2, width = 110): ContextLine[] {
  const lines: ContextLine[] = [];
  let lineEnd = -1;
  for (const first of hits) {
    if (lines.length >= count) break;
    if (first.start < lineEnd) continue;
    const lineStart = Math.max(from, text.lastIndexOf("\n", first.start - 1) + 1);
    const found = text.indexOf("\n", first.start);
    lineEnd = Math.min(to, found < 0 ? to : found);
    let start = lineStart;
    while (start < first.start && isWhiteSpaceCode(text.charCodeAt(start))) start++;
    let end = lineEnd;
    if (end - start > width) {
      start = unitStart(text, Math.max(start, first.start - Math.floor(width / 3)));
      end = Math.min(lineEnd, start + width);
      if (end - start < width) start = unitStart(text, Math.max(lineStart, end - width));
      if (end < lineEnd) end = unitStart(text, end);
      // Cut between words where one is near.
      if (start > lineStart) start = afterSpace(text, start, Math.min(first.start, start + WORD_REACH));
      if (end < lineEnd) end = beforeSpace(text, end, Math.max(first.end, end - WORD_REACH));
    }
    lines.push({ pieces: piecesOf(text, start, end, hits), before: start > lineStart && !isBlank(text.slice(lineStart, start)), after: end < lineEnd });
  }
  return lines;
}

const WORD_REACH = 16;

/** The first position after white space in [from, limit), or `from`. */
function afterSpace(text: string, from: number, limit: number): number {
  for (let i = from; i < limit; i++) if (isWhiteSpaceCode(text.charCodeAt(i))) return i + 1;
  return from;
}

/** The last white space in (limit, from], or `from`. */
function beforeSpace(text: string, from: number, limit: number): number {
  for (let i = from; i > limit; i--) if (isWhiteSpaceCode(text.charCodeAt(i))) return i;
  return from;
}

function piecesOf(text: string, start: number, end: number, hits: readonly TextRange[]): ContextPiece[] {
  const pieces: ContextPiece[] = [];
  let cursor = start;
  for (const hit of hits) {
    if (hit.end <= cursor) continue;
    if (hit.start >= end) break;
    const from = Math.max(hit.start, cursor);
    const to = Math.min(hit.end, end);
    if (from > cursor) pieces.push({ text: text.slice(cursor, from), hit: false });
    pieces.push({ text: text.slice(from, to), hit: true });
    cursor = to;
  }
  if (cursor < end) pieces.push({ text: text.slice(cursor, end), hit: false });
  return pieces;
}
