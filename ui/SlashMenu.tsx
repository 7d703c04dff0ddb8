// The floating list of keywords offered while a "/query" is being typed in the day editor.
import { memo, useLayoutEffect, useRef } from "react";
import { displaySlug } from "../model/index";
import type { MenuPosition } from "./slashMenuItems";

/** The list's id, and each option's: the field points at the chosen one, which keeps the focus. */
export const SLASH_MENU_ID = "slash-menu";
export const slashOptionId = (index: number) => `slash-option-${index}`;

export const addKeywordLabel = (slug: string) => `Add keyword ‘${slug}’`;

export interface SlashMenuProps {
  query: string;
  /** the keywords that match the query (`filterKeywords`) */
  items: readonly string[];
  /** the keyword the query would make (`newKeyword`), offered after the matches */
  addable: string | null;
  active: number;
  position: MenuPosition;
  onHover: (index: number) => void;
  onPick: (slug: string) => void;
  onAdd: (slug: string) => void;
}

interface OptionProps {
  index: number;
  active: boolean;
  onHover: (index: number) => void;
  onPress: () => void;
  children: React.ReactNode;
}

function Option({ index, active, onHover, onPress, children }: OptionProps) {
  return (
    <li role="presentation">
      <button
        type="button"
        id={slashOptionId(index)}
        tabIndex={-1}
        role="option"
        aria-selected={active}
        className={active ? "on" : undefined}
        onMouseEnter={() => onHover(index)}
        onMouseDown={(event) => {
          // The field keeps focus and selection; the pick happens on the press.
          event.preventDefault();
          onPress();
        }}
      >
        {children}
      </button>
    </li>
  );
}

export const SlashMenu = memo(function SlashMenu({ query, items, addable, active, position, onHover, onPick, onAdd }: SlashMenuProps) {
  const list = useRef<HTMLUListElement>(null);
  // The arrows may move past what the scrolled list shows.
  useLayoutEffect(() => {
    list.current?.querySelector<HTMLElement>(`#${slashOptionId(active)}`)?.scrollIntoView({ block: "nearest" });
  }, [active]);
  const { top, bottom, left, maxHeight } = position;
  return (
    <div className="slash-menu" style={{ top, bottom, left, maxHeight }}>
      <p className="slash-kicker">File this thought</p>
      {items.length === 0 && addable === null ? (
        <p className="slash-empty">
          {query === "" ? "Add a keyword in the sidebar first." : "No matching keyword. Add names in the sidebar."}
        </p>
      ) : (
        <ul id={SLASH_MENU_ID} role="listbox" aria-label="Files" ref={list}>
          {items.map((slug, index) => (
            <Option key={slug} index={index} active={index === active} onHover={onHover} onPress={() => onPick(slug)}>
              <span className="slash-cmd">/{slug}</span>
              <span className="slash-meta">{displaySlug(slug)}</span>
            </Option>
          ))}
          {addable !== null && (
            <Option
              key={`add:${addable}`}
              index={items.length}
              active={items.length === active}
              onHover={onHover}
              onPress={() => onAdd(addable)}
            >
              <span className="slash-add">{addKeywordLabel(addable)}</span>
            </Option>
          )}
        </ul>
      )}
    </div>
  );
});
