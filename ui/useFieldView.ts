// The field's selection and scroll as last seen. A text from elsewhere (another program wrote the
// day) replaces the field's value, which leaves the caret at the end; the view it had is carried
// through the change instead: a change after the selection leaves it where it was, one before it
// shifts it by the length difference, and the scroll stays.
import { useEffect, useRef, type RefObject } from "react";
import { mapSelectionFromElsewhere, type TextChange, type TextSelection } from "./textChange";

interface FieldView {
  readonly selection: TextSelection;
  readonly scrollTop: number;
  readonly scrollLeft: number;
}

/** Returns `keepThrough`: puts the field's last view back, carried through the change of `previous`; the selection it set. */
export function useFieldView(field: RefObject<HTMLTextAreaElement | null>): (change: TextChange, previous: string) => TextSelection | null {
  const view = useRef<FieldView>({ selection: { start: 0, end: 0 }, scrollTop: 0, scrollLeft: 0 });

  useEffect(() => {
    const element = field.current;
    if (element === null) return;
    const note = () => {
      view.current = {
        selection: { start: element.selectionStart, end: element.selectionEnd },
        scrollTop: element.scrollTop,
        scrollLeft: element.scrollLeft,
      };
    };
    note();
    // Each of these can move the selection or the scroll; reading both is cheap.
    const events = ["selectionchange", "select", "input", "keyup", "mouseup", "scroll"] as const;
    for (const type of events) element.addEventListener(type, note, { passive: true });
    return () => {
      for (const type of events) element.removeEventListener(type, note);
    };
  }, [field]);

  return (change, previous) => {
    const element = field.current;
    if (element === null) return null;
    const { selection, scrollTop, scrollLeft } = view.current;
    const mapped = mapSelectionFromElsewhere(selection, change, previous);
    element.setSelectionRange(mapped.start, mapped.end);
    element.scrollTop = scrollTop;
    element.scrollLeft = scrollLeft;
    view.current = { selection: mapped, scrollTop, scrollLeft };
    return mapped;
  };
}
