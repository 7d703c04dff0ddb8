// Names and paths of the journal folder, and what choosing a folder means. Pure.
import { isValidDayKey, isValidSlug } from "../model/index";

export const SIDECAR_NAME = "tarnvale.json";
export const JOURNALS_DIR = "journals";
export const NOTEBOOKS_DIR = "notebooks";

const RESERVED_STEM = /^(?:con|prn|aux|nul|com[0-9]|lpt[0-9])$/i;

/** Stems some file systems refuse as file names (a notebook of such a slug is kept under another stem). */
export function isReservedWindowsStem(stem: string): boolean {
  return RESERVED_STEM.test(stem);
}

/** Appended to a reserved slug to name its notebook file: no slug holds it, so no other notebook can. */
const RESERVED_SLUG_MARK = "_";

export function posixPath(path: string): string {
  return path.replaceAll("\\", "/");
}

export function normalizeNewlines(text: string): string {
  return text.replaceAll("\r\n", "\n").replaceAll("\r", "\n");
}

export function journalRelPath(date: string): string {
  return `${JOURNALS_DIR}/${date}.md`;
}

/** The file of a notebook's (normalised) slug; a reserved slug gets the mark, so the folder stays portable. */
export function notebookRelPath(slug: string): string {
  return `${NOTEBOOKS_DIR}/${slug}${isReservedWindowsStem(slug) ? RESERVED_SLUG_MARK : ""}.md`;
}

/** The stem of `dir/<stem>.md` (at least one character, no slash), or undefined for any other path. */
export function stemIn(dir: string, path: string): string | undefined {
  const prefix = `${dir}/`;
  if (!path.startsWith(prefix) || !path.endsWith(".md")) return undefined;
  const stem = path.slice(prefix.length, path.length - 3);
  return stem.length > 0 && !stem.includes("/") ? stem : undefined;
}

/**
 * The slug a notebook stem names as written in the folder: a slug in any letter case that is
 * not reserved, or a reserved one followed by the mark. A bare reserved stem is not read.
 */
export function notebookSlugOfStem(stem: string): string | undefined {
  const marked = stem.endsWith(RESERVED_SLUG_MARK);
  const slug = marked ? stem.slice(0, -RESERVED_SLUG_MARK.length) : stem;
  return isValidSlug(slug) && isReservedWindowsStem(slug) === marked ? slug.toLowerCase() : undefined;
}

/** Only the name counts: an empty journal file still marks a journal folder. */
export function isJournalFilePath(path: string): boolean {
  const p = posixPath(path);
  if (p === SIDECAR_NAME) return true;
  const day = stemIn(JOURNALS_DIR, p);
  if (day !== undefined) return isValidDayKey(day);
  const notebook = stemIn(NOTEBOOKS_DIR, p);
  return notebook !== undefined && notebookSlugOfStem(notebook) !== undefined;
}

export function looksLikeJournalTree(paths: Iterable<string>): boolean {
  for (const path of paths) if (isJournalFilePath(path)) return true;
  return false;
}

function reducedPath(path: string): string {
  return posixPath(path).replace(/\/+$/, "").toLowerCase();
}

/** Case-insensitive, ignoring trailing separators. */
export function samePath(a: string, b: string): boolean {
  return reducedPath(a) === reducedPath(b);
}

export type FolderDecision = "same" | "load" | "write";

export function folderDecision(current: string | null | undefined, picked: string, paths: Iterable<string>): FolderDecision {
  if (current != null && samePath(current, picked)) return "same";
  return looksLikeJournalTree(paths) ? "load" : "write";
}
