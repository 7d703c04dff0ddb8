// The journal's persistence in an ordinary browser: the whole journal in local storage,
// written on every change (there is no folder and nothing else writes the record).
import { emptyJournalState, parseJournalState, type JournalState } from "../model/index";

export const STORAGE_KEY = "tarnvale.v2";
export const LEGACY_STORAGE_KEY = "tarnvale.v1";
export const BROWSER_STORAGE_FAILED_TEXT =
  "The browser refused to store the journal. Changes are kept only while this page stays open.";

/** The part of local storage the store uses. */
export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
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

/** The stored journal, and whether it came from the older record (and so must be written anew). */
export function loadBrowserStorage(storage: StorageLike | null): { state: JournalState; migrated: boolean } {
  if (storage === null) return { state: emptyJournalState(), migrated: false };
  const current = readItem(storage, STORAGE_KEY);
  if (current) return { state: parseJournalState(current), migrated: false };
  const legacy = readItem(storage, LEGACY_STORAGE_KEY);
  if (legacy) return { state: parseJournalState(legacy), migrated: true };
  return { state: emptyJournalState(), migrated: false };
}

/**
 * Stores the whole journal. Answers the message to show: the refusal's, null once a write
 * succeeds after a refusal, or `current` unchanged (other messages belong to their owners).
 */
export function storeInBrowser(storage: StorageLike | null, state: JournalState, current: string | null): string | null {
  if (storage === null) return current;
  try {
    storage.setItem(STORAGE_KEY, JSON.stringify(state));
  } catch {
    return BROWSER_STORAGE_FAILED_TEXT;
  }
  return current === BROWSER_STORAGE_FAILED_TEXT ? null : current;
}
