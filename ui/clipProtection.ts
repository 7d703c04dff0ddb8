// The rules that keep filed clips from being changed through the day editor's text field.
import { findClips, type Clip } from "../model/index";

/** Backward deletions that may start right at a clip's "/": they remove what precedes it. */
const BACKWARD_DELETIONS: ReadonlySet<string> = new Set([
  "deleteContentBackward",
  "deleteWordBackward",
  "deleteSoftLineBackward",
  "deleteByDrag",
]);

type ClipExtent = Pick<Clip, "tokenStart" | "contentEnd">;

/** Whether the position lies within the clip, from its "/" to its end, both included. */
export function positionInClip(position: number, clip: ClipExtent): boolean {
  return clip.tokenStart <= position && position <= clip.contentEnd;
}

/** Whether an edit of the selection with this input type would change the clip. */
export function editTouchesClip(selectionStart: number, selectionEnd: number, inputType: string, clip: ClipExtent): boolean {
  const a = Math.min(selectionStart, selectionEnd);
  const b = Math.max(selectionStart, selectionEnd);
  const T = clip.tokenStart;
  const E = clip.contentEnd;
  if (a < b) return a < E && b > T;
  if (BACKWARD_DELETIONS.has(inputType)) return T < a && a <= E;
  return T <= a && a <= E;
}

export function editTouchesLockedClip(
  selectionStart: number,
  selectionEnd: number,
  inputType: string,
  lockedClips: readonly ClipExtent[],
): boolean {
  return lockedClips.some((clip) => editTouchesClip(selectionStart, selectionEnd, inputType, clip));
}

/** Whether a selection has an end inside a locked clip or covers part of one (Enter is then refused). */
export function selectionMeetsLockedClip(
  selectionStart: number,
  selectionEnd: number,
  lockedClips: readonly ClipExtent[],
): boolean {
  const low = Math.min(selectionStart, selectionEnd);
  const high = Math.max(selectionStart, selectionEnd);
  return lockedClips.some(
    (clip) =>
      positionInClip(selectionStart, clip) ||
      positionInClip(selectionEnd, clip) ||
      (low < clip.contentEnd && high > clip.tokenStart),
  );
}

function clipSource(text: string, clip: ClipExtent): string {
  return text.slice(clip.tokenStart, clip.contentEnd);
}

/**
 * Whether the new text lost a locked clip: every locked clip must still stand, character
 * for character, as a clip of the new text, each occurrence counted once.
 */
export function changeDropsLockedClip(
  previousText: string,
  newText: string,
  lockedClips: readonly ClipExtent[],
  keywords: ReadonlyArray<string>,
): boolean {
  if (lockedClips.length === 0) return false;
  const sources = new Map<string, number>();
  for (const clip of findClips(newText, keywords)) {
    const source = clipSource(newText, clip);
    sources.set(source, (sources.get(source) ?? 0) + 1);
  }
  for (const clip of lockedClips) {
    const source = clipSource(previousText, clip);
    const count = sources.get(source) ?? 0;
    if (count === 0) return true;
    sources.set(source, count - 1);
  }
  return false;
}
