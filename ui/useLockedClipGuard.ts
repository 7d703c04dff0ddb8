// The day editor's guard of locked clips: every way the field can change its text is described
// as one change and put to the one filter (`refusesChange`), before it happens where the
// platform lets it be cancelled, and after it (the field's change event) where it does not.
import { useEffect, useRef, type ClipboardEvent, type KeyboardEvent, type RefObject } from "react";
import type { Clip } from "../model/index";
import { refusesChange, type ClipGuard } from "./clipProtection";
import { changeBetween, EDITOR_INPUT, selectionChange, type TextChange, type TextSelection } from "./textChange";
import { useLatest } from "./useLatest";

export interface LockedClipGuardInput {
  readonly field: RefObject<HTMLTextAreaElement | null>;
  readonly value: string;
  readonly keywords: Iterable<string>;
  readonly locked: readonly Clip[];
  /** Puts back the text a refused drop had taken its moved text from, with that selection. */
  readonly restoreDrag: (text: string, selection: TextSelection) => void;
}

export interface LockedClipGuard {
  /** Cancels a typing key whose change the filter refuses; true when it did. */
  readonly onKey: (event: KeyboardEvent<HTMLTextAreaElement>, selection: TextSelection) => boolean;
  readonly onCut: (event: ClipboardEvent<HTMLTextAreaElement>) => void;
  readonly onPaste: (event: ClipboardEvent<HTMLTextAreaElement>) => void;
  /**
   * The backstop for what got past the checks before it (an input method, a drop): the field's
   * new text as a change, or null when it is refused and the field has been put back.
   */
  readonly fieldChanged: (text: string) => TextChange | null;
}

function selectionOf(element: HTMLTextAreaElement): TextSelection {
  return { start: element.selectionStart, end: element.selectionEnd };
}

/** Line ends as a text area stores them. */
function fieldText(text: string): string {
  return text.replace(/\r\n?/g, "\n");
}

/** What an input will put in place of the selection, where before-input tells it exactly. */
function insertedBy(event: InputEvent): string | null {
  if (event.inputType === "insertText") return event.data;
  if (event.inputType === "insertLineBreak" || event.inputType === "insertParagraph") return "\n";
  return null;
}

/** A key's change, as before-input would describe it: Backspace, Delete and single characters. */
function keyChange(event: KeyboardEvent, selection: TextSelection): TextChange | null {
  const { key } = event;
  if (event.ctrlKey || event.metaKey || event.altKey) return null;
  if (key === "Backspace") return selectionChange(selection, "deleteContentBackward");
  if (key === "Delete") return selectionChange(selection, "deleteContentForward");
  return [...key].length === 1 ? selectionChange(selection, "insertText", key) : null;
}

export function useLockedClipGuard({ field, value, keywords, locked, restoreDrag }: LockedClipGuardInput): LockedClipGuard {
  const guard: ClipGuard = { text: value, locked, keywords };
  const latest = useLatest({ guard, restoreDrag });
  // The selection before the latest input, to put back when the backstop refuses its change.
  const selectionBeforeInput = useRef<TextSelection | null>(null);

  // Before-input carries the input type (typing, deletions, drops, undo, input methods);
  // React's own before-input event does not, so the native one is used.
  useEffect(() => {
    const element = field.current;
    if (element === null) return;
    // A drag that moves text deletes it at its source before the drop is checked: when the
    // drop is refused, the moved text goes back where it was.
    let dragSource: { text: string; selection: TextSelection } | null = null;
    const onBeforeInput = (event: InputEvent) => {
      const selection = selectionOf(element);
      const inputType = event.inputType ?? "";
      selectionBeforeInput.current = selection;
      const { guard: now, restoreDrag: restore } = latest.current;
      const refused = refusesChange(selectionChange(selection, inputType, insertedBy(event)), now);
      if (refused) event.preventDefault();
      if (inputType === "deleteByDrag" && !refused) {
        dragSource = { text: now.text, selection };
      } else if (inputType === "insertFromDrop") {
        if (refused && dragSource !== null) restore(dragSource.text, dragSource.selection);
        dragSource = null;
      }
    };
    // A move onto another element deletes here and inserts there: nothing to put back later.
    const onDragEnd = () => {
      dragSource = null;
    };
    element.addEventListener("beforeinput", onBeforeInput);
    element.addEventListener("dragend", onDragEnd);
    return () => {
      element.removeEventListener("beforeinput", onBeforeInput);
      element.removeEventListener("dragend", onDragEnd);
    };
  }, [field, latest]);

  const refuseClipboard = (inputType: string, insert: (event: ClipboardEvent<HTMLTextAreaElement>) => string | null) => {
    return (event: ClipboardEvent<HTMLTextAreaElement>) => {
      const change = selectionChange(selectionOf(event.currentTarget), inputType, insert(event));
      if (refusesChange(change, guard)) event.preventDefault();
    };
  };

  return {
    onKey: (event, selection) => {
      const change = keyChange(event, selection);
      if (change === null || !refusesChange(change, guard)) return false;
      event.preventDefault();
      return true;
    },
    onCut: refuseClipboard("deleteByCut", () => ""),
    onPaste: refuseClipboard("insertFromPaste", (event) => {
      const text = event.clipboardData?.getData("text/plain");
      return text === undefined ? null : fieldText(text);
    }),
    fieldChanged: (text) => {
      const change = changeBetween(value, text, EDITOR_INPUT.fieldChanged);
      if (!refusesChange(change, guard)) return change;
      const element = field.current;
      if (element !== null) {
        element.value = value;
        const before = selectionBeforeInput.current;
        if (before !== null) element.setSelectionRange(Math.min(before.start, value.length), Math.min(before.end, value.length));
      }
      return null;
    },
  };
}
