/**
 * What search keeps between queries: the folded text of every written day and of every
 * notebook log entry, in result order. Folding the ten-year journal takes far longer than a
 * query, so it is kept; it is brought up to date only when a query runs, by folding again just
 * the days and notebooks whose text changed. Typing touches none of it.
 */
import { isValidDayKey } from "./dates";
import { foldText } from "./fold";
import type { JournalState } from "./journalState";
import { holdsAllTerms, longestFirst, splitLogEntries } from "./search";
import type { TextMap } from "./textMap";
import { isBlank } from "./whitespace";

/** A written day as search sees it. */
export interface DayUnit {
  readonly kind: "day";
  readonly day: string;
  readonly text: string;
  readonly folded: string;
}

/** One log entry of a notebook; `text` is the whole notebook, [`bodyStart`, `end`) the entry's own text. */
export interface EntryUnit {
  readonly kind: "entry";
  readonly slug: string;
  readonly day: string | null;
  readonly text: string;
  readonly start: number;
  readonly bodyStart: number;
  readonly end: number;
  readonly folded: string;
}

export type SearchUnit = DayUnit | EntryUnit;

interface NotebookUnits {
  readonly text: string;
  readonly entries: readonly EntryUnit[];
}

export interface SearchIndex {
  readonly journals: TextMap;
  readonly notebooks: TextMap;
  /** valid, non-blank days, newest first */
  readonly days: readonly DayUnit[];
  /** every notebook's entries: newest first, undated ones last, then by slug, then later ones first */
  readonly entries: readonly EntryUnit[];
  readonly dayByKey: ReadonlyMap<string, DayUnit>;
  readonly notebookBySlug: ReadonlyMap<string, NotebookUnits>;
}

const EMPTY: readonly never[] = [];

function newestFirst(a: DayUnit, b: DayUnit): number {
  return a.day < b.day ? 1 : a.day > b.day ? -1 : 0;
}

function entryOrder(a: EntryUnit, b: EntryUnit): number {
  if (a.day !== b.day) {
    if (a.day === null) return 1;
    if (b.day === null) return -1;
    return a.day < b.day ? 1 : -1;
  }
  if (a.slug !== b.slug) return a.slug < b.slug ? -1 : 1;
  return b.start - a.start;
}

/** The days of the journal, each unchanged one taken over, in the previous order when no day came or went. */
function indexDays(journals: TextMap, previous: ReadonlyMap<string, DayUnit>, previousOrder: readonly DayUnit[]) {
  const byKey = new Map<string, DayUnit>();
  let added = 0;
  for (const [day, text] of journals.entryList()) {
    const old = previous.get(day);
    if (old !== undefined && old.text === text) {
      byKey.set(day, old);
    } else if (isValidDayKey(day) && !isBlank(text)) {
      byKey.set(day, { kind: "day", day, text, folded: foldText(text) });
      if (old === undefined) added++;
    }
  }
  const same = added === 0 && byKey.size === previous.size;
  const order = same ? previousOrder.map((unit) => byKey.get(unit.day) as DayUnit) : [...byKey.values()].sort(newestFirst);
  return { byKey, order };
}

function notebookUnits(slug: string, text: string): NotebookUnits {
  const entries = splitLogEntries(text).map(
    ({ day, start, bodyStart, end }): EntryUnit => ({ kind: "entry", slug, day, text, start, bodyStart, end, folded: foldText(text, bodyStart, end) }),
  );
  return { text, entries };
}

function indexNotebooks(notebooks: TextMap, previous: ReadonlyMap<string, NotebookUnits>): Map<string, NotebookUnits> {
  const bySlug = new Map<string, NotebookUnits>();
  for (const [slug, text] of notebooks.entryList()) {
    const old = previous.get(slug);
    bySlug.set(slug, old !== undefined && old.text === text ? old : notebookUnits(slug, text));
  }
  return bySlug;
}

/**
 * The index for the state, sharing with the previous index every day and notebook whose text is
 * unchanged (a map that did not change at all is taken over whole).
 */
export function updateSearchIndex(previous: SearchIndex | null, state: Pick<JournalState, "journals" | "notebooks">): SearchIndex {
  if (previous !== null && previous.journals === state.journals && previous.notebooks === state.notebooks) return previous;
  let { days, dayByKey, entries, notebookBySlug } = previous ?? { days: EMPTY, dayByKey: new Map(), entries: EMPTY, notebookBySlug: new Map() };
  if (previous === null || previous.journals !== state.journals) {
    ({ byKey: dayByKey, order: days } = indexDays(state.journals, dayByKey, days));
  }
  if (previous === null || previous.notebooks !== state.notebooks) {
    notebookBySlug = indexNotebooks(state.notebooks, notebookBySlug);
    entries = [...notebookBySlug.values()].flatMap((notebook) => notebook.entries).sort(entryOrder);
  }
  return { journals: state.journals, notebooks: state.notebooks, days, entries, dayByKey, notebookBySlug };
}

export interface SearchResults {
  /** the days that hold every term, newest first; never a day after today */
  readonly days: readonly DayUnit[];
  /** the notebook entries that hold every term, in the index's order */
  readonly entries: readonly EntryUnit[];
}

export const NO_RESULTS: SearchResults = Object.freeze({ days: EMPTY, entries: EMPTY });

/** The units that hold every one of the (folded) terms; nothing for no terms. */
export function searchIndex(index: SearchIndex, terms: readonly string[], today: string): SearchResults {
  if (terms.length === 0) return NO_RESULTS;
  const ordered = longestFirst(terms);
  const days: DayUnit[] = [];
  for (const unit of index.days) if (unit.day <= today && holdsAllTerms(unit.folded, ordered)) days.push(unit);
  const entries: EntryUnit[] = [];
  for (const unit of index.entries) if (holdsAllTerms(unit.folded, ordered)) entries.push(unit);
  return { days, entries };
}

/**
 * Whether every unit that holds all the `next` terms also holds all the `previous` ones: each
 * earlier term lies within a later one. Typing on at the end of a query does this.
 */
export function narrowsQuery(previous: readonly string[], next: readonly string[]): boolean {
  return previous.length > 0 && previous.every((term) => next.some((later) => later.includes(term)));
}

/** The results that also hold every one of the terms, in their order: a narrowed query searched among the earlier results only. */
export function refineResults(results: SearchResults, terms: readonly string[]): SearchResults {
  const ordered = longestFirst(terms);
  return {
    days: results.days.filter((unit) => holdsAllTerms(unit.folded, ordered)),
    entries: results.entries.filter((unit) => holdsAllTerms(unit.folded, ordered)),
  };
}

/** The range of the unit's own text: the whole day, or the entry after its date. */
export function unitRange(unit: SearchUnit): { from: number; to: number } {
  return unit.kind === "day" ? { from: 0, to: unit.text.length } : { from: unit.bodyStart, to: unit.end };
}
