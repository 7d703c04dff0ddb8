// Names and paths of the journal folder, and what choosing a folder means. Pure.
import { isValidDayKey, isValidSlug } from "../model/index";

export const SIDECAR_NAME = "tarnvale.json";
export const JOURNALS_DIR = "journals";
export const NOTEBOOKS_DIR = "notebooks";

const RESERVED_STEM = /^(?:con|prn|aux|nul|com[0-9]|lpt[0-9])$/i;

/** Stems some file systems refuse as file names; such notebooks are never written or read. */
export function isReservedWindowsStem(stem: string): boolean {
  return RESERVED_STEM.test(stem);
}

export function posixPath(path: string): string {
  return path.replaceAll("\\", "/");
}

export function normalizeNewlines(text: string): string {
  return text.replaceAll("\r\n", "\n").replaceAll("\r", "\n");
}

export function journalRelPath(date: string): string {
  return `${JOURNALS_DIR}/${date}.md`;
}

export function notebookRelPath(slug: string): string {
  return `${NOTEBOOKS_DIR}/${slug}.md`;
}

/** The stem of `dir/<stem>.md` (at least one character, no slash), or undefined for any other path. */
export function stemIn(dir: string, path: string): string | undefined {
  const prefix = `${dir}/`;
  if (!path.startsWith(prefix) || !path.endsWith(".md")) return undefined;
  const stem = path.slice(prefix.length, path.length - 3);
  return stem.length > 0 && !stem.includes("/") ? stem : undefined;
}

/** A notebook stem as written in the folder: a slug (any letter case) that is not reserved. */
export function isNotebookStem(stem: string): boolean {
  return isValidSlug(stem) && !isReservedWindowsStem(stem);
}

/** Only the name counts: an empty journal file still marks a journal folder. */
export function isJournalFilePath(path: string): boolean {
  const p = posixPath(path);
  if (p === SIDECAR_NAME) return true;
  const day = stemIn(JOURNALS_DIR, p);
  if (day !== undefined) return isValidDayKey(day);
  const notebook = stemIn(NOTEBOOKS_DIR, p);
  return notebook !== undefined && isNotebookStem(notebook);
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
