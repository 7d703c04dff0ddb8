// The journal's persistence in a folder that other programs share: a debounced, serialised
// save that replaces a file only where it still holds what the app last saw, and the
// reconciliation of files that changed outside (adopted, merged three ways, or kept beside
// as a conflict copy). Nothing another program wrote is lost, and a file the app could not
// read is never written.
import type { FileMap } from "../host/bridge/bridge";
import { emptyJournalState, FiledList, type JournalState } from "../model/index";
import { DiskRecord, SIDECAR_DAMAGED_REASON } from "./diskRecord";
import { failureText } from "./failureText";
import { dayOfPath, type NotebookSpellings } from "./fileMapping";
import { normalizeNewlines } from "./folderPaths";
import { NOTEBOOKS_DIR, SIDECAR_NAME, diffFiles, fileTextOf, parseSidecar, withFileOf, withFileText, withSidecarLists } from "./layout";
import { mergeSidecarLists, mergeText, withExtraEntries, withExtraLines, type SidecarLists } from "./merge";
import { conflictCopyPath } from "./conflictCopy";
import { diskForm } from "./diskForm";
import { keepOpenClipLast } from "./openClip";
import { conflictCopyOf, isWatchedPath, type ConflictMaker } from "./syncFiles";

export const SAVE_DELAY_MS = 300;
/** However steady the typing, a save starts at the latest this long after the first change it holds. */
export const SAVE_LONGEST_WAIT_MS = 1000;
export const SAVE_FAILED_TEXT = "Could not save the journal folder.";

export interface CheckedAnswer {
  changed: string[];
}

export interface ReadAnswer {
  files: FileMap;
  unreadable: Record<string, string>;
  absent: string[];
}

/** The folder commands a save and a reconciliation send. */
export interface FolderHost {
  writeFilesChecked(root: string, files: FileMap, expected: Record<string, string | null>): Promise<CheckedAnswer>;
  removeFilesChecked(root: string, paths: readonly string[], expected: Record<string, string>): Promise<CheckedAnswer>;
  readFiles(root: string, paths: readonly string[]): Promise<ReadAnswer>;
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

/** The store's side: the working journal and its messages. */
export interface JournalOwner {
  working(): JournalState;
  /** Replaces the working journal with one derived from it (adopted or merged text). */
  adoptWorking(state: JournalState): void;
  setPersistError(text: string | null): void;
  /** The folder's own notes changed (unreadable files, conflict copies). */
  notesChanged(): void;
}

export interface FolderNotes {
  /** Files that exist but could not be read: never written until they can be. */
  readonly unreadable: ReadonlyMap<string, string>;
  /** Paths that wait for an unreadable file (a clip filed into it, for instance). */
  readonly waiting: readonly string[];
  /**
   * Conflict copies of days and notebooks in the folder, whoever made them (a sync service when
   * two computers changed one file, or this app when another program did): the other version,
   * kept beside its file until the person settles it.
   */
  readonly conflictCopies: readonly ConflictCopy[];
  /** Notebooks the folder spells more than once: the app uses one file and leaves the others alone. */
  readonly spellings: readonly NotebookSpellings[];
}

export interface ConflictCopy {
  /** The day's or notebook's file. */
  readonly path: string;
  /** The copy's own path. */
  readonly copy: string;
  /** The copy's text, or undefined while it cannot be read. */
  readonly text: string | undefined;
  readonly madeBy: ConflictMaker;
  /** The other computer's short device ID, where the copy's name carries one. */
  readonly device: string | null;
  /** When it was made, as its name says (`YYYY-MM-DD HH:MM:SS`), or null. */
  readonly at: string | null;
}

/**
 * How a conflict copy is settled: keep the app's text (the copy goes to the trash), take the
 * copy's text (the app's goes to the trash), or add the copy's extra lines to the app's text.
 */
export type ConflictChoice = "keep" | "take" | "add";

interface Hold {
  dir: string;
}

export class FolderPersistence {
  readonly #host: FolderHost;
  readonly #timers: Timers;
  readonly #owner: JournalOwner;

  #dir: string | null = null;
  #saved: JournalState;
  #disk = new DiskRecord();
  /** The copies `#notes` was built from. */
  #notesCopies: unknown = null;
  #notes: FolderNotes = Object.freeze({ unreadable: new Map<string, string>(), waiting: [], conflictCopies: [], spellings: [] });
  #saveTimer: unknown = null;
  /** Set with the first change after a save started; only a save clears it. Pending only while #saveTimer is. */
  #longestTimer: unknown = null;
  #generation = 0;
  #chain: Promise<void> = Promise.resolve();
  #lastSaveFailed = false;
  #alwaysSidecar = false;
  #suspended = false;
  #hold: Hold | null = null;
  /** The next save replaces a whole journal: what it overwrites goes to the trash first. */
  #trashReplaced = false;

  constructor(host: FolderHost, timers: Timers, owner: JournalOwner, saved: JournalState) {
    this.#host = host;
    this.#timers = timers;
    this.#owner = owner;
    this.#saved = saved;
  }

  // ---- folder and baseline ------------------------------------------------------------

  get dir(): string | null {
    return this.#dir;
  }

  setDir(dir: string | null): void {
    // A hold belongs to the folder that could not be read and ends when the journal leaves it.
    if (this.#hold !== null && this.#hold.dir !== dir) this.#hold = null;
    this.#dir = dir;
  }

  /** The journal is what the folder holds (`disk` is what was read there): nothing to save. */
  adopted(state: JournalState, disk: DiskRecord): void {
    this.#invalidate();
    this.#saved = state;
    this.#disk = disk;
    this.#alwaysSidecar = false;
    this.#lastSaveFailed = false;
    this.#hold = null;
    this.#markDamagedSidecar();
    this.#owner.notesChanged();
    this.#mergeSidecarCopies();
  }

  /** The folder's files were read (for a folder the journal is about to be written into). */
  sawFolder(disk: DiskRecord): void {
    this.#disk = disk;
    this.#markDamagedSidecar();
    this.#owner.notesChanged();
  }

  /** The same object until something in it changes, so views can compare it cheaply. */
  notes(): FolderNotes {
    const working = this.#owner.working();
    const unreadable = new Map(this.#disk.unreadable());
    const waiting = [...unreadable.keys()].filter((path) => fileTextOf(working, path) !== fileTextOf(this.#saved, path));
    const spellings = this.#disk.spellings();
    const copies = this.#disk.conflictCopies();
    const last = this.#notes;
    const same =
      this.#notesCopies === copies &&
      sameItems([...last.unreadable], [...unreadable], (a, b) => a[0] === b[0] && a[1] === b[1]) &&
      sameItems(last.waiting, waiting, (a, b) => a === b) &&
      sameItems(last.spellings, spellings, (a, b) => a.used === b.used && a.others.join("\n") === b.others.join("\n"));
    if (!same) {
      this.#notesCopies = copies;
      const conflictCopies = copies.map(({ path, name }) =>
        Object.freeze({ path: name.original, copy: path, text: this.#disk.seen(path), madeBy: name.madeBy, device: name.device, at: name.at }),
      );
      this.#notes = Object.freeze({ unreadable, waiting, conflictCopies, spellings });
    }
    return this.#notes;
  }

  isUnreadable(path: string): boolean {
    return this.#disk.isUnreadable(path);
  }

  // ---- saving control -----------------------------------------------------------------

  changed(): void {
    if (!this.#suspended) this.#schedule();
  }

  async flush(force = false): Promise<boolean> {
    if (this.#suspended && !force) return !this.#lastSaveFailed;
    do {
      this.#cancelTimer();
      await this.#enqueue(() => this.#runSave());
    } while (this.#saveTimer !== null);
    return !this.#lastSaveFailed;
  }

  /** "Retry save": read unreadable files again, then write everything the folder lacks. */
  retry(): void {
    if (this.#suspended || this.#activeHold() !== null) return;
    this.#invalidate();
    const unreadable = [...this.#disk.unreadable().keys()];
    if (unreadable.length > 0) void this.#enqueue(() => this.#reconcile(unreadable));
    this.forceFullRewrite();
    void this.#enqueue(() => this.#runSave());
  }

  suspend(): void {
    this.#suspended = true;
    this.#invalidate();
  }

  resume(): void {
    this.#suspended = false;
    if (this.#dir !== null) this.#schedule();
  }

  /** The next save writes every file the folder does not already hold as it is, and deletes nothing. */
  forceFullRewrite(): void {
    this.#alwaysSidecar = true;
    this.#saved = emptyJournalState();
  }

  /** An import replaced the journal: files it rewrites keep their old text in the trash. */
  replaceOnNextSave(): void {
    this.#trashReplaced = true;
  }

  hold(dir: string): void {
    this.#hold = { dir };
  }

  isHeld(): boolean {
    return this.#activeHold() !== null;
  }

  hasUnsavedChanges(): boolean {
    const { writes, removes } = diffFiles(this.#saved, this.#owner.working());
    return removes.length > 0 || Object.keys(writes).length > 0;
  }

  /** Whether one file's text on screen is not yet what the folder was last known to hold. */
  #pending(path: string): boolean {
    return fileTextOf(this.#owner.working(), path) !== fileTextOf(this.#saved, path);
  }

  /** Files named by the folder watcher changed: read them and adopt, merge or keep both. */
  externalChange(paths: readonly string[]): Promise<void> {
    const journalPaths = paths.filter(isWatchedPath);
    if (journalPaths.length === 0 || this.#dir === null || this.#activeHold() !== null) return Promise.resolve();
    return this.#enqueue(() => this.#reconcile(journalPaths));
  }

  // ---- internal -----------------------------------------------------------------------

  #activeHold(): Hold | null {
    return this.#hold !== null && this.#hold.dir === this.#dir ? this.#hold : null;
  }

  #markDamagedSidecar(): void {
    const text = this.#disk.seen(SIDECAR_NAME);
    if (text !== undefined && parseSidecar(text).status === "corrupt") this.#disk.sawUnreadable(SIDECAR_NAME, SIDECAR_DAMAGED_REASON);
  }

  #cancelTimer(): void {
    this.#cancelQuietTimer();
    if (this.#longestTimer !== null) {
      this.#timers.clearTimeout(this.#longestTimer);
      this.#longestTimer = null;
    }
  }

  #cancelQuietTimer(): void {
    if (this.#saveTimer !== null) {
      this.#timers.clearTimeout(this.#saveTimer);
      this.#saveTimer = null;
    }
  }

  /** A save once the typing pauses, and at the latest a little after the first change it would hold. */
  #schedule(): void {
    this.#cancelQuietTimer();
    const start = () => {
      this.#cancelTimer();
      void this.#enqueue(() => this.#runSave());
    };
    this.#saveTimer = this.#timers.setTimeout(start, SAVE_DELAY_MS);
    this.#longestTimer ??= this.#timers.setTimeout(start, SAVE_LONGEST_WAIT_MS);
  }

  #invalidate(): void {
    this.#generation += 1;
    this.#cancelTimer();
  }

  /** Saves and reconciliations run one after another; one failure never blocks the next. */
  #enqueue(step: () => Promise<void>): Promise<void> {
    const run = this.#chain.then(step);
    this.#chain = run.catch(() => undefined);
    return run;
  }

  async #runSave(): Promise<void> {
    const dir = this.#dir;
    if (dir === null || this.#activeHold() !== null) return;
    const gen = this.#generation;
    // The save writes exactly these two values; edits made meanwhile belong to the next save.
    const prev = this.#saved;
    const next = this.#owner.working();
    const { writes, removes } = diffFiles(prev, next, { alwaysSidecar: this.#alwaysSidecar });
    const waiting = new Set<string>();
    const files: FileMap = {};
    for (const [path, text] of Object.entries(writes)) {
      if (this.#disk.isUnreadable(path)) waiting.add(path);
      else files[path] = diskForm(path, text, this.#disk.seen(path));
    }
    const sidecar = files[SIDECAR_NAME];
    delete files[SIDECAR_NAME];
    const removals: Record<string, string> = {};
    for (const path of removes) {
      const seen = this.#disk.seen(path);
      if (this.#disk.isUnreadable(path)) waiting.add(path);
      else if (seen !== undefined) removals[path] = seen;
    }
    const refused = new Set<string>();
    const hasFiles = Object.keys(files).length > 0;
    const removing = Object.keys(removals);
    if (!hasFiles && sidecar === undefined && removing.length === 0 && waiting.size === 0) return;
    try {
      if (this.#trashReplaced) await this.#trashOverwritten(dir, Object.keys(files), refused);
      if (gen !== this.#generation) return;
      // Days and notebooks first, then the sidecar that records them, deletions last.
      if (hasFiles) this.#noteWritten(files, await this.#host.writeFilesChecked(dir, files, this.#disk.expectedFor(Object.keys(files))), refused);
      if (gen !== this.#generation) return;
      if (sidecar !== undefined) {
        const one = { [SIDECAR_NAME]: sidecar };
        this.#noteWritten(one, await this.#host.writeFilesChecked(dir, one, this.#disk.expectedFor([SIDECAR_NAME])), refused);
      }
      if (gen !== this.#generation) return;
      if (removing.length > 0) {
        const answer = await this.#host.removeFilesChecked(dir, removing, removals);
        for (const path of answer.changed) refused.add(path);
        for (const path of removing) if (!refused.has(path)) this.#disk.sawGone(path);
      }
      if (gen !== this.#generation) return;
      let saved = next;
      // What could not be written stays pending against what was saved before.
      for (const path of [...waiting, ...refused]) saved = withFileOf(saved, path, prev);
      this.#saved = saved;
      this.#alwaysSidecar = false;
      this.#trashReplaced = false;
      this.#lastSaveFailed = false;
      // Any save that wrote something ends the last message; one that only waited does not.
      if (hasFiles || sidecar !== undefined || removing.length > 0) this.#owner.setPersistError(null);
    } catch (failure) {
      if (gen !== this.#generation) return;
      this.#lastSaveFailed = true;
      this.#owner.setPersistError(failureText(failure, SAVE_FAILED_TEXT));
      return;
    }
    if (refused.size > 0) await this.#reconcile([...refused]);
    if (waiting.size > 0) this.#owner.notesChanged();
  }

  /**
   * Sidecar copies a sync service made when keywords or filed clips changed on two computers
   * at once: their lists are merged into the journal's, and once the sidecar holding both is
   * saved, the copy goes to the trash (nothing in it is lost).
   */
  #mergeSidecarCopies(): void {
    if (this.#disk.sidecarCopies().length > 0) void this.#enqueue(() => this.#takeSidecarCopies());
  }

  async #takeSidecarCopies(): Promise<void> {
    const dir = this.#dir;
    if (dir === null || this.#activeHold() !== null || this.#disk.isUnreadable(SIDECAR_NAME)) return;
    const gen = this.#generation;
    const taken: Record<string, string> = {};
    let working = this.#owner.working();
    for (const path of this.#disk.sidecarCopies()) {
      const text = this.#disk.seen(path) as string;
      const parsed = parseSidecar(text);
      if (parsed.status !== "ok") {
        this.#disk.sawUnreadable(path, SIDECAR_DAMAGED_REASON);
        continue;
      }
      const merged = mergeSidecarLists(commonLists(working, parsed), working, parsed);
      working = withSidecarLists(working, merged.keywords, merged.filed);
      taken[path] = text;
    }
    if (working !== this.#owner.working()) this.#owner.adoptWorking(working);
    this.#owner.notesChanged();
    if (Object.keys(taken).length === 0) return;
    await this.#runSave();
    if (gen !== this.#generation || this.#lastSaveFailed || this.#pending(SIDECAR_NAME)) return;
    await this.#trash(dir, taken);
  }

  /** Moves files to the trash, each only while it holds the text given; a changed one is read again. */
  async #trash(dir: string, files: Record<string, string>): Promise<boolean> {
    const paths = Object.keys(files);
    const answer = await this.#host.removeFilesChecked(dir, paths, files);
    const changed = new Set(answer.changed);
    for (const path of paths) if (!changed.has(path)) this.#disk.sawGone(path);
    this.#owner.notesChanged();
    if (changed.size > 0) await this.#reconcile([...changed]);
    return changed.size === 0;
  }

  /** Settles one conflict copy in one step; false when the folder changed meanwhile and nothing was settled. */
  resolveConflict(copy: string, choice: ConflictChoice): Promise<boolean> {
    let settled = false;
    return this.#enqueue(async () => {
      settled = await this.#resolve(copy, choice);
    }).then(() => settled);
  }

  async #resolve(copy: string, choice: ConflictChoice): Promise<boolean> {
    const dir = this.#dir;
    const original = conflictCopyOf(copy)?.original;
    const theirs = this.#disk.seen(copy);
    if (dir === null || original === undefined || original === SIDECAR_NAME || theirs === undefined) return false;
    if (this.#activeHold() !== null || this.#disk.isUnreadable(original) || this.#disk.isUnreadable(copy)) return false;
    const gen = this.#generation;
    // What is on screen reaches the folder first, so "the app's text" is a file's text too.
    await this.#runSave();
    if (gen !== this.#generation || this.#lastSaveFailed || this.#pending(original)) return false;
    const ours = fileTextOf(this.#owner.working(), original) ?? "";
    if (choice === "take") {
      const seen = this.#disk.seen(original);
      if (seen !== undefined && !(await this.#trash(dir, { [original]: seen }))) return false;
      // The file is gone: the next save writes the copy's text as a new one.
      this.#saved = withFileText(this.#saved, original, undefined);
    }
    if (choice !== "keep") {
      const text = choice === "take" ? theirs : original.startsWith(`${NOTEBOOKS_DIR}/`) ? withExtraEntries(ours, theirs) : withExtraLines(ours, theirs);
      this.#owner.adoptWorking(withFileText(this.#owner.working(), original, text));
      await this.#runSave();
      if (gen !== this.#generation || this.#lastSaveFailed || this.#pending(original)) return false;
    }
    return this.#trash(dir, { [copy]: theirs });
  }

  /** Moves the files a replacing save is about to overwrite to the trash, each only as the app saw it. */
  async #trashOverwritten(dir: string, paths: readonly string[], refused: Set<string>): Promise<void> {
    const expected: Record<string, string> = {};
    for (const path of paths) {
      const seen = this.#disk.seen(path);
      if (seen !== undefined) expected[path] = seen;
    }
    const trashing = Object.keys(expected);
    if (trashing.length === 0) return;
    const answer = await this.#host.removeFilesChecked(dir, trashing, expected);
    for (const path of answer.changed) refused.add(path);
    for (const path of trashing) if (!refused.has(path)) this.#disk.sawGone(path);
  }

  #noteWritten(files: FileMap, answer: CheckedAnswer, refused: Set<string>): void {
    for (const path of answer.changed) refused.add(path);
    this.#disk.sawWritten(files, refused);
  }

  /** Reads `paths` again and takes in what another program did to them. */
  async #reconcile(paths: readonly string[]): Promise<void> {
    const dir = this.#dir;
    if (dir === null) return;
    const gen = this.#generation;
    let answer: ReadAnswer;
    try {
      answer = await this.#host.readFiles(dir, paths);
    } catch (failure) {
      if (gen === this.#generation) this.#owner.setPersistError(failureText(failure, SAVE_FAILED_TEXT));
      return;
    }
    if (gen !== this.#generation) return;
    // From here to the adoption nothing waits, so no keystroke can fall between the two.
    let working = this.#owner.working();
    const conflicts: Array<[string, string]> = [];
    let sidecarCopies = false;
    for (const path of paths) {
      const reason = answer.unreadable[path];
      if (reason !== undefined) {
        this.#disk.sawUnreadable(path, reason);
        continue;
      }
      const theirs: string | undefined = answer.files[path];
      const copyOf = conflictCopyOf(path)?.original;
      if (copyOf !== undefined) {
        // Another version of a file, kept beside it: listed until the person settles it.
        if (theirs === undefined) this.#disk.sawGone(path);
        else this.#disk.sawText(path, theirs);
        if (copyOf === SIDECAR_NAME && theirs !== undefined) sidecarCopies = true;
        continue;
      }
      if (path === SIDECAR_NAME) {
        working = this.#takeSidecar(working, theirs);
        continue;
      }
      const taken = this.#takeFile(path, working, theirs);
      working = taken.working;
      if (taken.conflict) conflicts.push([path, theirs as string]);
    }
    if (working !== this.#owner.working()) this.#owner.adoptWorking(working);
    this.#owner.notesChanged();
    for (const [path, text] of conflicts) {
      await this.#keepConflictCopy(dir, path, text);
      if (gen !== this.#generation) return;
    }
    if (sidecarCopies) await this.#takeSidecarCopies();
    else if (this.hasUnsavedChanges()) this.changed();
  }

  #takeFile(path: string, working: JournalState, theirs: string | undefined): { working: JournalState; conflict: boolean } {
    const base = this.#disk.seen(path);
    const wasUnreadable = this.#disk.isUnreadable(path);
    if (theirs === base && !wasUnreadable) return { working, conflict: false };
    const ours = fileTextOf(working, path);
    const pending = ours !== fileTextOf(this.#saved, path);
    if (theirs === undefined) this.#disk.sawGone(path);
    else this.#disk.sawText(path, theirs);
    this.#saved = withFileText(this.#saved, path, theirs);
    // Gone outside while the app has changes of its own: the next save writes them afresh.
    if (theirs === undefined) return { working: pending ? working : withFileText(working, path, undefined), conflict: false };
    // A clip being typed at the end of the day stays open (see openClip).
    const taken = (text: string) =>
      withFileText(working, path, dayOfPath(path) === undefined || ours === undefined ? text : keepOpenClipLast(ours, normalizeNewlines(text), working.keywords));
    if (!pending) return { working: taken(theirs), conflict: false };
    const merged = mergeText(base ?? "", ours ?? "", theirs);
    if (merged.clean) return { working: taken(merged.text), conflict: false };
    // Both changed the same lines: the app's text stays in the file, the other beside it.
    return { working, conflict: true };
  }

  #takeSidecar(working: JournalState, theirs: string | undefined): JournalState {
    const base = this.#disk.seen(SIDECAR_NAME);
    if (theirs === undefined) {
      this.#disk.sawGone(SIDECAR_NAME);
      return working;
    }
    if (theirs === base && !this.#disk.isUnreadable(SIDECAR_NAME)) return working;
    const parsed = parseSidecar(theirs);
    this.#disk.sawText(SIDECAR_NAME, theirs);
    if (parsed.status !== "ok") {
      this.#disk.sawUnreadable(SIDECAR_NAME, SIDECAR_DAMAGED_REASON);
      return working;
    }
    const pending = working.keywords !== this.#saved.keywords || working.filed !== this.#saved.filed;
    const baseLists = base === undefined ? undefined : parseSidecar(base);
    this.#saved = withSidecarLists(this.#saved, parsed.keywords, parsed.filed);
    if (!pending) return withSidecarLists(working, parsed.keywords, parsed.filed);
    const merged = mergeSidecarLists(baseLists?.status === "ok" ? baseLists : commonLists(working, parsed), working, parsed);
    return withSidecarLists(working, merged.keywords, merged.filed);
  }

  async #keepConflictCopy(dir: string, path: string, text: string): Promise<void> {
    const now = new Date();
    for (let attempt = 1; attempt <= 20; attempt++) {
      const copy = conflictCopyPath(path, now, attempt);
      const answer = await this.#host.writeFilesChecked(dir, { [copy]: text }, { [copy]: null });
      if (answer.changed.length === 0) {
        this.#disk.sawText(copy, text);
        this.#owner.notesChanged();
        return;
      }
    }
    throw new Error(`Could not keep the other version of ${path} beside it.`);
  }
}

/** With no known base, what both sides hold counts as the base: the merge is then a union. */
function commonLists(a: SidecarLists, b: SidecarLists): SidecarLists {
  const inB = new Set(b.keywords);
  const counts = new Map<string, number>();
  for (const record of b.filed.keys()) counts.set(record, (counts.get(record) ?? 0) + 1);
  const filed: string[] = [];
  for (const record of a.filed.keys()) {
    const left = counts.get(record) ?? 0;
    if (left > 0) {
      filed.push(record);
      counts.set(record, left - 1);
    }
  }
  return { keywords: a.keywords.filter((k) => inB.has(k)), filed: FiledList.fromKeys(filed) };
}

function sameItems<T>(a: readonly T[], b: readonly T[], same: (x: T, y: T) => boolean): boolean {
  return a.length === b.length && a.every((x, i) => same(x, b[i] as T));
}
