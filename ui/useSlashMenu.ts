// The slash menu's part of the day editor: the trigger at the caret, the keywords it offers,
// the active item, where the menu sits, and the keys and picks that complete or drop the query.
import { useCallback, useLayoutEffect, useMemo, useState, type KeyboardEvent, type RefObject } from "react";
import { slashTriggerAt, type Clip, type SlashTrigger, type TextEdit } from "../model/index";
import { positionInClip } from "./clipProtection";
import { measureCaret } from "./measure";
import {
  activeItem,
  dismissTrigger,
  filterKeywords,
  menuPlacement,
  newKeyword,
  NO_ITEM,
  pickKeyword,
  samePosition,
  stepItem,
  triggerKey,
  type MenuPosition,
  type MenuSelection,
} from "./slashMenuItems";
import { EDITOR_INPUT } from "./textChange";
import { useLatest } from "./useLatest";

const NO_SELECTION: MenuSelection = { key: "", index: 0 };
const ORIGIN: MenuPosition = { top: 0, left: 0, maxHeight: 0 };

export interface SlashMenuInput {
  readonly field: RefObject<HTMLTextAreaElement | null>;
  readonly value: string;
  readonly keywords: Iterable<string>;
  readonly caretPosition: number;
  readonly locked: readonly Clip[];
  /** Applies an edit of the menu's; the caret goes where the edit leaves it. */
  readonly commit: (edit: TextEdit, inputType: string) => void;
  /** Registers a keyword made from the menu. */
  readonly addKeyword: (slug: string) => void;
}

export interface SlashMenuState {
  /** the open trigger, or null while the menu is closed */
  readonly trigger: SlashTrigger | null;
  readonly items: readonly string[];
  /** the keyword the query would make, offered as the last item */
  readonly addable: string | null;
  /** the active item's index, `NO_ITEM` for none */
  readonly active: number;
  readonly position: MenuPosition;
  /** The menu's keys (Escape, arrows, Enter, Tab); the others keep their default. */
  readonly onKey: (event: KeyboardEvent<HTMLTextAreaElement>) => void;
  /** Stable, for the memoised menu. */
  readonly onHover: (index: number) => void;
  readonly onPick: (slug: string) => void;
  readonly onAdd: (slug: string) => void;
  /** Whether the listbox shows, with the active item's index (`NO_ITEM` for none). */
  readonly listed: boolean;
}

export function useSlashMenu({ field, value, keywords, caretPosition, locked, commit, addKeyword }: SlashMenuInput): SlashMenuState {
  const [menuSelection, setMenuSelection] = useState<MenuSelection>(NO_SELECTION);
  const [position, setPosition] = useState<MenuPosition>(ORIGIN);

  // No menu for a slash inside a locked clip: nothing there may change.
  const trigger = useMemo(() => {
    const found = slashTriggerAt(value, caretPosition);
    return found === null || locked.some((clip) => positionInClip(found.slashIndex, clip)) ? null : found;
  }, [value, caretPosition, locked]);
  const query = trigger?.query ?? null;
  const items = useMemo(() => (query === null ? [] : filterKeywords(query, keywords)), [query, keywords]);
  const addable = useMemo(() => (query === null ? null : newKeyword(query, keywords)), [query, keywords]);
  const count = items.length + (addable === null ? 0 : 1);
  const active = trigger === null ? NO_ITEM : activeItem(menuSelection, trigger, items.length);

  // The menu sits under the slash; measured only while a trigger is open, and again whenever the
  // text or the caret changes, since either can move the slash on screen (the measurement reads
  // the field itself). The trigger object changes with every text; its slash is what matters.
  const slashIndex = trigger?.slashIndex ?? null;
  useLayoutEffect(() => {
    const element = field.current;
    if (slashIndex === null || element === null) return;
    const next = menuPlacement(measureCaret(element, slashIndex), window.innerWidth, window.innerHeight);
    setPosition((current) => (samePosition(current, next) ? current : next));
  }, [field, slashIndex, value, caretPosition]);

  const pick = (slug: string) => {
    if (trigger !== null) commit(pickKeyword(value, trigger, caretPosition, slug), EDITOR_INPUT.pickKeyword);
  };
  /** The keyword registered first, so that the completed token is a clip of it at once. */
  const add = (slug: string) => {
    if (trigger === null) return;
    addKeyword(slug);
    pick(slug);
  };
  const hover = (index: number) => {
    if (trigger !== null) setMenuSelection({ key: triggerKey(trigger), index });
  };
  const latest = useLatest({ pick, add, hover });
  const onHover = useCallback((index: number) => latest.current.hover(index), [latest]);
  const onPick = useCallback((slug: string) => latest.current.pick(slug), [latest]);
  const onAdd = useCallback((slug: string) => latest.current.add(slug), [latest]);

  const onKey = (event: KeyboardEvent<HTMLTextAreaElement>) => {
    if (trigger === null) return;
    if (event.key === "Escape") {
      event.preventDefault();
      commit(dismissTrigger(value, trigger, caretPosition), EDITOR_INPUT.dismissQuery);
      return;
    }
    if (count === 0) return;
    const key = triggerKey(trigger);
    if (event.key === "ArrowDown" || event.key === "ArrowUp") {
      event.preventDefault();
      setMenuSelection({ key, index: stepItem(active, count, event.key === "ArrowDown" ? 1 : -1) });
    } else if ((event.key === "Enter" || event.key === "Tab") && active !== NO_ITEM) {
      event.preventDefault();
      const index = Math.min(active, count - 1);
      if (index < items.length) pick(items[index] as string);
      else if (addable !== null) add(addable);
    }
  };

  return { trigger, items, addable, active, position, onKey, onHover, onPick, onAdd, listed: trigger !== null && count > 0 };
}
