// What the app last saw in each file of the journal folder. The folder is shared with other
// programs, so a save replaces a file only where it still holds what the app saw there, and a
// file the app could not read is never written at all.
import type { FileMap, Tree } from "../host/bridge/bridge";
import { notebookSpellings, type NotebookSpellings } from "./fileMapping";
import { NOTEBOOKS_DIR, SIDECAR_NAME } from "./folderPaths";
import { conflictCopyOf, isSyncServiceFile, type ConflictCopyName } from "./syncFiles";

export const SIDECAR_DAMAGED_REASON = "its JSON is damaged";

/**
 * A day's file as the app names it. Nearly every path of a journal is one; it is no notebook's,
 * and no sync service's temporary or marker name and no conflict copy's name is a bare date, so
 * these are never matched against those names' patterns.
 */
const DAY_FILE = /^journals\/[0-9]{4}-[0-9]{2}-[0-9]{2}\.md$/;

function isServiceFile(path: string): boolean {
  return !DAY_FILE.test(path) && isSyncServiceFile(path);
}

function copyOf(path: string): ConflictCopyName | undefined {
  return DAY_FILE.test(path) ? undefined : conflictCopyOf(path);
}

export interface FoundCopy {
  readonly path: string;
  readonly name: ConflictCopyName;
}

export class DiskRecord {
  /** Raw text of each file as last read or written by the app. */
  readonly #seen = new Map<string, string>();
  /** Files that exist but could not be read, with the reason. */
  readonly #unreadable = new Map<string, string>();
  /** Notebooks the folder spells more than once; worked out again only after a notebook file changed. */
  #spellings: readonly NotebookSpellings[] | null = null;
  /** Conflict copies in the folder; worked out again only after one came or went. */
  #copies: readonly FoundCopy[] | null = null;

  /** A sync service's own temporary and marker files are not the journal's: never recorded. */
  static fromTree(tree: Pick<Tree, "files"> & { unreadable?: Record<string, string> }): DiskRecord {
    const record = new DiskRecord();
    for (const [path, text] of Object.entries(tree.files)) if (!isServiceFile(path)) record.#seen.set(path, text);
    for (const [path, reason] of Object.entries(tree.unreadable ?? {})) if (!isServiceFile(path)) record.#unreadable.set(path, reason);
    return record;
  }

  seen(path: string): string | undefined {
    return this.#seen.get(path);
  }

  /** What a compare-and-replace of `path` expects to find: the text seen, or no file at all. */
  expected(path: string): string | null {
    return this.#seen.get(path) ?? null;
  }

  expectedFor(paths: Iterable<string>): Record<string, string | null> {
    const expected: Record<string, string | null> = {};
    for (const path of paths) expected[path] = this.expected(path);
    return expected;
  }

  sawText(path: string, text: string): void {
    this.#touched(path);
    this.#seen.set(path, text);
    this.#unreadable.delete(path);
  }

  sawWritten(files: FileMap, refused: ReadonlySet<string>): void {
    for (const [path, text] of Object.entries(files)) if (!refused.has(path)) this.sawText(path, text);
  }

  sawGone(path: string): void {
    this.#touched(path);
    this.#seen.delete(path);
    this.#unreadable.delete(path);
  }

  sawUnreadable(path: string, reason: string): void {
    this.#touched(path);
    this.#unreadable.set(path, reason);
  }

  isUnreadable(path: string): boolean {
    return this.#unreadable.has(path);
  }

  unreadable(): ReadonlyMap<string, string> {
    return this.#unreadable;
  }

  /** Notebooks that more than one file of the folder spells (readable or not). */
  spellings(): readonly NotebookSpellings[] {
    this.#spellings ??= notebookSpellings(this.#otherPaths());
    return this.#spellings;
  }

  /** Conflict copies of days and notebooks the folder holds, readable or not, by path. */
  conflictCopies(): readonly FoundCopy[] {
    this.#copies ??= this.#otherPaths()
      .flatMap((path) => {
        const name = conflictCopyOf(path);
        return name === undefined || name.original === SIDECAR_NAME ? [] : [Object.freeze({ path, name })];
      })
      .sort((a, b) => (a.path < b.path ? -1 : 1));
    return this.#copies;
  }

  /** Conflict copies of the sidecar the folder holds (their lists are merged, then they go). */
  sidecarCopies(): string[] {
    return [...this.#seen.keys()].filter((path) => copyOf(path)?.original === SIDECAR_NAME);
  }

  /** The paths of the folder, readable or not, that are no day's file: the only ones that can be a notebook's or a copy. */
  #otherPaths(): string[] {
    const paths = new Set<string>();
    for (const path of this.#seen.keys()) if (!DAY_FILE.test(path)) paths.add(path);
    for (const path of this.#unreadable.keys()) if (!DAY_FILE.test(path)) paths.add(path);
    return [...paths];
  }

  #touched(path: string): void {
    if (path.startsWith(`${NOTEBOOKS_DIR}/`)) this.#spellings = null;
    if (copyOf(path) !== undefined) this.#copies = null;
  }
}
