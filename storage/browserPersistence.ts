// What an ordinary browser's local storage may still hold of the journal: the record an
// earlier version of the page kept there whole, read once to move it into the journal's
// IndexedDB records (see browserRecords), then removed.
import { parseJournalState, type JournalState } from "../model/index";

export const STORAGE_KEY = "tarnvale.v2";
export const LEGACY_STORAGE_KEY = "tarnvale.v1";
export const BROWSER_STORAGE_FAILED_TEXT =
  "The browser refused to store the journal. Changes are kept only while this page stays open.";

/** The part of local storage the move uses. */
export interface StorageLike {
  getItem(key: string): string | null;
  removeItem(key: string): void;
}

/** The page's local storage, or null where there is none or a browser setting refuses it outright. */
export function pageStorage(): Storage | null {
  try {
    return typeof window === "undefined" ? null : window.localStorage;
  } catch {
    return null;
  }
}

function readItem(storage: StorageLike, key: string): string | null {
  try {
    return storage.getItem(key);
  } catch {
    return null;
  }
}

/** The journal local storage holds (the current record, else the older one), or null for none. */
export function readLocalJournal(storage: StorageLike | null): JournalState | null {
  if (storage === null) return null;
  const text = readItem(storage, STORAGE_KEY) || readItem(storage, LEGACY_STORAGE_KEY);
  return text ? parseJournalState(text) : null;
}

/** Removes both records once the journal they held is kept elsewhere. */
export function forgetLocalJournal(storage: StorageLike | null): void {
  for (const key of [STORAGE_KEY, LEGACY_STORAGE_KEY]) {
    try {
      storage?.removeItem(key);
    } catch {
      // Left behind: the move's marker keeps it from being moved in again.
    }
  }
}
