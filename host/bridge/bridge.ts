// The page's whole access to the host: one function per command.
import { hostObject } from "./hostObject";

export type FileMap = Record<string, string>;

export interface Settings {
  dataDir: string | null;
}

export interface Tree {
  files: FileMap;
  missing: boolean;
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
export const openUrl = (url: string) => call<null>("open_url", { url });
export const openDataDir = (path: string) => call<null>("open_data_dir", { path });
