// Who wrote the text on screen. The day editor shows the store's text; its own newest text runs
// ahead of it from a change until the store hands the same text back, and a text that arrives
// otherwise (another program wrote the day, a merge) is news the field's selection must follow.
import { useEffect, useLayoutEffect, useRef, useState, type RefObject } from "react";
import { afterPaint } from "./afterPaint";
import { changeBetween, EDITOR_INPUT, type TextChange } from "./textChange";

export class OwnText {
  /** the editor's newest text: its own last output, else the store's */
  #latest: string;
  /** output of the editor's own that has not come back from the store yet */
  #pending: string | null = null;
  /** what the field holds, as far as the editor knows */
  #shown: string;

  constructor(value: string) {
    this.#latest = value;
    this.#shown = value;
  }

  get latest(): string {
    return this.#latest;
  }

  /** What the field holds, as far as the editor knows. */
  get shown(): string {
    return this.#shown;
  }

  /** The editor produced this text itself (a continued clip, a picked keyword, an undo). */
  produced(text: string): void {
    this.#latest = text;
    this.#pending = text;
  }

  /** The field changed its own text (typing, a paste, a drop). */
  typed(text: string): void {
    this.#latest = text;
    this.#shown = text;
  }

  /**
   * The store's text as rendered. The change from what the field held, when the text came from
   * elsewhere; null when it is the editor's own or nothing changed.
   */
  received(value: string): TextChange | null {
    const before = this.#shown;
    this.#shown = value;
    if (this.#pending !== null) {
      if (value !== this.#pending) return null; // the editor's own text is still on its way
      this.#pending = null;
      this.#latest = value;
      return null;
    }
    this.#latest = value;
    return value === before ? null : changeBetween(before, value, EDITOR_INPUT.outside);
  }

  /** Whether the field shows the editor's newest text, with none of its own still on the way. */
  shownIn(fieldValue: string): boolean {
    return this.#pending === null && fieldValue === this.#latest;
  }
}

/**
 * A text longer than this reaches the field after the editor's first frame: the field lays out a
 * text of a megabyte for a second or more, and the layer already shows its first screen. Until
 * then the editor takes no input.
 */
const LARGE_FIELD = 100_000;

/**
 * The editor's text ownership for one day, and the field's text: the field is given the store's
 * text here, and only when it does not hold it already. Handing a long day to React as the field's
 * value had it read the field's whole text back and rewrite it as the default value at every key.
 * `onOutside` runs after a render that brought a text from elsewhere, with the change from what
 * the field held (`previous`). `filling` holds while a large text waits for the first frame.
 */
export function useOwnText(
  field: RefObject<HTMLTextAreaElement | null>,
  value: string,
  onOutside: (change: TextChange, previous: string) => void,
): { own: OwnText; filling: boolean } {
  const [own] = useState(() => new OwnText(value));
  const [filling, setFilling] = useState(() => value.length > LARGE_FIELD);
  const filled = useRef(false);

  // The field is given the text it opened with; a text that came meanwhile follows as news.
  useEffect(() => {
    if (!filling) return;
    return afterPaint(() => {
      const element = field.current;
      if (element !== null) fill(element, own.shown);
      filled.current = true;
      setFilling(false);
    });
  }, [field, filling, own]);

  useLayoutEffect(() => {
    const element = field.current;
    if (filling) return;
    if (element !== null && !filled.current) {
      fill(element, value);
      filled.current = true;
    } else if (element !== null && value !== own.shown) {
      element.value = value;
    }
    const previous = own.shown;
    const change = own.received(value);
    if (change !== null) onOutside(change, previous);
  });
  return { own, filling };
}

/** As in a field created with its text: the caret at the start, where focusing it scrolls to. */
function fill(element: HTMLTextAreaElement, text: string): void {
  element.value = text;
  element.setSelectionRange(0, 0);
}
