// The page's single owner of the journal: its operations, the snapshot views read, and
// persistence (a debounced, serialised save to the journal folder in the desktop host; the
// browser's local storage elsewhere).
//
// States are immutable and share structure (see the model's journal state). Wherever the
// store hands out or keeps "a copy" of the working state (`published`, `saved`, what a save
// captures), the value itself is that copy: nothing can change it, so a keystroke copies and
// serialises nothing.
import type { FileMap } from "../host/bridge/bridge";
import {
  applyDayEdit,
  commitDay,
  dayText,
  emptyJournalState,
  fileAllDays,
  normalizeJournalState,
  parseJournalState,
  withKeywordAdded,
  withKeywordRename,
  withNotebookText,
  type Committed,
  type JournalState,
} from "../model/index";
import { failureText } from "./failureText";
import { SIDECAR_NAME, diffFiles } from "./layout";

export const SAVE_DELAY_MS = 300;
export const STORAGE_KEY = "tarnvale.v2";
export const LEGACY_STORAGE_KEY = "tarnvale.v1";
export const SAVE_FAILED_TEXT = "Could not save the journal folder.";
export const BROWSER_STORAGE_FAILED_TEXT =
  "The browser refused to store the journal. Changes are kept only while this page stays open.";

/** The part of local storage the store uses. */
export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
}

/** The folder commands a save sends. */
export interface FolderWriter {
  writeFiles(root: string, files: FileMap): Promise<unknown>;
  removeFiles(root: string, paths: readonly string[]): Promise<unknown>;
}

export interface Timers {
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

export interface StoreDeps {
  /** Inside the desktop host: save to the journal folder; otherwise to local storage. */
  desktop: boolean;
  host: FolderWriter;
  /** Local storage, or null where the page has none. */
  storage: StorageLike | null;
  timers?: Timers;
}

export interface Snapshot {
  readonly state: JournalState;
  readonly persistError: string | null;
  readonly dataDir: string | null;
}

const globalTimers: Timers = {
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (handle) => clearTimeout(handle as ReturnType<typeof setTimeout>),
};

function readItem(storage: StorageLike, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

function loadBrowserStorage(storage: StorageLike | null): { state: JournalState; migrated: boolean } {
  if (storage === null) return { state: emptyJournalState(), migrated: false };
  const current = readItem(storage, STORAGE_KEY);
  if (current) return { state: parseJournalState(current), migrated: false };
  const legacy = readItem(storage, LEGACY_STORAGE_KEY);
  if (legacy) return { state: parseJournalState(legacy), migrated: true };
  return { state: emptyJournalState(), migrated: false };
}

/**
 * A state as its stored JSON text would give it back: valid whatever was handed in. Read
 * directly rather than through the text, which on a large journal costs ten times as much:
 * the maps hold strings only, so the text would change nothing but the place of keys that
 * look like array indices, which no file, export or stored text can tell apart.
 */
function normalized(state: JournalState): JournalState {
  return normalizeJournalState(state);
}

interface Hold {
  dir: string;
  retryRead: () => Promise<void>;
}

export class JournalStore {
  readonly #desktop: boolean;
  readonly #host: FolderWriter;
  readonly #storage: StorageLike | null;
  readonly #timers: Timers;

  #working: JournalState;
  #published: JournalState;
  #saved: JournalState;
  #persistError: string | null = null;
  #dataDir: string | null = null;
  #saveTimer: unknown = null;
  #generation = 0;
  #saveChain: Promise<void> = Promise.resolve();
  #lastSaveFailed = false;
  #alwaysSidecar = false;
  #suspended = false;
  #hold: Hold | null = null;
  readonly #listeners = new Set<() => void>();
  #snapshot: Snapshot;

  constructor(deps: StoreDeps) {
    this.#desktop = deps.desktop;
    this.#host = deps.host;
    this.#storage = deps.storage;
    this.#timers = deps.timers ?? globalTimers;
    const { state, migrated } = loadBrowserStorage(this.#storage);
    this.#working = this.#published = this.#saved = state;
    this.#snapshot = { state, persistError: null, dataDir: null };
    if (migrated && !this.#desktop) this.#markChanged();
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
    return this.#published;
  }

  getDataDir(): string | null {
    return this.#dataDir;
  }

  // ---- changing the journal -----------------------------------------------------------

  setBody(date: string, text: string): void {
    this.#working = applyDayEdit(this.#working, date, dayText(this.#working, date) ?? "", text);
    this.#markChanged();
  }

  commitBody(date: string): boolean {
    return this.#adoptCommitted(commitDay(this.#working, date, dayText(this.#working, date) ?? ""));
  }

  commitAllDays(): boolean {
    return this.#adoptCommitted(fileAllDays(this.#working));
  }

  setNotebook(slug: string, text: string): void {
    this.#working = withNotebookText(this.#working, slug, text);
    this.#markChanged();
  }

  addKeyword(name: string): void {
    this.#working = withKeywordAdded(this.#working, name);
    this.#markChanged();
  }

  renameKeyword(oldSlug: string, newSlug: string): void {
    this.#working = withKeywordRename(this.#working, oldSlug, newSlug);
    this.#markChanged();
  }

  /** The baseline stays, so the next save also deletes the files of what the import lacks. */
  importState(state: JournalState): void {
    this.#working = normalized(state);
    this.#markChanged();
  }

  /** Adopts a state that is already in the folder: nothing to save, nothing held any more. */
  replaceState(state: JournalState): void {
    this.#invalidateSaves();
    this.#working = this.#published = this.#saved = normalized(state);
    this.#alwaysSidecar = false;
    this.#lastSaveFailed = false;
    this.#hold = null;
    this.#publish();
  }

  // ---- folder, error and saving control -----------------------------------------------

  setDataDir(path: string | null): void {
    this.#dataDir = path;
    this.#publish();
  }

  setPersistError(text: string | null): void {
    this.#persistError = text;
    this.#publish();
  }

  /** Saves now, until nothing is pending; true when the journal is where it is kept. */
  async flush(force = false): Promise<boolean> {
    if (this.#suspended && !force) return !this.#lastSaveFailed;
    if (!this.#desktop) return this.#storeInBrowser();
    do {
      this.#cancelSaveTimer();
      await this.#enqueueSave();
    } while (this.#saveTimer !== null);
    return !this.#lastSaveFailed;
  }

  retrySave(): void {
    if (this.#suspended) return;
    const hold = this.#activeHold();
    if (hold !== null) {
      void hold.retryRead();
      return;
    }
    if (!this.#desktop) {
      // The button stands beside a refused write: try that write again.
      this.#storeInBrowser();
      return;
    }
    this.#invalidateSaves();
    this.forceFullRewrite();
    void this.#enqueueSave();
  }

  suspendSaving(): void {
    this.#suspended = true;
    this.#invalidateSaves();
  }

  resumeSaving(): void {
    this.#suspended = false;
    if (this.#desktop && this.#dataDir !== null) this.#scheduleSave();
  }

  /** The next save writes every file of the journal, the sidecar included, and deletes nothing. */
  forceFullRewrite(): void {
    this.#alwaysSidecar = true;
    this.#saved = emptyJournalState();
  }

  /**
   * Saves to `dir` write nothing until a read of it is adopted (`replaceState`): its files
   * were never read, so any write could replace one. "Retry save" runs `retryRead` instead.
   */
  holdSaving(dir: string, retryRead: () => Promise<void>): void {
    this.#hold = { dir, retryRead };
  }

  /** Whether the journal on screen differs from what was last saved or adopted. */
  hasUnsavedChanges(): boolean {
    const { writes, removes } = diffFiles(this.#saved, this.#working);
    return removes.length > 0 || Object.keys(writes).length > 0;
  }

  /** Changes on screen that no save can take: no folder is set, or saving to it is held. */
  hasChangesWithoutFolder(): boolean {
    return (this.#dataDir === null || this.#activeHold() !== null) && this.hasUnsavedChanges();
  }

  // ---- internal -----------------------------------------------------------------------

  #activeHold(): Hold | null {
    return this.#hold !== null && this.#hold.dir === this.#dataDir ? this.#hold : null;
  }

  #adoptCommitted({ state, filedNew }: Committed): boolean {
    this.#working = state;
    if (filedNew) this.#markChanged();
    return filedNew;
  }

  #markChanged(): void {
    this.#published = this.#working;
    if (this.#desktop) {
      if (!this.#suspended) this.#scheduleSave();
    } else {
      this.#writeBrowserStorage();
    }
    this.#publish();
  }

  #publish(): void {
    this.#snapshot = { state: this.#published, persistError: this.#persistError, dataDir: this.#dataDir };
    for (const listener of [...this.#listeners]) listener();
  }

  /** Stores the whole journal; a refusal is shown (the journal stays in memory), a later success clears it. */
  #writeBrowserStorage(): boolean {
    if (this.#storage === null) return true;
    try {
      this.#storage.setItem(STORAGE_KEY, JSON.stringify(this.#working));
    } catch {
      this.#persistError = BROWSER_STORAGE_FAILED_TEXT;
      return false;
    }
    if (this.#persistError === BROWSER_STORAGE_FAILED_TEXT) this.#persistError = null;
    return true;
  }

  /** `writeBrowserStorage`, publishing when its outcome changed the message. */
  #storeInBrowser(): boolean {
    const before = this.#persistError;
    const stored = this.#writeBrowserStorage();
    if (this.#persistError !== before) this.#publish();
    return stored;
  }

  #cancelSaveTimer(): void {
    if (this.#saveTimer !== null) {
      this.#timers.clearTimeout(this.#saveTimer);
      this.#saveTimer = null;
    }
  }

  #scheduleSave(): void {
    this.#cancelSaveTimer();
    this.#saveTimer = this.#timers.setTimeout(() => {
      this.#saveTimer = null;
      void this.#enqueueSave();
    }, SAVE_DELAY_MS);
  }

  #invalidateSaves(): void {
    this.#generation += 1;
    this.#cancelSaveTimer();
  }

  /** Runs one save after the previous one has settled; one failure never blocks the next. */
  #enqueueSave(): Promise<void> {
    if (!this.#desktop) return Promise.resolve();
    const run = this.#saveChain.then(() => this.#runSave());
    this.#saveChain = run.catch(() => undefined);
    return run;
  }

  async #runSave(): Promise<void> {
    const dir = this.#dataDir;
    if (dir === null || this.#activeHold() !== null) return;
    const gen = this.#generation;
    // The save writes exactly these two values; edits made meanwhile belong to the next save.
    const prev = this.#saved;
    const next = this.#working;
    const { writes, removes } = diffFiles(prev, next, { alwaysSidecar: this.#alwaysSidecar });
    const sidecar = writes[SIDECAR_NAME];
    delete writes[SIDECAR_NAME];
    const hasFiles = Object.keys(writes).length > 0;
    if (!hasFiles && sidecar === undefined && removes.length === 0) return;
    try {
      // Days and notebooks first, then the sidecar that records them, deletions last.
      if (hasFiles) await this.#host.writeFiles(dir, writes);
      if (gen !== this.#generation) return;
      if (sidecar !== undefined) await this.#host.writeFiles(dir, { [SIDECAR_NAME]: sidecar });
      if (gen !== this.#generation) return;
      if (removes.length > 0) await this.#host.removeFiles(dir, removes);
      if (gen !== this.#generation) return;
      this.#saved = next;
      this.#alwaysSidecar = false;
      this.#lastSaveFailed = false;
      this.#persistError = null;
    } catch (failure) {
      if (gen !== this.#generation) return;
      this.#lastSaveFailed = true;
      this.#persistError = failureText(failure, SAVE_FAILED_TEXT);
    } finally {
      this.#publish();
    }
  }
}
