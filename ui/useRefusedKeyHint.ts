// The hint shown at the caret when a key is refused in a filed clip: once per clip, until the
// caret leaves it, so held or repeated keys show and say it once.
import { useEffect, useRef, useState, type RefObject } from "react";
import { measureCaret } from "./measure";

export const REFUSED_KEY_HINT = "Filed. Double-click or F2 to edit.";
/** How long the hint stays, in milliseconds, when the caret does not leave the clip first. */
const HINT_LIFETIME = 4000;
const HINT_GAP = 4;

export interface RefusedKeyHint {
  /** where it shows, in viewport pixels, or null while hidden */
  readonly at: { readonly top: number; readonly left: number } | null;
  /** A key was refused in the clip starting at `clipStart`, the caret at `caret`; true when that is the first since the caret came into it. */
  readonly refused: (clipStart: number, caret: number) => boolean;
  /** The caret now stands in the clip starting there, or in none. */
  readonly caretIn: (clipStart: number | null) => void;
}

export function useRefusedKeyHint(field: RefObject<HTMLTextAreaElement | null>): RefusedKeyHint {
  const hinted = useRef<number | null>(null);
  const [at, setAt] = useState<{ top: number; left: number } | null>(null);
  useEffect(() => {
    if (at === null) return;
    const timer = setTimeout(() => setAt(null), HINT_LIFETIME);
    return () => clearTimeout(timer);
  }, [at]);
  return {
    at,
    refused: (clipStart, caret) => {
      if (hinted.current === clipStart) return false;
      hinted.current = clipStart;
      const element = field.current;
      if (element !== null) {
        const box = measureCaret(element, caret);
        setAt({ top: box.top + box.height + HINT_GAP, left: box.left });
      }
      return true;
    },
    caretIn: (clipStart) => {
      if (hinted.current === null || hinted.current === clipStart) return;
      hinted.current = null;
      setAt(null);
    },
  };
}
