/**
 * Notebook log entries: the entry text of a filed clip and the edits that append, find and
 * revise entries. Notebooks are never parsed: an entry is found as its exact text standing
 * where an entry can stand. A missing notebook counts as the empty text.
 */
import { commonPrefixLength, commonSuffixLength } from "./commonEnds";
import { isBlank } from "./whitespace";

/** The day, a space, an em dash (U+2014) and a space. */
export function logEntryPrefix(day: string): string {
  return `${day} \u2014 `;
}

/** The source of a pattern that matches a log entry's date prefix, the day as its one group. */
export const LOG_PREFIX_PATTERN = String.raw`([0-9]{4}-[0-9]{2}-[0-9]{2}) \u2014 `;
/** How long a date prefix is. */
export const LOG_PREFIX_LENGTH = logEntryPrefix("0000-00-00").length;

/** The prefix and first line, every further line after a tab, then an empty line. */
export function formatLogEntry(day: string, text: string): string {
  let end = text.length;
  while (end > 0 && text.charCodeAt(end - 1) === 0x0a) end--;
  const lines = text.slice(0, end).split("\n");
  return logEntryPrefix(day) + lines.join("\n\t") + "\n\n";
}

/** The notebook text with the entry at its end (after a line break if the text does not end with one). */
export function appendLogEntry(notebook: string, day: string, text: string): string {
  const entry = formatLogEntry(day, text);
  if (notebook === "") return entry;
  return notebook.endsWith("\n") ? notebook + entry : notebook + "\n" + entry;
}

/**
 * Where the last occurrence of `entry` stands as an entry of its own: at the notebook's start
 * or after a blank line, as entries follow one another; failing that, at a line start after
 * other text, where an entry appended to a note without a blank line stands. Elsewhere, in
 * the middle of a line (another entry, or the user's own note quoting it), it is only text.
 * Every entry ends with its own blank line, so a match always ends where an entry ends. -1: none.
 */
function lastEntryAt(notebook: string, entry: string): number {
  let afterText = -1;
  for (let at = notebook.lastIndexOf(entry); at >= 0; at = at === 0 ? -1 : notebook.lastIndexOf(entry, at - 1)) {
    if (at === 0 || (notebook.charCodeAt(at - 1) === 0x0a && (at === 1 || notebook.charCodeAt(at - 2) === 0x0a))) return at;
    if (afterText < 0 && notebook.charCodeAt(at - 1) === 0x0a) afterText = at;
  }
  return afterText;
}

/** The last occurrence of the old entry replaced by the new one; the text unchanged when there is none. */
export function replaceLastLogEntry(notebook: string, day: string, oldText: string, newText: string): string {
  const oldEntry = formatLogEntry(day, oldText);
  const at = lastEntryAt(notebook, oldEntry);
  if (at < 0) return notebook;
  return notebook.slice(0, at) + formatLogEntry(day, newText) + notebook.slice(at + oldEntry.length);
}

/** Where the clip's entry last stands as an entry in the notebook text, or -1. */
export function logEntryStart(notebook: string, day: string, text: string): number {
  return notebook === "" ? -1 : lastEntryAt(notebook, formatLogEntry(day, text));
}

/** Whether the entry occurs in the notebook text as an entry (never in an empty one). */
export function hasLogEntry(notebook: string, day: string, text: string): boolean {
  return notebook !== "" && lastEntryAt(notebook, formatLogEntry(day, text)) >= 0;
}

/**
 * The notebook after an edit of a filed clip: the old entry replaced when it is there, or the
 * entry that is no other record's (`others`, the texts of the day's other records of the notebook);
 * otherwise the new entry appended, unless it is already there or the notebook is blank.
 */
export function reviseLogEntry(notebook: string, day: string, oldText: string, newText: string, others: readonly string[] = []): string {
  const replaced = replaceLastLogEntry(notebook, day, oldText, newText);
  if (replaced !== notebook) return replaced;
  // Reworded elsewhere: the revision still replaces the clip's own entry, in whatever form it stands.
  const reworded = replaceRewordedLogEntry(notebook, day, oldText, others, newText);
  if (reworded !== notebook) return reworded;
  if (isBlank(notebook) || hasLogEntry(notebook, day, newText)) return notebook;
  return appendLogEntry(notebook, day, newText);
}

/**
 * The day's entries that stand as entries of their own (at the notebook's start or after a blank
 * line), each as its start and its whole text up to and with its blank line.
 */
function entriesOfDay(notebook: string, day: string): Array<{ at: number; entry: string }> {
  const prefix = logEntryPrefix(day);
  const found: Array<{ at: number; entry: string }> = [];
  for (let at = notebook.indexOf(prefix); at >= 0; at = notebook.indexOf(prefix, at + 1)) {
    if (at !== 0 && !(notebook.charCodeAt(at - 1) === 0x0a && (at === 1 || notebook.charCodeAt(at - 2) === 0x0a))) continue;
    const end = notebook.indexOf("\n\n", at);
    found.push({ at, entry: notebook.slice(at, end < 0 ? notebook.length : end + 2) });
  }
  return found;
}

/**
 * The clip's entry replaced where another program (or the person) reworded it: among the day's
 * entries, the one that is no other record's entry (`others`: their texts) and still begins or ends
 * as the old entry did (half of it at least), when there is exactly one. The text unchanged when the
 * entry cannot be told apart: a paragraph of the person's own is never taken for it.
 */
export function replaceRewordedLogEntry(notebook: string, day: string, oldText: string, others: readonly string[], newText: string): string {
  const known = new Set(others.map((text) => formatLogEntry(day, text)));
  const old = formatLogEntry(day, oldText);
  const prefix = logEntryPrefix(day).length;
  const half = Math.max(1, Math.ceil((old.length - prefix) / 2));
  const alike = (entry: string) =>
    commonPrefixLength(entry, old) - prefix >= half || commonSuffixLength(entry.slice(prefix), old.slice(prefix)) - 2 >= half;
  const strangers = entriesOfDay(notebook, day).filter(({ entry }) => !known.has(entry) && alike(entry));
  if (strangers.length !== 1) return notebook;
  const { at, entry } = strangers[0]!;
  return notebook.slice(0, at) + formatLogEntry(day, newText) + notebook.slice(at + entry.length);
}
