// Ctrl+F and Ctrl+Shift+F: which search field a key press asks for; Ctrl+E, back to the writing.
import { useEffect, useRef } from "react";

export interface KeyPress {
  readonly key: string;
  readonly code: string;
  readonly ctrlKey: boolean;
  readonly metaKey: boolean;
  readonly altKey: boolean;
  readonly shiftKey: boolean;
}

export type FindTarget = "journal" | "notebook";

function isLetter(press: KeyPress, letter: string): boolean {
  const key = press.key.toLowerCase();
  // A layout without Latin letters still has the key where the letter is.
  return key === letter || (!/^[a-z]$/.test(key) && press.code === `Key${letter.toUpperCase()}`);
}

/** Ctrl+E (Cmd+E): back to the writing from anywhere in the page. */
export function isWritingShortcut(press: KeyPress): boolean {
  return (press.ctrlKey || press.metaKey) && !press.altKey && !press.shiftKey && isLetter(press, "e");
}

/**
 * Ctrl+Shift+F always asks for the journal's search; Ctrl+F asks for the notebook's own search
 * while a notebook is shown, else for the journal's. Cmd stands for Ctrl in a browser that has it.
 */
export function findShortcut(press: KeyPress, notebookShown: boolean): FindTarget | null {
  if (!(press.ctrlKey || press.metaKey) || press.altKey || !isLetter(press, "f")) return null;
  if (press.shiftKey) return "journal";
  return notebookShown ? "notebook" : "journal";
}

/** Runs `onFind` for the search a key press anywhere in the page asks for, instead of the browser's own find. */
export function useFindShortcut(notebookShown: boolean, onFind: (target: FindTarget) => void): void {
  const latest = useRef({ notebookShown, onFind });
  latest.current = { notebookShown, onFind };
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const target = findShortcut(event, latest.current.notebookShown);
      if (target === null) return;
      event.preventDefault();
      latest.current.onFind(target);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, []);
}
