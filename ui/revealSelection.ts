// Selects a range of a text field and scrolls the field so that the range is in view. Setting
// the selection alone does not scroll a field in every engine.
import { measureCaret } from "./measure";

export function revealSelection(field: HTMLTextAreaElement, start: number, end: number): void {
  field.focus({ preventScroll: true });
  field.setSelectionRange(start, end);
  const frame = field.getBoundingClientRect();
  const caret = measureCaret(field, start);
  const top = caret.top - frame.top;
  // A third of the way down, so that what comes before the hit shows too.
  if (top < 0 || top + caret.height > field.clientHeight) field.scrollTop += top - field.clientHeight / 3;
}
