// The links between a filed clip and its notebook entry, both ways: where the entry of a clip
// stands in its notebook, and which clip of which day an entry was filed from.
import { findClips, logEntryStart, splitLogEntries, type FiledList, type TextRange } from "../model/index";

/** The entry of a clip filed that day, without the blank line that ends it; null when the notebook holds none. */
export function entryOfClip(notebook: string, day: string, text: string): TextRange | null {
  const start = logEntryStart(notebook, day, text);
  if (start < 0) return null;
  let end = notebook.indexOf("\n\n", start);
  if (end < 0) end = notebook.length;
  return { start, end };
}

/** The entry standing at a position: its day and the clip text it holds; null outside a dated entry. */
export function entryAt(notebook: string, position: number): { day: string; text: string; dateEnd: number; start: number } | null {
  const entries = splitLogEntries(notebook);
  // The caret at the very end stands in the last entry.
  const entry = entries.find((range) => range.start <= position && position < range.end) ?? (position === notebook.length ? entries.at(-1) : undefined);
  if (entry === undefined || entry.day === null) return null;
  let end = entry.end;
  while (end > entry.bodyStart && notebook.charCodeAt(end - 1) === 0x0a) end--;
  return { day: entry.day, text: notebook.slice(entry.bodyStart, end).replaceAll("\n\t", "\n"), dateEnd: entry.start + entry.day.length, start: entry.start };
}

/**
 * The clip an entry was filed from: its day and the clip's range in that day's text. Null for an
 * entry no filed record of this notebook names (typed by hand, or reworded), or whose clip is no
 * longer in its day.
 */
export function clipOfEntry(
  slug: string,
  entry: { day: string; text: string },
  filed: FiledList,
  dayText: (day: string) => string | undefined,
  keywords: Iterable<string>,
): { day: string; selection: TextRange } | null {
  if (!filed.recordsOf(entry.day).some((record) => record.slug === slug && record.text === entry.text)) return null;
  const clip = findClips(dayText(entry.day) ?? "", keywords).find((found) => found.slug === slug && found.text === entry.text);
  return clip === undefined ? null : { day: entry.day, selection: { start: clip.tokenStart, end: clip.contentEnd } };
}
