// The page's single owner of the journal: its operations and the snapshot views read. Where
// the journal is kept is persistence's business: the journal folder in the desktop host
// (folderPersistence), the browser's local storage elsewhere (browserPersistence).
//
// States are immutable and share structure (see the model's journal state). Wherever the
// store hands out or keeps "a copy" of the working state, the value itself is that copy:
// nothing can change it, so a keystroke copies and serialises nothing.
import {
  applyDayEdit,
  commitDay,
  dayText,
  fileAllDays,
  normalizeJournalState,
  withKeywordAdded,
  withKeywordRename,
  withNotebookText,
  type Committed,
  type JournalState,
} from "../model/index";
import { BROWSER_STORAGE_FAILED_TEXT, loadBrowserStorage, storeInBrowser, type StorageLike } from "./browserPersistence";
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

export interface StoreDeps {
  /** Inside the desktop host: save to the journal folder; otherwise to local storage. */
  desktop: boolean;
  host: FolderHost;
  /** Local storage, or null where the page has none. */
  storage: StorageLike | null;
  timers?: Timers;
}

export interface Snapshot {
  readonly state: JournalState;
  readonly persistError: string | null;
  readonly dataDir: string | null;
  readonly folder: FolderNotes;
  /** A large journal's first frame while the rest is read: shown, not edited (see journalPreview). */
  readonly preview: JournalPreview | null;
}

const globalTimers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

const NO_NOTES: FolderNotes = Object.freeze({ unreadable: new Map<string, string>(), waiting: [], conflictCopies: [], spellings: [] });

export class JournalStore {
  readonly #storage: StorageLike | null;
  /** Null in browser mode. */
  readonly #folder: FolderPersistence | null;

  #working: JournalState;
  #persistError: string | null = null;
  #preview: JournalPreview | null = null;
  readonly #listeners = new Set<() => void>();
  #snapshot: Snapshot;

  constructor(deps: StoreDeps) {
    this.#storage = deps.storage;
    const { state, migrated } = loadBrowserStorage(this.#storage);
    this.#working = state;
    this.#folder = deps.desktop
      ? new FolderPersistence(
          deps.host,
          deps.timers ?? globalTimers,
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
    this.#snapshot = { state, persistError: null, dataDir: null, folder: NO_NOTES, preview: null };
    if (migrated && this.#folder === null) this.#markChanged();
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
    return this.#folder?.dir ?? null;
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
    if (this.#folder === null || root !== this.#folder.dir) return Promise.resolve();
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
    this.#folder?.setDir(path);
    this.#publish();
  }

  setPersistError(text: string | null): void {
    this.#persistError = text;
    this.#publish();
  }

  /** Saves now, until nothing is pending; true when the journal is where it is kept. */
  async flush(force = false): Promise<boolean> {
    if (this.#folder === null) return this.#storeInBrowser();
    return this.#folder.flush(force);
  }

  /** "Retry save" where no start-up hold owns it. */
  retrySave(): void {
    // In a browser the button stands beside a refused write: try that write again.
    if (this.#folder === null) this.#storeInBrowser();
    else this.#folder.retry();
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
    return this.#folder !== null && (this.#folder.dir === null || this.#folder.isHeld()) && this.#folder.hasUnsavedChanges();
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
    if (this.#folder !== null) this.#folder.changed();
    else this.#persistError = storeInBrowser(this.#storage, this.#working, this.#persistError);
    this.#publish();
  }

  #publish(): void {
    this.#snapshot = {
      state: this.#working,
      persistError: this.#persistError,
      dataDir: this.getDataDir(),
      folder: this.#folder?.notes() ?? NO_NOTES,
      preview: this.#preview,
    };
    for (const listener of [...this.#listeners]) listener();
  }

  /** `storeInBrowser`, publishing when its outcome changed the message; true when stored. */
  #storeInBrowser(): boolean {
    const before = this.#persistError;
    this.#persistError = storeInBrowser(this.#storage, this.#working, before);
    if (this.#persistError !== before) this.#publish();
    return this.#persistError !== BROWSER_STORAGE_FAILED_TEXT;
  }
}
