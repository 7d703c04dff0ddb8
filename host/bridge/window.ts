// The current window: its close request and destroy. Loaded on demand, so it is its own chunk.
import { hostObject } from "./hostObject";

/** Registers a handler for the window's close request; while one is registered the close waits for it. */
export function onCloseRequested(handler: () => void): () => void {
  const host = hostObject();
  if (!host) return () => {};
  return host.onCloseRequested(handler);
}

/** Destroys the window; with the last window gone the host process exits. */
export function destroy(): Promise<void> {
  const host = hostObject();
  if (!host) return Promise.resolve();
  return host.destroy();
}
