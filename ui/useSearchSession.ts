// One visit to the journal's search: its query, the chosen result and where the list was
// scrolled, the results for the journal as it is now, and the result last opened, so that going
// back finds the list as it was. Any other navigation ends the visit.
import { useCallback, useMemo, useRef, useState, type KeyboardEvent } from "react";
import {
  findHits,
  narrowsQuery,
  NO_RESULTS,
  parseSearchQuery,
  refineResults,
  searchIndex,
  unitRange,
  updateSearchIndex,
  type JournalState,
  type SearchIndex,
  type SearchResults,
  type SearchUnit,
  type TextRange,
} from "../model/index";
import type { JournalSearchControls } from "./JournalSearchField";
import { searchKeyAction } from "./searchKeys";
import type { View } from "./view";

/** A result opened from the list: what the desk shows, with the first hit to select there. */
export interface OpenedHit {
  readonly view: View;
  readonly selection: TextRange;
}

export type Navigate = (target: View, fromRail: boolean, keepSearch: boolean) => void;

export function resultAt(results: SearchResults, index: number): SearchUnit | undefined {
  return index < results.days.length ? results.days[index] : results.entries[index - results.days.length];
}

export function resultOptionId(index: number): string {
  return `search-result-${index}`;
}

export function useSearchSession(state: JournalState, today: string, view: View, navigate: Navigate) {
  const [query, setQuery] = useState("");
  const [active, setActiveState] = useState(0);
  // Keys can come faster than renders: each reads the choice the one before it made.
  const chosen = useRef(active);
  chosen.current = active;
  const setActive = useCallback((at: number) => {
    chosen.current = at;
    setActiveState(at);
  }, []);
  const [opened, setOpened] = useState<OpenedHit | null>(null);
  const [focusRequest, setFocusRequest] = useState(0);
  /** The results list's scroll offset, kept while a result is open. */
  const scroll = useRef(0);
  const index = useRef<SearchIndex | null>(null);
  const latestState = useRef(state);
  latestState.current = state;

  const shown = view.kind === "search";
  const terms = useMemo(() => parseSearchQuery(query), [query]);
  const { journals, notebooks } = state;
  // Only while the results are on the desk: typing in a day never reaches the index.
  // Typing on at the end of a query only narrows it: then only the last results are searched.
  const last = useRef<{ index: SearchIndex; today: string; terms: readonly string[]; results: SearchResults } | null>(null);
  const results = useMemo(() => {
    if (!shown || terms.length === 0) return NO_RESULTS;
    const current = updateSearchIndex(index.current, { journals, notebooks });
    index.current = current;
    const before = last.current;
    const found =
      before !== null && before.index === current && before.today === today && narrowsQuery(before.terms, terms)
        ? refineResults(before.results, terms)
        : searchIndex(current, terms, today);
    last.current = { index: current, today, terms, results: found };
    return found;
  }, [shown, terms, journals, notebooks, today]);
  const count = results.days.length + results.entries.length;

  /** Called by every navigation: only opening a result or going back keeps the visit. */
  const navigated = (keep: boolean) => {
    setOpened(null);
    if (keep) return;
    setQuery("");
    setActive(0);
    scroll.current = 0;
  };

  const show = () => {
    if (view.kind !== "search") navigate({ kind: "search" }, false, true);
  };

  const open = (at: number, fromRail: boolean) => {
    const unit = resultAt(results, at);
    if (unit === undefined) return;
    const { from, to } = unitRange(unit);
    const hit = findHits(unit.text, from, to, terms)[0] ?? { start: from, end: from };
    const target: View = unit.kind === "day" ? { kind: "journal", date: unit.day } : { kind: "notebook", slug: unit.slug };
    setActive(at);
    navigate(target, fromRail, true);
    setOpened({ view: target, selection: hit });
  };

  /** Arrow keys, paging and Enter, from the list or the field; true when the key was taken. */
  const onKey = (key: string, inField: boolean): boolean => {
    const action = searchKeyAction(key, chosen.current, count, inField);
    if (action === null) return false;
    if (action.kind === "move") setActive(action.to);
    else open(chosen.current, inField);
    return true;
  };

  const onFieldKey = (event: KeyboardEvent<HTMLInputElement>) => {
    if (event.key === "Escape" && query !== "") {
      event.preventDefault();
      setQuery("");
      setActive(0);
      scroll.current = 0;
      return;
    }
    // Away from the results, the keys that move through them bring them back first.
    if (!shown) {
      if (query !== "" && (event.key === "ArrowDown" || event.key === "Enter")) {
        event.preventDefault();
        show();
      }
      return;
    }
    if (onKey(event.key, true)) event.preventDefault();
  };

  const onQuery = (text: string) => {
    setQuery(text);
    setActive(0);
    scroll.current = 0;
    show();
  };

  /** Folds the journal ahead of the first query, once the focus has been painted. */
  const warm = () => {
    setTimeout(() => {
      index.current = updateSearchIndex(index.current, latestState.current);
    }, 0);
  };

  // Stable callbacks that run the newest handlers, so that memoised parts keep their props.
  const latest = useRef({ onFieldKey, onQuery, warm, open, onKey });
  latest.current = { onFieldKey, onQuery, warm, open, onKey };
  const onOpen = useCallback((at: number) => latest.current.open(at, false), []);
  const onListKey = useCallback((key: string) => latest.current.onKey(key, false), []);

  // The rail's field reads these through context: the memoised rail itself stays as it is.
  const activeId = shown && count > 0 ? resultOptionId(active) : null;
  const controls = useMemo<JournalSearchControls>(
    () => ({
      query,
      activeId,
      expanded: shown && count > 0,
      focusRequest,
      onQuery: (text) => latest.current.onQuery(text),
      onKeyDown: (event) => latest.current.onFieldKey(event),
      onFocus: () => latest.current.warm(),
    }),
    [query, activeId, shown, count, focusRequest],
  );

  return {
    query,
    terms,
    results,
    active,
    scroll,
    controls,
    /** The opened result's first hit, for the view it was opened in. */
    opened,
    canGoBack: opened !== null && !shown,
    navigated,
    setActive,
    onOpen,
    onListKey,
    back: () => navigate({ kind: "search" }, false, true),
    focusField: () => setFocusRequest((n) => n + 1),
  };
}
