/**
 * Notebook log entries: the entry text of a filed clip and the substring edits
 * that append, find and revise entries. Notebooks are never parsed; a missing notebook
 * counts as the empty text.
 */
import { isBlank } from "./whitespace";

/** The day, a space, an em dash (U+2014) and a space. */
export function logEntryPrefix(day: string): string {
  return `${day} \u2014 `;
}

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

/** The last occurrence of the old entry replaced by the new one; the text unchanged when there is none. */
export function replaceLastLogEntry(notebook: string, day: string, oldText: string, newText: string): string {
  const oldEntry = formatLogEntry(day, oldText);
  const at = notebook.lastIndexOf(oldEntry);
  if (at < 0) return notebook;
  return notebook.slice(0, at) + formatLogEntry(day, newText) + notebook.slice(at + oldEntry.length);
}

/** Whether the entry occurs in the notebook text (never in an empty one). */
export function hasLogEntry(notebook: string, day: string, text: string): boolean {
  return notebook !== "" && notebook.includes(formatLogEntry(day, text));
}

/**
 * The notebook after an edit of a filed clip: the old entry replaced when it is there;
 * otherwise the new entry appended, unless it is already there or the notebook is blank.
 */
export function reviseLogEntry(notebook: string, day: string, oldText: string, newText: string): string {
  const replaced = replaceLastLogEntry(notebook, day, oldText, newText);
  if (replaced !== notebook) return replaced;
  if (isBlank(notebook) || hasLogEntry(notebook, day, newText)) return notebook;
  return appendLogEntry(notebook, day, newText);
}
