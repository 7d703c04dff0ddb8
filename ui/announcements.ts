// The words of the live region's announcements.
import type { FiledList, FiledRecord } from "../model/index";

function listed(words: readonly string[]): string {
  if (words.length <= 1) return words.join("");
  return `${words.slice(0, -1).join(", ")} and ${words[words.length - 1]}`;
}

/** Said when an edit or a change of day files clips: how many, and into which notebooks. */
export function filedAnnouncement(records: readonly FiledRecord[]): string {
  const notebooks = listed([...new Set(records.map((record) => record.slug))].map((slug) => `/${slug}`));
  return records.length === 1 ? `Clip filed to ${notebooks}.` : `${records.length} clips filed to ${notebooks}.`;
}

export function notebookEditingAnnouncement(slug: string, editing: boolean): string {
  return editing ? `Editing the ${slug} notebook.` : `The ${slug} notebook is locked.`;
}

/** The records appended to `filed` by one change, or none when it did not simply append. */
export function newlyFiled(before: FiledList, after: FiledList): readonly FiledRecord[] {
  return after.appendedTo(before);
}

/** Said as a filed clip opens for editing, where the page shows its "(in Editing)" note. */
export function clipEditingAnnouncement(slug: string): string {
  return `Clip /${slug} in editing.`;
}

export function clipLockedAgainAnnouncement(slug: string): string {
  return `Clip /${slug} locked again.`;
}

/** Said once when a key is refused inside a filed clip: how to edit it from the keyboard. */
export const LOCKED_CLIP_HINT = "This clip is filed. Press F2 to edit it.";
