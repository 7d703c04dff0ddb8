// Command invocation over the host's channel. Loaded on demand, so it is its own chunk.
import { hostObject } from "./hostObject";

/** Resolves with the command's result; rejects with the host's plain error string itself. */
export function invoke<T>(cmd: string, args?: Record<string, unknown>): Promise<T> {
  const host = hostObject();
  if (!host) return Promise.reject(new Error("The host bridge is not available."));
  return host.invoke(cmd, args) as Promise<T>;
}
