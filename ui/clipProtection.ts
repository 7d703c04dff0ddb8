// The rules that keep filed clips from being changed through the day editor: one filter that
// every change passes, whichever way it comes (typing, keys, cut, paste, drop, an input
// method, undo, the editor's own edits, the field's change event).
import { findClips, type Clip } from "../model/index";
import { applyChange, EDITOR_INPUT, type TextChange } from "./textChange";

/** Backward deletions that may start right at a clip's "/": they remove what precedes it. */
const BACKWARD_DELETIONS: ReadonlySet<string> = new Set([
  "deleteContentBackward",
  "deleteWordBackward",
  "deleteSoftLineBackward",
  "deleteByDrag",
]);

/** The editor's own changes whose outcome is known in full: the outcome alone is judged. */
const JUDGED_BY_OUTCOME: ReadonlySet<string> = new Set([
  EDITOR_INPUT.leaveClip,
  EDITOR_INPUT.pickKeyword,
  EDITOR_INPUT.dismissQuery,
  EDITOR_INPUT.restoreDrag,
  EDITOR_INPUT.fieldChanged,
  EDITOR_INPUT.outside,
  EDITOR_INPUT.undo,
  EDITOR_INPUT.redo,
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
  if (inputType === EDITOR_INPUT.clipBreak) return a <= E && b >= T; // an end within the clip, or across it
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
  keywords: Iterable<string>,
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

/** What a change is judged against: the text it applies to, its locked clips and the keywords. */
export interface ClipGuard {
  readonly text: string;
  readonly locked: readonly ClipExtent[];
  readonly keywords: Iterable<string>;
}

/**
 * The one filter: a change is refused when the range it is made at touches a locked clip (by the
 * rules of its input type), or when its outcome is known and no longer holds every locked clip.
 */
export function refusesChange(change: TextChange, guard: ClipGuard): boolean {
  if (guard.locked.length === 0) return false;
  if (!JUDGED_BY_OUTCOME.has(change.inputType) && editTouchesLockedClip(change.from, change.to, change.inputType, guard.locked)) {
    return true;
  }
  return change.insert !== null && changeDropsLockedClip(guard.text, applyChange(guard.text, change), guard.locked, guard.keywords);
}
