// The journal's search results on the desk: their count, then the days, newest first, and the
// notebook entries. A long list is rendered a part at a time, as far as it is scrolled or chosen.
import { useCallback, useEffect, useLayoutEffect, useRef, useState, type KeyboardEvent, type RefObject } from "react";
import { trim, type SearchResults, type SearchUnit } from "../model/index";
import { RESULTS_LIST_ID } from "./JournalSearchField";
import { SearchResultItem } from "./SearchResultItem";
import { RESULTS_PAGE } from "./searchKeys";
import { SEARCH_EMPTY_QUERY, resultCountText } from "./searchText";
import { resultAt, resultOptionId } from "./useSearchSession";
import "./styles/search.css";


export interface SearchViewProps {
  query: string;
  terms: readonly string[];
  results: SearchResults;
  active: number;
  /** The list's scroll offset: read when the list is shown, written as it scrolls. */
  scroll: RefObject<number>;
  onActive: (index: number) => void;
  onOpen: (index: number) => void;
  /** Arrow keys, paging and Enter; true when the key was taken. */
  onKey: (key: string) => boolean;
}

/** The header's part for the results: what is searched for. */
export function SearchMast({ query }: { query: string }) {
  const shown = trim(query);
  return (
    <div className="when">
      <p className="kicker">Search</p>
      <h1>{shown === "" ? "Search the journal" : `“${shown}”`}</h1>
    </div>
  );
}

/** How many results to render: a page, and always as far as the chosen one and a little beyond. */
function useRenderedCount(results: SearchResults, active: number): [number, () => void] {
  const [rendered, setRendered] = useState({ results, count: RESULTS_PAGE });
  let count = rendered.results === results ? rendered.count : RESULTS_PAGE;
  count = Math.max(count, active + 1 + RESULTS_PAGE / 2);
  if (rendered.results !== results || rendered.count !== count) setRendered({ results, count });
  const more = useCallback(() => setRendered((r) => ({ results: r.results, count: r.count + RESULTS_PAGE })), []);
  return [count, more];
}

export function SearchView({ query, terms, results, active, scroll, onActive, onOpen, onKey }: SearchViewProps) {
  const list = useRef<HTMLUListElement>(null);
  const total = results.days.length + results.entries.length;
  const [rendered, more] = useRenderedCount(results, active);
  const shownCount = Math.min(total, rendered);

  // Nothing here reads the layout while a query is typed: the frame lays the list out once.
  // Back from an opened result, the list is where it was; a new query starts at the top.
  const activeNow = useRef(active);
  activeNow.current = active;
  const listShown = useRef(false);
  // The list's offset as its scroll events last gave it: setting the offset lays the page out.
  const seenTop = useRef(0);
  useLayoutEffect(() => {
    const element = list.current;
    if (element === null) return;
    if (!listShown.current) element.scrollTop = scroll.current;
    else if (activeNow.current === 0 && seenTop.current !== 0) element.scrollTop = 0;
    listShown.current = true;
  }, [results, scroll]);
  // The chosen result in view once the keys move the choice.
  useLayoutEffect(() => {
    const element = list.current;
    const item = document.getElementById(resultOptionId(active));
    if (element !== null && item !== null) keepInView(element, item);
  }, [active]);

  // More results once the end of those rendered comes within a screen of view (or the list is too short to scroll).
  const end = useRef<HTMLLIElement>(null);
  useEffect(() => {
    const element = list.current;
    const sentinel = end.current;
    if (element === null || sentinel === null || shownCount >= total) return;
    const observer = new IntersectionObserver((seen) => {
      if (seen.some((entry) => entry.isIntersecting)) more();
    }, { root: element, rootMargin: "0px 0px 100% 0px" });
    observer.observe(sentinel);
    return () => observer.disconnect();
  }, [shownCount, total, more]);

  const onScroll = () => {
    if (list.current === null) return;
    seenTop.current = list.current.scrollTop;
    scroll.current = seenTop.current;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    if (onKey(event.key)) event.preventDefault();
  };

  const open = useCallback(
    (index: number) => {
      onActive(index);
      onOpen(index);
    },
    [onActive, onOpen],
  );

  if (terms.length === 0) {
    return (
      <div className="search-view">
        <p className="search-count">{SEARCH_EMPTY_QUERY}</p>
      </div>
    );
  }

  const items = [];
  for (let i = 0; i < shownCount; i++) {
    const unit = resultAt(results, i);
    if (unit === undefined) break;
    items.push(<SearchResultItem key={itemKey(unit)} unit={unit} terms={terms} id={resultOptionId(i)} index={i} active={i === active} onOpen={open} />);
  }
  return (
    <div className="search-view">
      <p className="search-count" role="status">
        {resultCountText(results.days.length, results.entries.length)}
      </p>
      <ul
        ref={list}
        id={RESULTS_LIST_ID}
        className="search-results"
        role="listbox"
        aria-label={`Results for ${trim(query)}`}
        aria-activedescendant={total > 0 ? resultOptionId(active) : undefined}
        tabIndex={0}
        hidden={total === 0}
        onKeyDown={onKeyDown}
        onScroll={onScroll}
      >
        {items}
        {shownCount < total && <li ref={end} className="search-more" role="presentation" />}
      </ul>
    </div>
  );
}

function itemKey(unit: SearchUnit): string {
  return unit.kind === "day" ? unit.day : `${unit.slug}@${unit.start}`;
}

/** Scrolls the list, and only the list, so that the item is wholly in it, its bottom clear of the hint below by the list's scroll padding. */
function keepInView(list: HTMLElement, item: HTMLElement): void {
  const room = list.clientHeight - (parseFloat(getComputedStyle(list).scrollPaddingBottom) || 0);
  if (item.offsetTop < list.scrollTop) list.scrollTop = item.offsetTop;
  else if (item.offsetTop + item.offsetHeight > list.scrollTop + room) list.scrollTop = item.offsetTop + item.offsetHeight - room;
}
