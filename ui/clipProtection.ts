// The rules that keep filed clips from being changed through the day editor: one filter that
// every change passes, whichever way it comes (typing, keys, cut, paste, drop, an input
// method, undo, the editor's own edits, the field's change event).
import { clipsNear, findClips, firstClipIndex, type Clip } from "../model/index";
import { applyChange, EDITOR_INPUT, mapPosition, type TextChange } from "./textChange";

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

/** Whether the edit touches one of the locked clips (in text order): only those from its start to its end can. */
export function editTouchesLockedClip(
  selectionStart: number,
  selectionEnd: number,
  inputType: string,
  lockedClips: readonly ClipExtent[],
): boolean {
  const a = Math.min(selectionStart, selectionEnd);
  const b = Math.max(selectionStart, selectionEnd);
  for (let i = firstClipIndex(lockedClips, (clip) => clip.contentEnd >= a); i < lockedClips.length; i++) {
    const clip = lockedClips[i] as ClipExtent;
    if (clip.tokenStart > b) return false;
    if (editTouchesClip(selectionStart, selectionEnd, inputType, clip)) return true;
  }
  return false;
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

/** What a change is judged against: the text it applies to, its locked clips (clips of that text, in text order) and the keywords. */
export interface ClipGuard {
  readonly text: string;
  readonly locked: readonly ClipExtent[];
  readonly keywords: Iterable<string>;
}

/**
 * Whether every locked clip near the change stands in the new text where the change carries it:
 * the others stand anyway, so then none is lost. False says only that the whole count must decide.
 */
function nearLockedClipsStand(guard: ClipGuard, change: TextChange, newText: () => string): boolean {
  const near = clipsNear(guard.text, guard.locked, change.from, change.to);
  if (near.length === 0) return true;
  const text = newText();
  const clips = findClips(text, guard.keywords);
  // Each must have a clip of its own: two clips inside a replaced range can be carried to one place.
  let taken = -1;
  return near.every((clip) => {
    const start = mapPosition(clip.tokenStart, change, "after");
    const found = clips[firstClipIndex(clips, (c) => c.tokenStart >= start)];
    if (start <= taken || found === undefined || found.tokenStart !== start) return false;
    taken = start;
    return clipSource(text, found) === clipSource(guard.text, clip);
  });
}

/**
 * The one filter: a change is refused when the range it is made at touches a locked clip (by the
 * rules of its input type), or when its outcome is known and no longer holds every locked clip.
 * A keystroke looks only at the locked clips around it, however long the day.
 */
export function refusesChange(change: TextChange, guard: ClipGuard): boolean {
  if (guard.locked.length === 0) return false;
  if (!JUDGED_BY_OUTCOME.has(change.inputType) && editTouchesLockedClip(change.from, change.to, change.inputType, guard.locked)) {
    return true;
  }
  if (change.insert === null) return false;
  let applied: string | null = null;
  const newText = () => (applied ??= applyChange(guard.text, change));
  return !nearLockedClipsStand(guard, change, newText) && changeDropsLockedClip(guard.text, newText(), guard.locked, guard.keywords);
}
