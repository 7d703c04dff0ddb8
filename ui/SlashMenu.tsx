// The floating list of keywords offered while a "/query" is being typed in the day editor.
import { memo } from "react";
import { displaySlug } from "../model/index";

/** The list's id, and each option's: the field points at the chosen one, which keeps the focus. */
export const SLASH_MENU_ID = "slash-menu";
export const slashOptionId = (index: number) => `slash-option-${index}`;

export interface SlashMenuProps {
  query: string;
  /** the keywords that match the query (`filterKeywords`) */
  items: readonly string[];
  active: number;
  top: number;
  left: number;
  onHover: (index: number) => void;
  onPick: (slug: string) => void;
}

export const SlashMenu = memo(function SlashMenu({ query, items, active, top, left, onHover, onPick }: SlashMenuProps) {
  return (
    <div className="slash-menu" style={{ top, left }}>
      <p className="slash-kicker">File this thought</p>
      {items.length === 0 ? (
        <p className="slash-empty">
          {query === "" ? "Add a keyword in the sidebar first." : "No matching keyword. Add names in the sidebar."}
        </p>
      ) : (
        <ul id={SLASH_MENU_ID} role="listbox" aria-label="Files">
          {items.map((slug, index) => (
            <li key={slug} role="presentation">
              <button
                type="button"
                id={slashOptionId(index)}
                tabIndex={-1}
                role="option"
                aria-selected={index === active}
                className={index === active ? "on" : undefined}
                onMouseEnter={() => onHover(index)}
                onMouseDown={(event) => {
                  // The field keeps focus and selection; the pick happens on the press.
                  event.preventDefault();
                  onPick(slug);
                }}
              >
                <span className="slash-cmd">/{slug}</span>
                <span className="slash-meta">{displaySlug(slug)}</span>
              </button>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
});
