// The floating list of keywords offered while a "/query" is being typed in the day editor.
import { memo } from "react";
import { displaySlug } from "../model/index";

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
    <div className="slash-menu" role="listbox" aria-label="Files" style={{ top, left }}>
      <p className="slash-kicker">File this thought</p>
      {items.length === 0 ? (
        <p className="slash-empty">
          {query === "" ? "Add a keyword in the sidebar first." : "No matching keyword. Add names in the sidebar."}
        </p>
      ) : (
        <ul>
          {items.map((slug, index) => (
            <li key={slug}>
              <button
                type="button"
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
