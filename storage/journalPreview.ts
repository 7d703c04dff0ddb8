// A large journal's first frame, shown while the rest of it is still being read: the journal of
// what was read ahead, and the written days by name. It is kept beside the store's journal, never
// in it, so nothing can be filed or saved against text that has not arrived.
import { onThisDayKeys, type JournalState } from "../model/index";
import { dayOfPath, filesToState } from "./layout";
import type { TreePreview } from "./readAhead";

export interface JournalPreview {
  readonly state: JournalState;
  /** The days with a file, unsorted; those read are listed only when not blank. */
  readonly writtenDays: readonly string[];
}

/**
 * The preview of `today`'s frame, or null when the host read a different set of days than that
 * frame shows (today, and the days "On this day" lists): then only the whole journal is shown.
 */
export function journalPreview(preview: TreePreview, today: string): JournalPreview | null {
  const read = new Set<string>();
  for (const path of Object.keys(preview.tree.files)) {
    const day = dayOfPath(path);
    if (day !== undefined) read.add(day);
  }
  const listed = new Set<string>();
  for (const path of preview.days) {
    const day = dayOfPath(path);
    if (day !== undefined) listed.add(day);
  }
  const shown = [...onThisDayKeys([...listed], today), ...(listed.has(today) ? [today] : [])];
  if (shown.some((day) => !read.has(day))) return null;
  const { state } = filesToState(preview.tree.files);
  // A day read blank has no file in the journal's eyes; one not read yet is taken as written.
  const writtenDays = [...listed].filter((day) => !read.has(day) || state.journals.has(day));
  return { state, writtenDays };
}
