/** The remembered hide-log-dates choice, kept in the page's local storage. */
import { pageStorage } from "../storage/browserPersistence";

export const HIDE_LOG_DATES_KEY = "tarnvale.hide-notebook-log-dates";

export function readHideLogDates(): boolean {
  try {
    return pageStorage()?.getItem(HIDE_LOG_DATES_KEY) === "1";
  } catch {
    return false;
  }
}

export function writeHideLogDates(hidden: boolean): void {
  const storage = pageStorage();
  if (storage === null) return;
  try {
    if (hidden) storage.setItem(HIDE_LOG_DATES_KEY, "1");
    else storage.removeItem(HIDE_LOG_DATES_KEY);
  } catch {
    // A full or locked storage: the choice still holds until the page closes.
  }
}
