// Between a journal state and the files of its folder. Pure.
import type { FileMap } from "../host/bridge/bridge";
import {
  compareStrings,
  dayEntries,
  isBlank,
  isValidDayKey,
  isValidSlug,
  makeJournalState,
  normalizeJournalState,
  normalizeSlug,
  notebookEntries,
  TextMap,
  withDayText,
  withNotebookText,
  type FiledList,
  type JournalState,
} from "../model/index";
import {
  JOURNALS_DIR,
  NOTEBOOKS_DIR,
  SIDECAR_NAME,
  journalRelPath,
  normalizeNewlines,
  notebookRelPath,
  notebookSlugOfStem,
  posixPath,
  stemIn,
} from "./folderPaths";
import { parseSidecar as parseSidecarText, sidecarText, type Sidecar, type SidecarStatus } from "./sidecar";

let lastSidecar: { readonly text: string; readonly parsed: Sidecar } | null = null;

/**
 * The sidecar's lists and status. Adopting a folder reads its sidecar for the state and then
 * once more to learn whether it is damaged: the text last read is answered once more without
 * parsing it again, and then let go, so no text the folder has left behind stays held.
 */
export function parseSidecar(text: string | null | undefined): Sidecar {
  const last = lastSidecar;
  lastSidecar = null;
  if (text == null) return parseSidecarText(text);
  if (last?.text === text) return last.parsed;
  const parsed = parseSidecarText(text);
  lastSidecar = { text, parsed };
  return parsed;
}

/** The file of one day, or undefined when the day has none (an invalid key or a blank text). */
export function dayFilePath(date: string, text: string): string | undefined {
  return isValidDayKey(date) && !isBlank(text) ? journalRelPath(date) : undefined;
}

/** The day a journal path's file holds, or undefined when it is no day file. */
export function dayOfPath(path: string): string | undefined {
  const day = stemIn(JOURNALS_DIR, posixPath(path));
  return day !== undefined && isValidDayKey(day) ? day : undefined;
}

/** The file of one notebook, even an empty one, or undefined when its name is no slug. */
export function notebookFilePath(slug: string): string | undefined {
  const normalized = normalizeSlug(slug);
  return isValidSlug(normalized) ? notebookRelPath(normalized) : undefined;
}

export function stateToFiles(state: JournalState): FileMap {
  const files: FileMap = { [SIDECAR_NAME]: sidecarText(state.keywords, state.filed) };
  for (const [date, text] of dayEntries(state)) {
    const path = dayFilePath(date, text);
    if (path !== undefined) files[path] = text;
  }
  for (const [slug, text] of notebookEntries(state)) {
    const path = notebookFilePath(slug);
    if (path !== undefined) files[path] = text;
  }
  return files;
}

/**
 * The text with LF line ends. A text that has them already is the very string read, so the
 * journal and the record of what the folder holds keep one copy of it between them.
 */
function lfText(raw: string): string {
  return raw.includes("\r") ? normalizeNewlines(raw) : raw;
}

export interface LoadedFolder {
  sidecar: SidecarStatus;
  state: JournalState;
}

export function filesToState(files: FileMap): LoadedFolder {
  let sidecar: string | undefined;
  // A day read twice (two spellings of one path) keeps its first place and takes its last text.
  const journals: Array<readonly [string, string]> = [];
  // Null prototypes: a stem is data, never a property of Object.prototype.
  const notebooks = Object.create(null) as Record<string, string>;
  const notebookPaths = Object.create(null) as Record<string, string>;
  for (const [rawPath, rawText] of Object.entries(files)) {
    const path = posixPath(rawPath);
    const text = lfText(rawText);
    if (path === SIDECAR_NAME) {
      sidecar = text;
      continue;
    }
    const day = stemIn(JOURNALS_DIR, path);
    if (day !== undefined) {
      if (isValidDayKey(day) && !isBlank(text)) journals.push([day, text]);
      continue;
    }
    const slug = notebookSlugOfPath(path);
    if (slug === undefined) continue;
    const other = notebookPaths[slug];
    if (other !== undefined && preferredSpelling(slug, other, path) === other) continue;
    notebookPaths[slug] = path;
    notebooks[slug] = text;
  }
  const parsed = parseSidecar(sidecar);
  // The record holds strings only, so normalising it directly equals normalising its JSON
  // text: the JSON round trip would only cost time on a large journal. The days go in as the
  // map they become, which normalising takes as it is.
  const state = normalizeJournalState({
    version: 2,
    journals: TextMap.fromEntries(journals),
    keywords: parsed.keywords,
    notebooks,
    filed: parsed.filed,
  });
  return { sidecar: parsed.status, state };
}

function notebookSlugOfPath(path: string): string | undefined {
  const stem = stemIn(NOTEBOOKS_DIR, path);
  return stem === undefined ? undefined : notebookSlugOfStem(stem);
}

/**
 * Of two files that spell one notebook (notebooks/Idea.md made by hand beside notebooks/idea.md),
 * the one the app writes; failing that, the first in code-unit order. Never the order the
 * folder happens to list them in.
 */
function preferredSpelling(slug: string, a: string, b: string): string {
  const own = notebookRelPath(slug);
  if (a === own || b === own) return own;
  return a < b ? a : b;
}

/** Notebook files that spell one notebook: the one the app uses and the others, which it leaves alone. */
export interface NotebookSpellings {
  readonly used: string;
  readonly others: readonly string[];
}

/** Every notebook that more than one of these paths spells. */
export function notebookSpellings(paths: Iterable<string>): NotebookSpellings[] {
  const bySlug = new Map<string, string[]>();
  for (const path of paths) {
    const slug = notebookSlugOfPath(path);
    if (slug === undefined) continue;
    const spelled = bySlug.get(slug);
    if (spelled === undefined) bySlug.set(slug, [path]);
    else spelled.push(path);
  }
  const out: NotebookSpellings[] = [];
  for (const [slug, spelled] of bySlug) {
    if (spelled.length < 2) continue;
    const used = spelled.reduce((a, b) => preferredSpelling(slug, a, b));
    out.push(Object.freeze({ used, others: Object.freeze(spelled.filter((p) => p !== used).sort()) }));
  }
  return out.sort((a, b) => compareStrings(a.used, b.used));
}

/** The text `state` keeps in one journal file, or undefined when it keeps no file there. */
export function fileTextOf(state: JournalState, path: string): string | undefined {
  if (path === SIDECAR_NAME) return sidecarText(state.keywords, state.filed);
  const day = stemIn(JOURNALS_DIR, path);
  if (day !== undefined) {
    const text = state.journals.get(day);
    return text === undefined ? undefined : dayFilePath(day, text) === path ? text : undefined;
  }
  const slug = notebookSlugOfPath(path);
  return slug !== undefined && notebookFilePath(slug) === path ? state.notebooks.get(slug) : undefined;
}

/**
 * `state` with one journal file's text as read from the folder (undefined: the file is gone).
 * A sidecar that does not parse changes nothing; the caller decides what a damaged one means.
 */
export function withFileText(state: JournalState, path: string, raw: string | undefined): JournalState {
  const text = raw === undefined ? undefined : lfText(raw);
  if (path === SIDECAR_NAME) {
    if (text === undefined) return state;
    const parsed = parseSidecar(text);
    return parsed.status === "ok" ? withSidecarLists(state, parsed.keywords, parsed.filed) : state;
  }
  const day = stemIn(JOURNALS_DIR, path);
  if (day !== undefined) {
    if (!isValidDayKey(day)) return state;
    return text === undefined ? withoutDay(state, day) : withDayText(state, day, text);
  }
  // Another spelling of the notebook's file is not the app's to take in: its text is not the notebook's.
  const slug = notebookSlugOfPath(path);
  if (slug === undefined || notebookFilePath(slug) !== path) return state;
  if (text !== undefined) return withNotebookText(state, slug, text);
  const notebooks = state.notebooks.without(slug);
  return notebooks === state.notebooks ? state : makeJournalState(state.journals, state.keywords, notebooks, state.filed);
}

function withoutDay(state: JournalState, day: string): JournalState {
  const journals = state.journals.without(day);
  return journals === state.journals ? state : makeJournalState(journals, state.keywords, state.notebooks, state.filed);
}

export function withSidecarLists(state: JournalState, keywords: readonly string[], filed: FiledList): JournalState {
  if (state.keywords === keywords && state.filed === filed) return state;
  return makeJournalState(state.journals, keywords, state.notebooks, filed);
}

/** `target` with one journal file as `source` keeps it: a file whose change must wait stays pending. */
export function withFileOf(target: JournalState, path: string, source: JournalState): JournalState {
  if (path === SIDECAR_NAME) return withSidecarLists(target, source.keywords, source.filed);
  return withFileText(target, path, fileTextOf(source, path));
}
