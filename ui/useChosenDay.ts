// The chosen day of one or more month grids, with the focus following it when a key or click moved it.
import { useCallback, useLayoutEffect, useRef, useState, type RefObject } from "react";

export function useChosenDay(initial: string): [string, (day: string) => void, (day: string) => void, RefObject<HTMLDivElement | null>] {
  const [chosen, setChosen] = useState(initial);
  const container = useRef<HTMLDivElement>(null);
  const focusPending = useRef(false);
  /** Moves the choice and the focus with it. */
  const choose = useCallback((day: string) => {
    focusPending.current = true;
    setChosen(day);
  }, []);
  useLayoutEffect(() => {
    if (!focusPending.current) return;
    focusPending.current = false;
    container.current?.querySelector<HTMLElement>(`[data-day="${chosen}"]`)?.focus();
  }, [chosen]);
  return [chosen, choose, setChosen, container];
}
