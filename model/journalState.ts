/**
 * The journal state record: its empty value, reading from JSON (with the upgrade of the
 * version-1 record) and the four elementary edits; plus read helpers so that no other module
 * depends on how the maps are held.
 *
 * Representation. A state is a frozen record whose fields are, in this order, `version`,
 * `journals`, `keywords`, `notebooks`, `filed`. The two maps are `TextMap`s (persistent,
 * immutable, any key is plain data; see textMap.ts), the keywords a `KeywordList` and the
 * filed records a `FiledList`, each owning what is derived from it. Nothing in a state can
 * change after it is returned, so states share whatever an operation did not touch, and
 * `JSON.stringify(state)` is exactly
 * `{"version":2,"journals":{...},"keywords":[...],"notebooks":{...},"filed":[...]}`.
 */
import { FiledList } from "./filedList";
import { KeywordList } from "./keywords";
import { isValidSlug, normalizeSlug } from "./slugs";
import { EMPTY_TEXT_MAP, TextMap } from "./textMap";
import { isBlank } from "./whitespace";

export { TextMap } from "./textMap";

export interface JournalState {
  readonly version: 2;
  /** day key → the day's full text */
  readonly journals: TextMap;
  /** registered slugs, in the order added */
  readonly keywords: KeywordList;
  /** slug → the notebook's full text */
  readonly notebooks: TextMap;
  /** one record per filed clip, in filing order */
  readonly filed: FiledList;
}

/**
 * Builds a frozen state from its four parts (fields in the record's order). No validation:
 * for data from outside the model use `normalizeJournalState`. Keywords given as a plain list
 * are made a `KeywordList`.
 */
export function makeJournalState(journals: TextMap, keywords: Iterable<string>, notebooks: TextMap, filed: FiledList): JournalState {
  return Object.freeze({ version: 2 as const, journals, keywords: KeywordList.fromSlugs(keywords), notebooks, filed });
}

const EMPTY_STATE = makeJournalState(EMPTY_TEXT_MAP, KeywordList.EMPTY, EMPTY_TEXT_MAP, FiledList.EMPTY);

/** `version` 2 with empty maps and lists. */
export function emptyJournalState(): JournalState {
  return EMPTY_STATE;
}

// ---- reading stored values ------------------------------------------------------------

function isRecord(value: unknown): value is object {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** The own data property `key` of an object (never a getter, never an inherited value). */
function member(object: object, key: string): unknown {
  const descriptor = Object.getOwnPropertyDescriptor(object, key);
  return descriptor !== undefined && "value" in descriptor ? descriptor.value : undefined;
}

/** The members of a JSON object (or of a `TextMap` or `Map`), in order, as key-value pairs. */
function membersOf(value: object): Array<readonly [string, unknown]> {
  if (value instanceof TextMap) return value.entryList();
  if (value instanceof Map) {
    const out: Array<readonly [string, unknown]> = [];
    for (const [key, item] of value) if (typeof key === "string") out.push([key, item]);
    return out;
  }
  return Object.keys(value).map((key) => [key, member(value, key)] as const);
}

/**
 * Text-map rule: string members of an object under their keys; string elements of an array under
 * their indices. A `TextMap` holds nothing else, in the order it would be rebuilt in: it is taken as it is.
 */
function textMapOf(value: unknown): TextMap {
  if (value instanceof TextMap) return value;
  if (Array.isArray(value)) {
    const entries: Array<readonly [string, string]> = [];
    value.forEach((item: unknown, i) => {
      if (typeof item === "string") entries.push([String(i), item]);
    });
    return TextMap.fromEntries(entries);
  }
  if (!isRecord(value)) return EMPTY_TEXT_MAP;
  const entries: Array<readonly [string, string]> = [];
  for (const [key, item] of membersOf(value)) if (typeof item === "string") entries.push([key, item]);
  return TextMap.fromEntries(entries);
}

/** Keyword-list rule: strings only, normalised, valid, first occurrence kept. */
function keywordListOf(value: unknown): KeywordList {
  if (!Array.isArray(value)) return KeywordList.EMPTY;
  const seen = new Set<string>();
  for (const item of value as unknown[]) {
    if (typeof item !== "string") continue;
    const slug = normalizeSlug(item);
    if (isValidSlug(slug)) seen.add(slug);
  }
  return KeywordList.fromSlugs(seen);
}

/** Notebook-map rule: keys normalised, valid slugs with string values only, the later text winning. */
function notebookMapOf(value: unknown): TextMap {
  if (Array.isArray(value) || !isRecord(value)) return EMPTY_TEXT_MAP;
  const entries: Array<readonly [string, string]> = [];
  for (const [key, item] of membersOf(value)) {
    const slug = normalizeSlug(key);
    if (typeof item === "string" && isValidSlug(slug)) entries.push([slug, item]);
  }
  return TextMap.fromEntries(entries);
}

/** Filed records: the string elements of an array, in order, duplicates kept (a `FiledList` as it is). */
function filedListOf(value: unknown): FiledList {
  if (value instanceof FiledList) return value;
  if (!Array.isArray(value)) return FiledList.EMPTY;
  return FiledList.fromKeys((value as unknown[]).filter((item): item is string => typeof item === "string"));
}

/**
 * States that came out of normalising. They are frozen, so they stay valid: normalising one
 * again (the store does, on every state it adopts) returns it as it is instead of rebuilding
 * both maps of a journal that was normalised a moment before.
 */
const NORMALIZED = new WeakSet<object>([EMPTY_STATE]);

function normalize(value: unknown): JournalState {
  if (typeof value === "object" && value !== null && NORMALIZED.has(value)) return value as JournalState;
  const state = normalizeRecord(value);
  NORMALIZED.add(state);
  return state;
}

function normalizeRecord(value: unknown): JournalState {
  if (!isRecord(value)) return EMPTY_STATE;
  const version = member(value, "version");
  if (version === 2) {
    return makeJournalState(
      textMapOf(member(value, "journals")),
      keywordListOf(member(value, "keywords")),
      notebookMapOf(member(value, "notebooks")),
      filedListOf(member(value, "filed")),
    );
  }
  if (version === 1) return makeJournalState(textMapOf(member(value, "entries")), KeywordList.EMPTY, EMPTY_TEXT_MAP, FiledList.EMPTY);
  return EMPTY_STATE;
}

/**
 * A valid state from a parsed JSON value (a version-2 or version-1 record); anything else
 * gives the empty state. Also accepts a `JournalState` (its maps are read as objects).
 * Never fails.
 */
export function normalizeJournalState(value: unknown): JournalState {
  try {
    return normalize(value);
  } catch {
    // Only hostile input (a throwing proxy) can get here.
    return EMPTY_STATE;
  }
}

/** A valid state from JSON text; nothing, empty or unreadable text gives the empty state. Never fails. */
export function parseJournalState(text?: string | null): JournalState {
  if (typeof text !== "string" || text === "") return EMPTY_STATE;
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return EMPTY_STATE;
  }
  return normalizeJournalState(value);
}

// ---- the four elementary edits -----------------------------------------------------------

/** Stores the day's text unchanged, or removes the day when the text is blank. */
export function withDayText(state: JournalState, day: string, text: string): JournalState {
  const journals = isBlank(text) ? state.journals.without(day) : state.journals.with(day, text);
  if (journals === state.journals) return state;
  return makeJournalState(journals, state.keywords, state.notebooks, state.filed);
}

/** Stores a notebook's text (even empty) under the normalised slug; an invalid name changes nothing. */
export function withNotebookText(state: JournalState, name: string, text: string): JournalState {
  const slug = normalizeSlug(name);
  if (!isValidSlug(slug)) return state;
  const notebooks = state.notebooks.with(slug, text);
  if (notebooks === state.notebooks) return state;
  return makeJournalState(state.journals, state.keywords, notebooks, state.filed);
}

/** Appends the normalised slug to `keywords`, unless it is invalid or already there. */
export function withKeywordAdded(state: JournalState, name: string): JournalState {
  const slug = normalizeSlug(name);
  if (!isValidSlug(slug) || state.keywords.includes(slug)) return state;
  return makeJournalState(state.journals, [...state.keywords, slug], state.notebooks, state.filed);
}

/** Replaces a registered slug by a new valid, unregistered one at the same position. Keywords only. */
export function withKeywordRename(state: JournalState, oldName: string, newName: string): JournalState {
  const from = normalizeSlug(oldName);
  const to = normalizeSlug(newName);
  const at = state.keywords.indexOf(from);
  if (at < 0 || from === to || !isValidSlug(to) || state.keywords.includes(to)) return state;
  const keywords = state.keywords.slice();
  keywords[at] = to;
  return makeJournalState(state.journals, keywords, state.notebooks, state.filed);
}

// ---- read helpers ------------------------------------------------------------------------

/** The day's text, or undefined when the day has no entry. */
export function dayText(state: JournalState, day: string): string | undefined {
  return state.journals.get(day);
}

/** The notebook's text (the slug as given, not normalised), or undefined when there is none. */
export function notebookText(state: JournalState, slug: string): string | undefined {
  return state.notebooks.get(slug);
}

/** The keys of `journals`, in the map's order (not sorted). */
export function dayKeys(state: JournalState): string[] {
  return state.journals.keyList();
}

/** The slugs of `notebooks`, in the map's order (not sorted). */
export function notebookSlugs(state: JournalState): string[] {
  return state.notebooks.keyList();
}

/** The day entries as [day key, text] pairs, in the map's order. */
export function dayEntries(state: JournalState): Array<readonly [string, string]> {
  return state.journals.entryList();
}

/** The notebook entries as [slug, text] pairs, in the map's order. */
export function notebookEntries(state: JournalState): Array<readonly [string, string]> {
  return state.notebooks.entryList();
}
