// A large journal's first frame, shown while the rest of it is still being read: the journal of
// what was read ahead, and the written days by name. It is kept beside the store's journal, never
// in it, so nothing can be filed or saved against text that has not arrived.
import { makeJournalState, normalizeJournalState, onThisDayKeys, type JournalState } from "../model/index";
import { dayOfPath, filesToState, SIDECAR_NAME } from "./layout";
import type { TreePreview } from "./readAhead";

export interface JournalPreview {
  /** What was read ahead, with the filed records of the days shown only. */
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
  const { [SIDECAR_NAME]: sidecar, ...texts } = preview.tree.files;
  const lists = shownSidecar(sidecar, new Set(shown));
  if (lists === null) return null;
  const { journals, notebooks } = filesToState(texts).state;
  const state = makeJournalState(journals, lists.keywords, notebooks, lists.filed);
  // A day read blank has no file in the journal's eyes; one not read yet is taken as written.
  const writtenDays = [...listed].filter((day) => !read.has(day) || state.journals.has(day));
  return { state, writtenDays };
}

/**
 * The sidecar's keywords and the records filed from the days the frame shows (the frame needs
 * no other: a day's clips are locked by its own records). Null for a sidecar that is not plainly
 * readable, which only the whole read reports.
 */
function shownSidecar(text: string | undefined, days: ReadonlySet<string>): Pick<JournalState, "keywords" | "filed"> | null {
  if (text === undefined) return normalizeJournalState({ version: 2 });
  let value: unknown;
  try {
    value = JSON.parse(text.startsWith("\uFEFF") ? text.slice(1) : text);
  } catch {
    return null;
  }
  if (typeof value !== "object" || value === null || (value as { version?: unknown }).version !== 2) return null;
  // The journal record's own rules for keywords and filed records, as for the whole sidecar.
  const { keywords, filed } = value as { keywords?: unknown; filed?: unknown };
  const shown = Array.isArray(filed) ? filed.filter((record) => typeof record === "string" && days.has(record.slice(0, 10))) : [];
  return normalizeJournalState({ version: 2, keywords, filed: shown });
}
