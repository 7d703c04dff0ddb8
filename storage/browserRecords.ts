// The journal in the browser's IndexedDB, kept as the folder persistence keeps files: one record
// per day and per notebook and one for the keyword and filed lists (the sidecar's text), under
// the paths the folder would give them. Several tabs write the same records, so each carries a
// version: a write or removal goes through only while the record still holds the version this
// tab last read, checked inside the transaction, and every committed change is announced to the
// other tabs, which adopt or merge it as the desktop app does a file changed outside.
// Removals keep what they removed in a trash store, as the desktop's go to the desktop trash.
import type { FileMap } from "../host/bridge/bridge";
import { onThisDayKeys, type JournalState } from "../model/index";
import { conflictCopyPath } from "./conflictCopy";
import { SIDECAR_NAME, dayOfPath, journalRelPath, stateToFiles } from "./layout";
import type { TreePreview } from "./readAhead";
import { BROWSER_STORAGE_FAILED_TEXT, forgetLocalJournal, readLocalJournal, type StorageLike } from "./browserPersistence";
import type { CheckedAnswer, FolderHost, ReadAnswer } from "./folderPersistence";
import { inTransaction, openDatabase, requestResult } from "./indexedDb";

export const DATABASE_NAME = "tarnvale";
const DATABASE_VERSION = 1;
const RECORDS = "records";
/** What removals replaced, as the desktop sends removed files to the trash. */
const TRASH = "trash";
const META = "meta";
/** Set in the same transaction that moved the local-storage journal in. */
const MOVED_MARKER = "moved-from-local-storage";
export const RECORDS_CHANNEL = "tarnvale.records";
/** From this many records on, start-up shows today's page before the whole journal is read. */
const READ_AHEAD_FROM = 1000;

interface StoredRecord {
  readonly text: string;
  readonly version: string;
}

/** What another tab committed: the paths of the records it wrote or removed. */
interface RecordsNotice {
  readonly paths: readonly string[];
}

/** The parts of the page the records need; absent ones leave the journal in memory only. */
export interface RecordsEnvironment {
  indexedDB: IDBFactory | null;
  channel: BroadcastChannel | null;
  newVersion(): string;
}

export class BrowserRecords implements FolderHost {
  readonly #env: RecordsEnvironment;
  #db: Promise<IDBDatabase> | null = null;
  /** Each record as this tab last read or wrote it: a write expects both its version and its text. */
  readonly #known = new Map<string, StoredRecord>();

  constructor(env: RecordsEnvironment) {
    this.#env = env;
  }

  /** Calls `listener` with the paths another tab changed. */
  onOtherTab(listener: (paths: string[]) => void): void {
    this.#env.channel?.addEventListener("message", (event: MessageEvent<RecordsNotice>) => {
      const paths = event.data?.paths;
      if (Array.isArray(paths)) listener(paths.filter((path): path is string => typeof path === "string"));
    });
  }

  /**
   * Moves the local-storage journal in at the first start, in one transaction with its marker;
   * the local copy goes only once that committed, so a move cut short by a reload is made again
   * from the same copy.
   */
  async moveIn(local: StorageLike | null): Promise<void> {
    const db = await this.#open();
    // Every start after the first: nothing to move, and no write transaction for other tabs to wait on.
    const marked = () => inTransaction(db, [META], "readonly", (transaction) => requestResult(transaction.objectStore(META).get(MOVED_MARKER)));
    if (readLocalJournal(local) === null && (await this.#guard(marked)) !== undefined) return;
    await this.#guard(() =>
      inTransaction(db, [RECORDS, META], "readwrite", async (transaction) => {
        const meta = transaction.objectStore(META);
        const records = transaction.objectStore(RECORDS);
        const journal = readLocalJournal(local);
        if ((await requestResult(meta.get(MOVED_MARKER))) !== undefined) {
          if (journal !== null) await this.#keepBeside(records, journal);
          return;
        }
        if (journal !== null) for (const [path, text] of Object.entries(stateToFiles(journal))) records.put(this.#record(text), path);
        meta.put({ at: Date.now() }, MOVED_MARKER);
      }),
    );
    // Also after a move whose removal the last start did not reach.
    forgetLocalJournal(local);
  }

  /**
   * A large journal's first frame ahead of the whole read: the lists and the days `today`'s page
   * shows (today and those "On this day" lists), with every day's path. Null for a small journal,
   * which is read whole as fast.
   */
  async readAhead(today: string): Promise<TreePreview | null> {
    const db = await this.#open();
    return this.#guard(() =>
      inTransaction(db, [RECORDS], "readonly", async (transaction) => {
        const store = transaction.objectStore(RECORDS);
        const keys = (await requestResult(store.getAllKeys())).filter((key): key is string => typeof key === "string");
        if (keys.length < READ_AHEAD_FROM) return null;
        const days = keys.filter((key) => dayOfPath(key) !== undefined);
        const written = days.map((path) => dayOfPath(path) as string);
        const wanted = [SIDECAR_NAME, ...[...onThisDayKeys(written, today), today].map(journalRelPath)];
        const found = await Promise.all(wanted.map((path) => requestResult(store.get(path)) as Promise<StoredRecord | undefined>));
        const files: FileMap = {};
        wanted.forEach((path, i) => {
          const text = found[i]?.text;
          if (typeof text === "string") files[path] = text;
        });
        return { tree: { files, missing: false, unreadable: {} }, days };
      }),
    );
  }

  /** Every record. */
  async readAll(): Promise<FileMap> {
    const db = await this.#open();
    return this.#guard(() =>
      inTransaction(db, [RECORDS], "readonly", async (transaction) => {
        const store = transaction.objectStore(RECORDS);
        const [keys, values] = await Promise.all([requestResult(store.getAllKeys()), requestResult(store.getAll())]);
        const files: FileMap = {};
        keys.forEach((key, i) => {
          const record = values[i] as StoredRecord;
          if (typeof key !== "string" || typeof record?.text !== "string") return;
          this.#known.set(key, record);
          files[key] = record.text;
        });
        return files;
      }),
    );
  }

  async writeFilesChecked(_root: string, files: FileMap, expected: Record<string, string | null>): Promise<CheckedAnswer> {
    const db = await this.#open();
    const paths = Object.keys(files);
    const written = new Map<string, StoredRecord>();
    const changed = await this.#guard(() =>
      inTransaction(db, [RECORDS], "readwrite", async (transaction) => {
        const store = transaction.objectStore(RECORDS);
        const current = await Promise.all(paths.map((path) => requestResult(store.get(path)) as Promise<StoredRecord | undefined>));
        const refused: string[] = [];
        paths.forEach((path, i) => {
          if (!this.#holds(path, current[i], expected[path] ?? null)) {
            refused.push(path);
            return;
          }
          // A rewrite of everything ("Retry save") leaves alone what already holds its text.
          if (current[i]?.text === files[path]) return;
          const record = this.#record(files[path] as string);
          store.put(record, path);
          written.set(path, record);
        });
        return refused;
      }),
    );
    for (const [path, record] of written) this.#known.set(path, record);
    this.#announce([...written.keys()]);
    return { changed };
  }

  async removeFilesChecked(_root: string, paths: readonly string[], expected: Record<string, string>): Promise<CheckedAnswer> {
    const db = await this.#open();
    const removed: string[] = [];
    const changed = await this.#guard(() =>
      inTransaction(db, [RECORDS, TRASH], "readwrite", async (transaction) => {
        const store = transaction.objectStore(RECORDS);
        const trash = transaction.objectStore(TRASH);
        const current = await Promise.all(paths.map((path) => requestResult(store.get(path)) as Promise<StoredRecord | undefined>));
        const refused: string[] = [];
        paths.forEach((path, i) => {
          const record = current[i];
          if (record === undefined) return;
          if (!this.#holds(path, record, expected[path] ?? null)) {
            refused.push(path);
            return;
          }
          trash.add({ path, text: record.text, at: Date.now() });
          store.delete(path);
          removed.push(path);
        });
        return refused;
      }),
    );
    for (const path of removed) this.#known.delete(path);
    this.#announce(removed);
    return { changed };
  }

  async readFiles(_root: string, paths: readonly string[]): Promise<ReadAnswer> {
    const db = await this.#open();
    const current = await this.#guard(() =>
      inTransaction(db, [RECORDS], "readonly", (transaction) => {
        const store = transaction.objectStore(RECORDS);
        return Promise.all(paths.map((path) => requestResult(store.get(path)) as Promise<StoredRecord | undefined>));
      }),
    );
    const files: FileMap = {};
    const absent: string[] = [];
    paths.forEach((path, i) => {
      const record = current[i];
      if (record === undefined) {
        this.#known.delete(path);
        absent.push(path);
      } else {
        this.#known.set(path, record);
        files[path] = record.text;
      }
    });
    return { files, unreadable: {}, absent };
  }

  /**
   * A local-storage journal found after the move (a tab of the earlier page went on writing it):
   * each day and notebook whose text the records do not hold is kept beside its record as a
   * conflict copy, for the person to settle.
   */
  async #keepBeside(records: IDBObjectStore, journal: JournalState): Promise<void> {
    const now = new Date();
    for (const [path, text] of Object.entries(stateToFiles(journal))) {
      if (path === SIDECAR_NAME) continue;
      const current = (await requestResult(records.get(path))) as StoredRecord | undefined;
      if (current?.text === text) continue;
      let attempt = 1;
      while ((await requestResult(records.count(conflictCopyPath(path, now, attempt)))) > 0) attempt += 1;
      records.put(this.#record(text), conflictCopyPath(path, now, attempt));
    }
  }

  /**
   * Whether the record is still what the save expects to replace: absent where it expects none,
   * else the version this tab last read, holding the text the save was based on.
   */
  #holds(path: string, current: StoredRecord | undefined, expected: string | null): boolean {
    if (expected === null) return current === undefined;
    const known = this.#known.get(path);
    return current !== undefined && known !== undefined && current.version === known.version && known.text === expected;
  }

  #record(text: string): StoredRecord {
    return { text, version: this.#env.newVersion() };
  }

  #announce(paths: string[]): void {
    if (paths.length > 0) this.#env.channel?.postMessage({ paths } satisfies RecordsNotice);
  }

  #open(): Promise<IDBDatabase> {
    if (this.#db !== null) return this.#db;
    const factory = this.#env.indexedDB;
    const opening =
      factory === null
        ? Promise.reject(new Error(BROWSER_STORAGE_FAILED_TEXT))
        : this.#guard(() =>
            openDatabase(factory, DATABASE_NAME, DATABASE_VERSION, (db) => {
              db.createObjectStore(RECORDS);
              db.createObjectStore(TRASH, { autoIncrement: true });
              db.createObjectStore(META);
            }),
          );
    // A failed open is tried again at the next step, and so is one a newer page closed to upgrade.
    const forget = () => {
      if (this.#db === opening) this.#db = null;
    };
    opening.then((db) => db.addEventListener("versionchange", forget), forget);
    this.#db = opening;
    return opening;
  }

  /** Any refusal of the browser's reads as the one message for it. */
  async #guard<T>(work: () => Promise<T>): Promise<T> {
    try {
      return await work();
    } catch {
      throw new Error(BROWSER_STORAGE_FAILED_TEXT);
    }
  }
}

/** The page's own records, or records that refuse every step where the page has no IndexedDB. */
export function pageRecords(): BrowserRecords {
  let indexedDB: IDBFactory | null = null;
  try {
    indexedDB = typeof window === "undefined" ? null : window.indexedDB;
  } catch {
    // A browser setting refuses it outright.
  }
  const channel = typeof BroadcastChannel === "undefined" ? null : new BroadcastChannel(RECORDS_CHANNEL);
  // Unique across tabs and starts, so a record removed and written again never passes for the old one.
  const tab = Array.from(crypto.getRandomValues(new Uint32Array(3)), (n) => n.toString(36)).join("");
  let count = 0;
  return new BrowserRecords({ indexedDB, channel, newVersion: () => `${tab}.${Date.now().toString(36)}.${(count += 1)}` });
}
