// An in-memory stand-in for the host's commands, for the storage tests: folders as maps of
// files, a settings record, scripted dialogs, queued failures and calls that can be held
// open. Rejections are plain strings, as the host sends them.
import type { FileMap, Settings, Tree } from "../host/bridge/bridge";
import type { JournalState } from "../model/index";
import { DiskRecord } from "../storage/diskRecord";
import type { CheckedAnswer, FolderHost, ReadAnswer } from "../storage/folderPersistence";
import { stateToFiles } from "../storage/layout";
import { JournalStore } from "../storage/store";

export const IO_ERROR = "Permission denied (os error 13)";

interface Gate {
  reached: () => void;
  released: Promise<void>;
}

export interface HeldCall {
  /** Resolves when the held call has arrived. */
  reached: Promise<void>;
  release(): void;
}

export class MemoryHost {
  readonly folders = new Map<string, Map<string, string>>();
  /** Folders whose reading fails with an I/O error (an existing folder that cannot be read). */
  readonly unreadable = new Set<string>();
  /** Files that exist but cannot be read, by folder then path, with the reason. */
  readonly unreadableFiles = new Map<string, Map<string, string>>();
  settings: Settings | null = null;
  defaultDir = "/home/u/Documents/Tarnvale";
  pickedFolder: string | null = null;
  pickedSaveFile: string | null = null;
  pickedOpenFile: string | null = null;
  readonly textFiles = new Map<string, string>();
  readonly calls: Array<{ cmd: string; args: unknown[] }> = [];
  readonly #failures = new Map<string, unknown[]>();
  readonly #gates = new Map<string, Gate[]>();

  /** The next call of `cmd` rejects with `value`. */
  failNext(cmd: string, value: unknown = IO_ERROR): void {
    const queue = this.#failures.get(cmd) ?? [];
    queue.push(value);
    this.#failures.set(cmd, queue);
  }

  /** The next call of `cmd` waits until released. */
  holdNext(cmd: string): HeldCall {
    let reached!: () => void;
    let release!: () => void;
    const reachedPromise = new Promise<void>((r) => (reached = r));
    const released = new Promise<void>((r) => (release = r));
    const queue = this.#gates.get(cmd) ?? [];
    queue.push({ reached, released });
    this.#gates.set(cmd, queue);
    return { reached: reachedPromise, release };
  }

  files(root: string): FileMap {
    return Object.fromEntries(this.folders.get(root) ?? []);
  }

  callsOf(cmd: string): unknown[][] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  put(root: string, files: FileMap): void {
    const folder = this.folders.get(root) ?? new Map<string, string>();
    for (const [path, text] of Object.entries(files)) folder.set(path, text);
    this.folders.set(root, folder);
  }

  async #enter(cmd: string, args: unknown[]): Promise<void> {
    this.calls.push({ cmd, args });
    const gate = this.#gates.get(cmd)?.shift();
    if (gate !== undefined) {
      gate.reached();
      await gate.released;
    }
    const failure = this.#failures.get(cmd)?.shift();
    if (failure !== undefined) throw failure;
  }

  loadSettings = async (): Promise<Settings> => {
    await this.#enter("load_settings", []);
    return { dataDir: this.settings?.dataDir ?? null };
  };

  saveSettings = async (dataDir: string): Promise<null> => {
    await this.#enter("save_settings", [dataDir]);
    this.settings = { dataDir };
    return null;
  };

  defaultDataDir = async (): Promise<string> => {
    await this.#enter("default_data_dir", []);
    return this.defaultDir;
  };

  pickFolder = async (): Promise<string | null> => {
    await this.#enter("pick_folder", []);
    return this.pickedFolder;
  };

  readTree = async (root: string): Promise<Tree> => {
    await this.#enter("read_tree", [root]);
    if (this.unreadable.has(root)) throw IO_ERROR;
    const folder = this.folders.get(root);
    return { files: Object.fromEntries(folder ?? []), missing: folder === undefined, unreadable: Object.fromEntries(this.unreadableFiles.get(root) ?? []) };
  };

  /** Another program writes (text) or removes (undefined) a file. */
  external(root: string, path: string, text: string | undefined): void {
    const folder = this.folders.get(root) ?? new Map<string, string>();
    if (text === undefined) folder.delete(path);
    else folder.set(path, text);
    this.folders.set(root, folder);
  }

  markUnreadable(root: string, path: string, reason: string | undefined): void {
    const files = this.unreadableFiles.get(root) ?? new Map<string, string>();
    if (reason === undefined) files.delete(path);
    else files.set(path, reason);
    this.unreadableFiles.set(root, files);
  }

  #matches(root: string, path: string, expected: string | null): boolean {
    if (this.unreadableFiles.get(root)?.has(path)) return false;
    return (this.folders.get(root)?.get(path) ?? null) === expected;
  }

  readFiles = async (root: string, paths: readonly string[]): Promise<ReadAnswer> => {
    await this.#enter("read_files", [root, [...paths]]);
    const answer: ReadAnswer = { files: {}, unreadable: {}, absent: [] };
    for (const path of paths) {
      const reason = this.unreadableFiles.get(root)?.get(path);
      const text = this.folders.get(root)?.get(path);
      if (reason !== undefined) answer.unreadable[path] = reason;
      else if (text !== undefined) answer.files[path] = text;
      else answer.absent.push(path);
    }
    return answer;
  };

  writeFilesChecked = async (root: string, files: FileMap, expected: Record<string, string | null>): Promise<CheckedAnswer> => {
    await this.#enter("write_files", [root, { ...files }, { ...expected }]);
    const changed: string[] = [];
    for (const [path, text] of Object.entries(files)) {
      if (path in expected && !this.#matches(root, path, expected[path] ?? null)) changed.push(path);
      else this.put(root, { [path]: text });
    }
    return { changed };
  };

  removeFilesChecked = async (root: string, paths: readonly string[], expected: Record<string, string>): Promise<CheckedAnswer> => {
    await this.#enter("remove_files", [root, [...paths], { ...expected }]);
    const changed: string[] = [];
    for (const path of paths) {
      if (path in expected && !this.#matches(root, path, expected[path] ?? null)) changed.push(path);
      else this.#toTrash(root, path);
    }
    return { changed };
  };

  /** What removals took out of each folder, in order, as the desktop trash keeps it. */
  readonly trash: Array<{ root: string; path: string; text: string }> = [];

  #toTrash(root: string, path: string): void {
    const text = this.folders.get(root)?.get(path);
    if (text !== undefined) this.trash.push({ root, path, text });
    this.folders.get(root)?.delete(path);
  }

  writeFiles = async (root: string, files: FileMap): Promise<null> => {
    await this.#enter("write_files", [root, { ...files }]);
    this.put(root, files);
    return null;
  };

  removeFiles = async (root: string, paths: readonly string[]): Promise<null> => {
    await this.#enter("remove_files", [root, [...paths]]);
    for (const path of paths) this.folders.get(root)?.delete(path);
    return null;
  };

  /** The folder the page asked to watch ("" once it stopped). */
  watched: string | null = null;
  readonly #folderListeners = new Set<(event: { root: string; paths: string[] }) => void>();

  watchFolder = async (root: string): Promise<null> => {
    await this.#enter("watch_folder", [root]);
    this.watched = root;
    return null;
  };

  onFolderChanged = (listener: (event: { root: string; paths: string[] }) => void): (() => void) => {
    this.#folderListeners.add(listener);
    return () => void this.#folderListeners.delete(listener);
  };

  /** What the host's watcher reports after another program changed these files. */
  folderChanged(root: string, paths: string[]): void {
    for (const listener of [...this.#folderListeners]) listener({ root, paths });
  }

  openDataDir = async (): Promise<null> => {
    await this.#enter("open_data_dir", []);
    return null;
  };

  pickSaveFile = async (defaultName: string): Promise<string | null> => {
    await this.#enter("pick_save_file", [defaultName]);
    return this.pickedSaveFile;
  };

  pickOpenFile = async (): Promise<string | null> => {
    await this.#enter("pick_open_file", []);
    return this.pickedOpenFile;
  };

  writeTextFile = async (path: string, contents: string): Promise<null> => {
    await this.#enter("write_text_file", [path, contents]);
    this.textFiles.set(path, contents);
    return null;
  };

  readTextFile = async (path: string): Promise<string> => {
    await this.#enter("read_text_file", [path]);
    const text = this.textFiles.get(path);
    if (text === undefined) throw "No such file or directory (os error 2)";
    return text;
  };
}

/** A folder that takes every write: for measuring the store alone. */
export const NO_FOLDER_HOST: FolderHost = {
  writeFilesChecked: async () => ({ changed: [] }),
  removeFilesChecked: async () => ({ changed: [] }),
  readFiles: async () => ({ files: {}, unreadable: {}, absent: [] }),
};

/** A desktop store that has loaded `initial` from `dir`, which holds exactly its files, and hears its watcher. */
export function storeOnFolder(host: MemoryHost, dir: string, initial: JournalState): JournalStore {
  host.put(dir, stateToFiles(initial));
  const store = new JournalStore({ desktop: true, host });
  store.setDataDir(dir);
  store.replaceState(initial, DiskRecord.fromTree({ files: host.files(dir) }));
  host.onFolderChanged((event) => void store.externalChange(event.root, event.paths));
  return store;
}
