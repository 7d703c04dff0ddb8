// The page's whole access to the host: one function per command.
import { hostObject, type StartupAnswer } from "./hostObject";

export type FileMap = Record<string, string>;

export interface Settings {
  dataDir: string | null;
}

export interface Tree {
  files: FileMap;
  missing: boolean;
  /** Journal files that exist but cannot be read, with the reason (the host's I/O error text). */
  unreadable: Record<string, string>;
}

/** What read_files found for each path asked about. */
export interface FileSet {
  files: FileMap;
  unreadable: Record<string, string>;
  /** Paths with no file (no directory entry) at all. */
  absent: string[];
}

/** Paths a checked write or removal left alone because they no longer held the expected text. */
export interface Changed {
  changed: string[];
}

/** Which journal files changed in a watched folder, by anyone. */
export interface FolderChange {
  root: string;
  paths: string[];
}

/** True inside the desktop host; false in an ordinary browser or where no window exists. */
export function isDesktop(): boolean {
  return hostObject() !== undefined;
}

let core: Promise<typeof import("./core")> | undefined;

function call<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  core ??= import("./core");
  return core.then((m) => m.invoke<T>(cmd, args));
}

/** Start-up's reads, already on their way when the page's scripts start; null outside the host or once taken. */
export function startupReads(): Promise<StartupAnswer<Settings, Tree> | null> | null {
  return (hostObject()?.startup?.() ?? null) as Promise<StartupAnswer<Settings, Tree> | null> | null;
}

export const loadSettings = () => call<Settings>("load_settings");
export const saveSettings = (dataDir: string) => call<null>("save_settings", { dataDir });
export const defaultDataDir = () => call<string>("default_data_dir");
export const pickFolder = () => call<string | null>("pick_folder");
export const readTree = (root: string) => call<Tree>("read_tree", { root });
export const writeFiles = (root: string, files: FileMap) => call<null>("write_files", { root, files });
export const removeFiles = (root: string, paths: readonly string[]) => call<null>("remove_files", { root, paths });
export const pickSaveFile = (defaultName: string) => call<string | null>("pick_save_file", { defaultName });
export const pickOpenFile = () => call<string | null>("pick_open_file");
export const writeTextFile = (path: string, contents: string) => call<null>("write_text_file", { path, contents });
export const readTextFile = (path: string) => call<string>("read_text_file", { path });
/** Shows the journal folder in the file manager: the host's own idea of it, so it takes no path. */
export const openDataDir = () => call<null>("open_data_dir");
export const readFiles = (root: string, paths: readonly string[]) => call<FileSet>("read_files", { root, paths });
/** Writes each file only if it still holds its expected text (null: only if there is no file). */
export const writeFilesChecked = (root: string, files: FileMap, expected: Record<string, string | null>) =>
  call<Changed>("write_files", { root, files, expected });
/** Moves each file to the trash only if it still holds its expected text. */
export const removeFilesChecked = (root: string, paths: readonly string[], expected: Record<string, string>) =>
  call<Changed>("remove_files", { root, paths, expected });
/** Watches the folder for changes by anyone; "" stops watching. */
export const watchFolder = (root: string) => call<null>("watch_folder", { root });

/** Hears about changed journal files of the watched folder; a no-op outside the desktop host. */
export function onFolderChanged(listener: (event: FolderChange) => void): () => void {
  const host = hostObject();
  if (!host) return () => {};
  return host.onFolderChanged(listener);
}
