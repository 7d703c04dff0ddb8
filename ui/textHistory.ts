// Undo and redo for the writing surfaces. The browser's own history cannot serve them: Chromium
// ends a typed run at every change of the page's element tree, and the highlight layer changes
// with every key, so its undo took back one character at a time. This history is the text field's
// own: a typed run is one step, as in a plain text area, and every step is checked before it is
// applied, so an undo never reaches into a filed clip.
import { useEffect, useLayoutEffect, useRef, type RefObject } from "react";
import { applyChange, changeBetween, mapSelection, type TextChange, type TextSelection } from "./textChange";
import { useLatest } from "./useLatest";

/** Kinds of input that continue a run: typing (line breaks included), deleting, an input method's text. */
export type RunKind = "insert" | "delete" | "compose";

interface Step {
  before: string;
  beforeSelection: TextSelection;
  after: string;
  afterSelection: TextSelection;
  /** The run this step still takes keys into, or null once it is closed. */
  run: RunKind | null;
}

export interface Restored {
  readonly text: string;
  readonly selection: TextSelection;
}

const MAX_STEPS = 100;
/** Steps keep whole texts: beyond this many characters the oldest are forgotten. */
const MAX_CHARACTERS = 16_000_000;

const RUNS: Readonly<Record<string, RunKind>> = {
  insertText: "insert",
  insertLineBreak: "insert",
  insertParagraph: "insert",
  deleteContentBackward: "delete",
  deleteContentForward: "delete",
  insertCompositionText: "compose",
};

/** The run an input of this type belongs to, or null for an input that is a step of its own (a paste, a drop, a cut). */
export function runOf(inputType: string): RunKind | null {
  return RUNS[inputType] ?? null;
}

export interface HistoryKeyPress {
  readonly key: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

/** Ctrl or Cmd with Z undoes, with Shift (or Ctrl+Y) redoes. */
export function historyKey(press: HistoryKeyPress): "undo" | "redo" | null {
  if (press.altKey || press.ctrlKey === press.metaKey) return null;
  const key = press.key.toLowerCase();
  if (key === "z") return press.shiftKey ? "redo" : "undo";
  return key === "y" && !press.shiftKey ? "redo" : null;
}

function continues(step: Step, run: RunKind, before: string, selection: TextSelection): boolean {
  if (step.run !== run || step.after !== before) return false;
  if (run === "compose") return true;
  const at = step.afterSelection;
  return at.start === at.end && selection.start === selection.end && selection.start === at.start;
}

export class TextHistory {
  readonly #undo: Step[] = [];
  readonly #redo: Step[] = [];

  /** A change of the text: it joins the open run when it goes on where that run stopped. */
  record(before: string, after: string, beforeSelection: TextSelection, afterSelection: TextSelection, run: RunKind | null): void {
    if (before === after) return;
    this.#redo.length = 0;
    const top = this.#undo.at(-1);
    if (run !== null && top !== undefined && continues(top, run, before, beforeSelection)) {
      top.after = after;
      top.afterSelection = afterSelection;
      return;
    }
    this.#undo.push({ before, beforeSelection, after, afterSelection, run });
    let characters = 0;
    for (const step of this.#undo) characters += step.after.length;
    while (this.#undo.length > MAX_STEPS || (this.#undo.length > 1 && characters > MAX_CHARACTERS)) {
      characters -= (this.#undo.shift() as Step).after.length;
    }
  }

  /** The next change starts a step of its own. */
  endRun(): void {
    const top = this.#undo.at(-1);
    if (top !== undefined) top.run = null;
  }

  /**
   * Another program's change of `previous`, the text the last step left (taken in, never itself a step): every
   * step is carried through it, so an undo takes back the person's own change and keeps the other
   * program's. A step whose own change the other program's touches cannot be carried: it and the
   * ones before it are forgotten. What was undone is forgotten, as after any new change.
   */
  tookIn(previous: string, change: TextChange): void {
    this.#redo.length = 0;
    // Steps that do not end in the text changed describe another text: none can be carried.
    if (this.#undo.at(-1)?.after !== previous) {
      this.#undo.length = 0;
      return;
    }
    let outside = change;
    for (let i = this.#undo.length - 1; i >= 0; i--) {
      const step = this.#undo[i] as Step;
      const own = changeBetween(step.before, step.after, "");
      const ownEnd = own.from + (own.insert?.length ?? 0);
      let inBefore: TextChange;
      if (outside.to <= own.from) inBefore = outside;
      else if (outside.from >= ownEnd) {
        const shift = own.to - ownEnd;
        inBefore = { ...outside, from: outside.from + shift, to: outside.to + shift };
      } else {
        this.#undo.splice(0, i + 1);
        return;
      }
      step.after = applyChange(step.after, outside);
      step.afterSelection = mapSelection(step.afterSelection, outside);
      step.before = applyChange(step.before, inBefore);
      step.beforeSelection = mapSelection(step.beforeSelection, inBefore);
      step.run = null;
      outside = inBefore;
    }
  }

  /** The text before the last step, when `current` is still what it left and `allowed` takes it; else null. */
  undo(current: string, allowed: (text: string) => boolean): Restored | null {
    return this.#move(this.#undo, this.#redo, current, allowed, (step) => [step.after, { text: step.before, selection: step.beforeSelection }]);
  }

  redo(current: string, allowed: (text: string) => boolean): Restored | null {
    return this.#move(this.#redo, this.#undo, current, allowed, (step) => [step.before, { text: step.after, selection: step.afterSelection }]);
  }

  #move(
    from: Step[],
    to: Step[],
    current: string,
    allowed: (text: string) => boolean,
    ends: (step: Step) => [string, Restored],
  ): Restored | null {
    const step = from.at(-1);
    if (step === undefined) return null;
    const [expected, restored] = ends(step);
    // The text changed by other means (another program's change taken in): the steps no longer
    // describe it, and applying one would throw that change away.
    if (expected !== current) {
      this.#undo.length = 0;
      this.#redo.length = 0;
      return null;
    }
    if (!allowed(restored.text)) return null;
    from.pop();
    to.push(step);
    // What is typed after an undo or a redo is a step of its own.
    step.run = null;
    this.endRun();
    return restored;
  }
}

export interface HistoryTarget {
  /** Whether the field may take this text in place of the current one. */
  allowed(current: string, text: string): boolean;
  /** Shows the restored text and selection. */
  apply(restored: Restored): void;
}

/**
 * A text field's history: its keys and the browser's undo and redo commands are taken over.
 * `apply` shows a restored text and its selection, and says whether it took it. A new `scope`
 * (another day or notebook) starts an empty history.
 */
export function useTextHistory(field: RefObject<HTMLTextAreaElement | null>, scope: string, target: HistoryTarget) {
  const history = useRef<TextHistory | null>(null);
  const before = useRef<{ selection: TextSelection; run: RunKind | null } | null>(null);
  const targetRef = useLatest(target);
  useLayoutEffect(() => {
    history.current = new TextHistory();
  }, [scope]);

  useEffect(() => {
    const element = field.current;
    if (element === null) return;
    const step = (direction: "undo" | "redo") => {
      if (element.readOnly) return;
      const current = element.value;
      const restored = history.current?.[direction](current, (text) => targetRef.current.allowed(current, text));
      if (restored != null) targetRef.current.apply(restored);
    };
    const onKeyDown = (event: KeyboardEvent) => {
      const direction = event.isComposing ? null : historyKey(event);
      if (direction === null) return;
      event.preventDefault();
      step(direction);
    };
    const onBeforeInput = (event: InputEvent) => {
      if (event.inputType === "historyUndo" || event.inputType === "historyRedo") {
        event.preventDefault();
        step(event.inputType === "historyUndo" ? "undo" : "redo");
        return;
      }
      before.current = { selection: { start: element.selectionStart, end: element.selectionEnd }, run: runOf(event.inputType ?? "") };
    };
    element.addEventListener("keydown", onKeyDown);
    element.addEventListener("beforeinput", onBeforeInput);
    return () => {
      element.removeEventListener("keydown", onKeyDown);
      element.removeEventListener("beforeinput", onBeforeInput);
    };
  }, [field, targetRef]);

  return {
    /** The field changed its own text (typing, a paste, a drop): `after` is on screen now. */
    changed(previous: string, after: string): void {
      const element = field.current;
      const selection = element === null ? { start: after.length, end: after.length } : { start: element.selectionStart, end: element.selectionEnd };
      const input = before.current;
      before.current = null;
      history.current?.record(previous, after, input?.selection ?? selection, selection, input?.run ?? null);
    },
    /** Another program's change of the text on screen was taken in: the steps are carried through it. */
    tookIn(previous: string, change: TextChange): void {
      history.current?.tookIn(previous, change);
    },
    /** The editor changed the text itself (a continued clip, a picked keyword): a step of its own. */
    edited(previous: string, after: string, caret: number): void {
      const element = field.current;
      const selection = element === null ? { start: caret, end: caret } : { start: element.selectionStart, end: element.selectionEnd };
      history.current?.record(previous, after, selection, { start: caret, end: caret }, null);
    },
  };
}
