// The field at the top of the rail that searches the whole journal. It reads its query through
// context, so that typing a query renders the field and the results, never the whole rail.
import { createContext, useContext, useEffect, useRef, type KeyboardEvent } from "react";
import { SEARCH_PLACEHOLDER } from "./searchText";
import "./styles/search.css";

export interface JournalSearchControls {
  readonly query: string;
  /** The chosen result's element id while results are shown. */
  readonly activeId: string | null;
  readonly expanded: boolean;
  /** Grows each time the field is asked to take the focus (Ctrl+F). */
  readonly focusRequest: number;
  onQuery(text: string): void;
  onKeyDown(event: KeyboardEvent<HTMLInputElement>): void;
  onFocus(): void;
}

export const JournalSearchContext = createContext<JournalSearchControls | null>(null);

export const RESULTS_LIST_ID = "search-results";

export function JournalSearchField() {
  const controls = useContext(JournalSearchContext);
  const input = useRef<HTMLInputElement>(null);
  const focusRequest = controls?.focusRequest ?? 0;

  useEffect(() => {
    if (focusRequest === 0) return;
    input.current?.focus();
    input.current?.select();
  }, [focusRequest]);

  if (controls === null) return null;
  return (
    <div className="rail-search" role="search">
      <label className="sr-only" htmlFor="journal-search">
        {SEARCH_PLACEHOLDER}
      </label>
      <input
        ref={input}
        id="journal-search"
        type="text"
        role="combobox"
        aria-autocomplete="list"
        aria-expanded={controls.expanded}
        aria-controls={RESULTS_LIST_ID}
        aria-activedescendant={controls.activeId ?? undefined}
        placeholder={SEARCH_PLACEHOLDER}
        autoComplete="off"
        spellCheck={false}
        value={controls.query}
        onChange={(event) => controls.onQuery(event.target.value)}
        onKeyDown={controls.onKeyDown}
        onFocus={controls.onFocus}
      />
    </div>
  );
}
