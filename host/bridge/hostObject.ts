// The object the host injects into every page it serves, before the page's own scripts run.
export interface HostObject {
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
