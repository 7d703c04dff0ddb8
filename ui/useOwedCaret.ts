// The caret the editor owes the field after a text of its own: placed as soon as that text is
// on screen, not only at the next frame. A key pressed before that frame would otherwise land
// wherever the re-rendered field left its caret (its end), out of order with what was typed.
import { useLayoutEffect, useRef, type RefObject } from "react";
import type { OwnText } from "./ownText";
import type { TextSelection } from "./textChange";
import { useLatest } from "./useLatest";

/** Returns `placeCaret`: the selection in the focused field once the editor's text is shown. */
export function useOwedCaret(
  field: RefObject<HTMLTextAreaElement | null>,
  own: OwnText,
  onPlaced: (selection: TextSelection) => void,
): (start: number, end?: number) => void {
  const owed = useRef<TextSelection | null>(null);
  const placed = useLatest(onPlaced);

  const shown = (element: HTMLTextAreaElement) => own.shownIn(element.value);
  const pay = (selection: TextSelection) => {
    const element = field.current;
    if (element === null) return;
    owed.current = null;
    element.setSelectionRange(selection.start, selection.end);
    element.focus();
    placed.current(selection);
  };

  useLayoutEffect(() => {
    const selection = owed.current;
    const element = field.current;
    if (selection !== null && element !== null && shown(element)) pay(selection);
  });

  return (start: number, end = start) => {
    const selection = { start, end };
    const element = field.current;
    // Shift+Enter on a clip that does not end the text changes no text and renders nothing:
    // the caret must move now, or the keys typed next land in the clip.
    if (element !== null && shown(element)) {
      pay(selection);
      return;
    }
    owed.current = selection;
    requestAnimationFrame(() => {
      // Already placed when the text was committed; placing it again would undo keys typed since.
      if (owed.current === selection) pay(selection);
    });
  };
}
