// The store's snapshot as React state: every notification renders the newest snapshot.
import { useSyncExternalStore } from "react";
import type { Snapshot } from "../storage/store";

export interface SnapshotSource {
  subscribe(listener: () => void): () => void;
  getSnapshot(): Snapshot;
}

export function useJournalStore(store: SnapshotSource): Snapshot {
  return useSyncExternalStore(store.subscribe, store.getSnapshot);
}
