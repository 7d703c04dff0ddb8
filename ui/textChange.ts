// A change of a text as one value: the range of the old text it replaces, what goes in its
// place and the kind of input that makes it. Every way the day editor's text changes is
// described so, which lets one filter judge them all and lets positions (the caret, a clip's
// start) be carried through a change instead of being searched for again in the new text.

import { commonPrefixLength, commonSuffixLength } from "../model/commonEnds";

export interface TextSelection {
  readonly start: number;
  readonly end: number;
}

export interface TextChange {
  /** start of the replaced range of the old text */
  readonly from: number;
  /** end of the replaced range of the old text (exclusive) */
  readonly to: number;
  /** what takes the range's place; null while only the field knows (it has not applied the input yet) */
  readonly insert: string | null;
  /** as before-input names it ("" when there is none), or one of `EDITOR_INPUT` */
  readonly inputType: string;
}

/** The input types of changes that do not come from the field's own editing. */
export const EDITOR_INPUT = {
  /** Enter that stays in a clip (or Ctrl/Cmd+Enter anywhere) */
  clipBreak: "insertClipBreak",
  /** Shift+Enter that leaves a clip */
  leaveClip: "leaveClip",
  /** a keyword picked from the slash menu */
  pickKeyword: "insertKeyword",
  /** Escape in the slash menu */
  dismissQuery: "deleteSlashQuery",
  /** the field's text put back where a refused drop had taken it from */
  restoreDrag: "restoreDraggedText",
  /** a change the field made that was only seen afterwards (the change event) */
  fieldChanged: "fieldChanged",
  /** the store's text changed by other means (another program, a merge) */
  outside: "outsideChange",
  undo: "historyUndo",
  redo: "historyRedo",
} as const;

/** The field's selection as a change about to replace it. */
export function selectionChange(selection: TextSelection, inputType: string, insert: string | null = null): TextChange {
  const from = Math.min(selection.start, selection.end);
  const to = Math.max(selection.start, selection.end);
  return { from, to, insert, inputType };
}

/** The one replacement that turns `before` into `after`, as small as the texts' common ends allow. */
export function changeBetween(before: string, after: string, inputType: string): TextChange {
  const start = commonPrefixLength(before, after);
  const tail = commonSuffixLength(before, after, Math.min(before.length, after.length) - start);
  return { from: start, to: before.length - tail, insert: after.slice(start, after.length - tail), inputType };
}

/** The text with the change applied; its inserted text must be known. */
export function applyChange(text: string, change: TextChange): string {
  return text.slice(0, change.from) + (change.insert ?? "") + text.slice(change.to);
}

/** How a position at the very place of an insertion moves: it stays before the new text, or goes after it. */
export type Side = "before" | "after";

/**
 * Where a position of the old text stands in the new one: unchanged when the change lies after
 * it, shifted by the length difference when the change lies before it, and inside a replaced
 * range kept as far in as the new text reaches.
 */
export function mapPosition(position: number, change: TextChange, side: Side = "before"): number {
  const inserted = change.insert?.length ?? 0;
  if (position < change.from || (position === change.from && (side === "before" || change.to > change.from))) return position;
  if (position >= change.to) return position + inserted - (change.to - change.from);
  return Math.min(position, change.from + inserted);
}

export function mapSelection(selection: TextSelection, change: TextChange, side: Side = "before"): TextSelection {
  return { start: mapPosition(selection.start, change, side), end: mapPosition(selection.end, change, side) };
}

/**
 * A selection carried through a change from elsewhere (`previous` is the text it changed). Whole
 * lines put in at the start of a line go before a caret resting there: the line the person goes
 * on to write starts after them, not inside the other program's line.
 */
export function mapSelectionFromElsewhere(selection: TextSelection, change: TextChange, previous: string): TextSelection {
  const inserted = change.insert ?? "";
  const wholeLines =
    change.from === change.to && inserted.endsWith("\n") && (change.from === 0 || previous.charCodeAt(change.from - 1) === 0x0a);
  return mapSelection(selection, change, wholeLines ? "after" : "before");
}
