/** One command's outcome as the host answers it. */
export type Answer<T> = { ok: true; value: T } | { ok: false; error: unknown };

/**
 * Start-up's reads, asked for before the page's own scripts run: the settings, the default folder
 * where none is remembered (else null), and the folder to open with its tree (null when neither
 * answered a folder).
 */
export interface StartupAnswer<Settings, Tree> {
  settings: Answer<Settings>;
  defaultDataDir: Answer<string> | null;
  root: string | null;
  tree: Answer<Tree> | null;
  /**
   * Present for a large journal: every day file's path. `tree` then holds only what the first
   * frame shows (the sidecar, the notebooks, the days sharing today's month and day), and the
   * whole journal is read_tree's to bring.
   */
  preview?: string[];
}

// The object the host injects into every page it serves, before the page's own scripts run.
export interface HostObject {
  /** The start-up answer, once (null after, or when the host did not answer it). */
  startup?(): Promise<StartupAnswer<unknown, unknown> | null> | null;
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  onCloseRequested(listener: () => void): () => void;
  onFolderChanged(listener: (event: { root: string; paths: string[] }) => void): () => void;
  destroy(): Promise<void>;
}

export const HOST_OBJECT_NAME = "__tarnvaleHost";

export function hostObject(): HostObject | undefined {
  if (typeof window === "undefined") return undefined;
  return (window as unknown as Record<string, HostObject | undefined>)[HOST_OBJECT_NAME];
}
