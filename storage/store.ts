// The page's single owner of the journal: its operations and the snapshot views read. Where
// the journal is kept is persistence's business: the journal folder in the desktop host, the
// browser's IndexedDB records elsewhere (browserRecords), both saved by folderPersistence.
//
// States are immutable and share structure (see the model's journal state). Wherever the
// store hands out or keeps "a copy" of the working state, the value itself is that copy:
// nothing can change it, so a keystroke copies and serialises nothing.
import {
  applyDayEdit,
  commitDay,
  dayText,
  emptyJournalState,
  fileAllDays,
  normalizeJournalState,
  withKeywordAdded,
  withKeywordRename,
  withNotebookText,
  type Committed,
  type JournalState,
} from "../model/index";
import { DiskRecord } from "./diskRecord";
import { FolderPersistence, type ConflictChoice, type FolderHost, type FolderNotes, type Timers } from "./folderPersistence";
import type { JournalPreview } from "./journalPreview";

export { BROWSER_STORAGE_FAILED_TEXT, LEGACY_STORAGE_KEY, STORAGE_KEY, type StorageLike } from "./browserPersistence";
export {
  SAVE_DELAY_MS,
  SAVE_FAILED_TEXT,
  type ConflictChoice,
  type ConflictCopy,
  type FolderHost,
  type FolderNotes,
  type Timers,
} from "./folderPersistence";

/** Where the browser's records stand in for a journal folder; never shown as one. */
export const BROWSER_RECORDS_ROOT = "indexeddb:tarnvale";

export interface StoreDeps {
  /** Inside the desktop host: save to the journal folder; otherwise to `records`. */
  desktop: boolean;
  host: FolderHost;
  /** In a browser: the journal's records (IndexedDB); without them the journal lives in memory only. */
  records?: FolderHost | null;
  timers?: Timers;
}

export interface Snapshot {
  readonly state: JournalState;
  readonly persistError: string | null;
  /** In a browser: a note on its storage (nearly full), beside any error. */
  readonly storageNote: string | null;
  readonly dataDir: string | null;
  readonly folder: FolderNotes;
  /** A large journal's first frame while the rest is read: shown, not edited (see journalPreview). */
  readonly preview: JournalPreview | null;
}

const globalTimers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

/**
 * A browser's saves start at once: each writes only the records that changed, and several tabs
 * see one another's text as soon as it is typed. Saves still run one after another, so a burst
 * typed while one runs is the next one.
 */
function promptly(timers: Timers): Timers {
  return { setTimeout: (fn) => timers.setTimeout(fn, 0), clearTimeout: (handle) => timers.clearTimeout(handle) };
}

const NO_NOTES: FolderNotes = Object.freeze({ unreadable: new Map<string, string>(), waiting: [], conflictCopies: [], spellings: [] });

export class JournalStore {
  readonly #desktop: boolean;
  /** Null in a browser without records. */
  readonly #folder: FolderPersistence | null;

  #working: JournalState;
  #persistError: string | null = null;
  #storageNote: string | null = null;
  #preview: JournalPreview | null = null;
  readonly #listeners = new Set<() => void>();
  #snapshot: Snapshot;

  constructor(deps: StoreDeps) {
    this.#desktop = deps.desktop;
    const state = emptyJournalState();
    this.#working = state;
    const host = deps.desktop ? deps.host : (deps.records ?? null);
    const timers = deps.timers ?? globalTimers;
    this.#folder = host !== null
      ? new FolderPersistence(
          host,
          deps.desktop ? timers : promptly(timers),
          {
            working: () => this.#working,
            adoptWorking: (next) => {
              this.#working = next;
              this.#publish();
            },
            setPersistError: (text) => this.setPersistError(text),
            notesChanged: () => this.#publish(),
          },
          state,
        )
      : null;
    if (!deps.desktop && this.#folder !== null) {
      // Nothing is written until start-up has read the records a save would replace.
      this.#folder.setDir(BROWSER_RECORDS_ROOT);
      this.#folder.hold(BROWSER_RECORDS_ROOT);
    }
    this.#snapshot = { state, persistError: null, storageNote: null, dataDir: null, folder: NO_NOTES, preview: null };
  }

  // ---- reading and subscribing --------------------------------------------------------

  readonly subscribe = (listener: () => void): (() => void) => {
    // Wrapped, so one listener subscribed twice is called twice and removed once per call.
    const entry = () => listener();
    this.#listeners.add(entry);
    return () => void this.#listeners.delete(entry);
  };

  readonly getSnapshot = (): Snapshot => this.#snapshot;

  getState(): JournalState {
    return this.#working;
  }

  getDataDir(): string | null {
    return this.#desktop ? (this.#folder?.dir ?? null) : null;
  }

  // ---- changing the journal (never while a preview is shown: see `#change`) ----------------

  setBody(date: string, text: string): void {
    this.#change((state) => applyDayEdit(state, date, dayText(state, date) ?? "", text));
  }

  commitBody(date: string): boolean {
    return this.#commit((state) => commitDay(state, date, dayText(state, date) ?? ""));
  }

  commitAllDays(): boolean {
    return this.#commit(fileAllDays);
  }

  setNotebook(slug: string, text: string): void {
    this.#change((state) => withNotebookText(state, slug, text));
  }

  addKeyword(name: string): void {
    this.#change((state) => withKeywordAdded(state, name));
  }

  renameKeyword(oldSlug: string, newSlug: string): void {
    this.#change((state) => withKeywordRename(state, oldSlug, newSlug));
  }

  /** The baseline stays, so the next save also removes the files of what the import lacks. */
  importState(state: JournalState): void {
    this.#change(() => {
      this.#folder?.replaceOnNextSave();
      // Normalising the record directly equals a round trip through its text.
      return normalizeJournalState(state);
    });
  }

  /** Shows a preview until the next `replaceState`; meanwhile the journal takes no change. */
  showPreview(preview: JournalPreview): void {
    this.#preview = preview;
    this.#publish();
  }

  /** Adopts a state that is already in the folder (`disk`: what was read there): nothing to save. */
  replaceState(state: JournalState, disk: DiskRecord = new DiskRecord()): void {
    this.#preview = null;
    this.#working = normalizeJournalState(state);
    this.#folder?.adopted(this.#working, disk);
    this.#publish();
  }

  /** What a folder the journal is about to be written into holds now. */
  sawFolder(disk: DiskRecord): void {
    this.#folder?.sawFolder(disk);
  }

  /** The folder watcher saw these journal paths change. */
  externalChange(root: string, paths: readonly string[]): Promise<void> {
    if (this.#folder === null || !this.#desktop || root !== this.#folder.dir) return Promise.resolve();
    return this.#folder.externalChange(paths);
  }

  /** Another tab committed changes to these records. */
  otherTabChanged(paths: readonly string[]): Promise<void> {
    if (this.#folder === null || this.#desktop) return Promise.resolve();
    return this.#folder.externalChange(paths);
  }

  /**
   * Settles a conflict copy of a day or notebook in one step (see `ConflictChoice`); whatever is
   * replaced goes to the trash. False when the folder changed meanwhile: the copy stays listed.
   */
  resolveConflict(copy: string, choice: ConflictChoice): Promise<boolean> {
    return this.#folder?.resolveConflict(copy, choice) ?? Promise.resolve(false);
  }

  // ---- folder, error and saving control -----------------------------------------------

  setDataDir(path: string | null): void {
    if (this.#desktop) this.#folder?.setDir(path);
    this.#publish();
  }

  setPersistError(text: string | null): void {
    this.#persistError = text;
    this.#publish();
  }

  setStorageNote(text: string | null): void {
    if (text === this.#storageNote) return;
    this.#storageNote = text;
    this.#publish();
  }

  /** Saves now, until nothing is pending; true when the journal is where it is kept. */
  async flush(force = false): Promise<boolean> {
    return this.#folder?.flush(force) ?? false;
  }

  /** "Retry save" where no start-up hold owns it. */
  retrySave(): void {
    this.#folder?.retry();
  }

  suspendSaving(): void {
    this.#folder?.suspend();
  }

  resumeSaving(): void {
    this.#folder?.resume();
  }

  /** The next save writes every file of the journal the folder lacks, the sidecar included, and removes nothing. */
  forceFullRewrite(): void {
    this.#folder?.forceFullRewrite();
  }

  /** Saves to `dir` write nothing until a read of it is adopted (`replaceState`): its files were never read. */
  holdSaving(dir: string): void {
    this.#folder?.hold(dir);
  }

  isHeld(): boolean {
    return this.#folder?.isHeld() ?? false;
  }

  /** Whether the journal on screen differs from what was last saved or adopted. */
  hasUnsavedChanges(): boolean {
    return this.#folder?.hasUnsavedChanges() ?? false;
  }

  /** Changes on screen that no save can take: no folder is set, or saving to it is held. */
  hasChangesWithoutFolder(): boolean {
    return this.#desktop && this.#folder !== null && (this.#folder.dir === null || this.#folder.isHeld()) && this.#folder.hasUnsavedChanges();
  }

  // ---- internal -----------------------------------------------------------------------

  /**
   * The one way the journal changes; not at all while a preview is shown: nothing can be filed
   * or saved against text that has not all arrived.
   */
  #change(edit: (state: JournalState) => JournalState): void {
    if (this.#preview !== null) return;
    this.#working = edit(this.#working);
    this.#markChanged();
  }

  /** Files open clips; true when any was filed. */
  #commit(filing: (state: JournalState) => Committed): boolean {
    if (this.#preview !== null) return false;
    const { state, filedNew } = filing(this.#working);
    this.#working = state;
    if (filedNew) this.#markChanged();
    return filedNew;
  }

  #markChanged(): void {
    this.#folder?.changed();
    this.#publish();
  }

  #publish(): void {
    this.#snapshot = {
      state: this.#working,
      persistError: this.#persistError,
      storageNote: this.#storageNote,
      dataDir: this.getDataDir(),
      folder: this.#folder?.notes() ?? NO_NOTES,
      preview: this.#preview,
    };
    for (const listener of [...this.#listeners]) listener();
  }
}
