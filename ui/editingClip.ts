// The one filed clip that a double click opened for editing, followed by its position.
import { findClips, type Clip } from "../model/index";

/** The clip that starts at `start`, or else the first that holds it. */
function clipOf(clips: readonly Clip[], start: number): Clip | undefined {
  return clips.find((clip) => clip.tokenStart === start) ?? clips.find((clip) => clip.tokenStart <= start && start <= clip.contentEnd);
}

/**
 * Where the clip in editing starts after a change, or null when no clip of the new text
 * can be it: the nearest clip of the same keyword (any clip when none has it).
 */
export function reanchorEditingClip(
  previousText: string,
  newText: string,
  keywords: ReadonlyArray<string>,
  editingStart: number,
): number | null {
  const fresh = findClips(newText, keywords);
  if (fresh.length === 0) return null;
  const old = clipOf(findClips(previousText, keywords), editingStart);
  if (old === undefined) {
    return fresh.find((clip) => clip.tokenStart <= editingStart && editingStart <= clip.contentEnd)?.tokenStart ?? null;
  }
  const sameSlug = fresh.filter((clip) => clip.slug === old.slug);
  const candidates = sameSlug.length > 0 ? sameSlug : fresh;
  let best = candidates[0] as Clip;
  for (const clip of candidates) {
    if (Math.abs(clip.tokenStart - old.tokenStart) < Math.abs(best.tokenStart - old.tokenStart)) best = clip;
  }
  return best.tokenStart;
}

/** Whether the selection still meets the clip in editing; editing ends when it does not. */
export function selectionTouchesEditingClip(
  text: string,
  keywords: ReadonlyArray<string>,
  editingStart: number,
  selectionStart: number,
  selectionEnd: number,
): boolean {
  const clip = clipOf(findClips(text, keywords), editingStart);
  if (clip === undefined) return false;
  return Math.min(selectionStart, selectionEnd) <= clip.contentEnd && Math.max(selectionStart, selectionEnd) >= clip.tokenStart;
}
