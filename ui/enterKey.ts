// What Enter does in the day editor, decided from the key, its modifiers and where the caret is.

export type EnterOutcome = "ignore" | "continue" | "leave";

export interface EnterKey {
  readonly key: string;
  readonly ctrl: boolean;
  readonly meta: boolean;
  readonly alt: boolean;
  readonly shift: boolean;
}

/**
 * "continue" stays in the clip (or forces a plain break with Ctrl/Cmd), "leave" ends the
 * clip, "ignore" leaves the key to the field or to the slash menu.
 */
export function classifyEnter(press: EnterKey, triggerOpen: boolean, caretInClip: boolean): EnterOutcome {
  if (press.key !== "Enter" || press.alt || triggerOpen) return "ignore";
  if (press.ctrl || press.meta) return "continue";
  if (!caretInClip) return "ignore";
  return press.shift ? "leave" : "continue";
}
