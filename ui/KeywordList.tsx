// The rail's keyword rows. A sidecar can hold thousands of keywords: a long list keeps in the page
// only the rows near the rail's visible part, between gaps as tall as the rows they stand for, so
// the rail lays out a screenful and its scroll bar still measures the whole list. A short list
// renders every row, as it always has.
import { useEffect, useRef, useState, type FocusEvent, type ReactNode, type RefObject } from "react";

/** Lists up to this long render every row. */
const WHOLE_LIST_LIMIT = 200;
/** A one-line row's height (`.keyword-row`'s min-height), until the row has been measured. */
const ROW_HEIGHT = 38;
/** How far beyond the rail's visible part rows are kept, in pixels, on each side. */
const REACH = 800;
/** The visible part is noted in steps of this many pixels, so a small scroll renders nothing. */
const STEP = 200;

interface KeywordListProps {
  keywords: readonly string[];
  /** Slugs whose rows stay in the page wherever the rail is scrolled: a form open, a focus to hand back. */
  kept: readonly (string | null)[];
  listRef: RefObject<HTMLUListElement | null>;
  /** What a row holds. */
  row: (slug: string) => ReactNode;
}

export function KeywordList({ keywords, kept, listRef, row }: KeywordListProps) {
  if (keywords.length <= WHOLE_LIST_LIMIT) {
    return (
      <ul ref={listRef}>
        {keywords.map((slug) => (
          <li key={slug} className="keyword-row">
            {row(slug)}
          </li>
        ))}
      </ul>
    );
  }
  return <KeywordWindow keywords={keywords} kept={kept} listRef={listRef} row={row} />;
}

/** The part of the list in view, in the list's own pixels. */
interface Seen {
  readonly top: number;
  readonly bottom: number;
}

/** The nearest ancestor that scrolls: the rail, as a column or as a drawer. */
function scrollerOf(element: HTMLElement): HTMLElement {
  for (let at = element.parentElement; at !== null; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === "auto" || overflow === "scroll") return at;
  }
  return document.documentElement;
}

function KeywordWindow({ keywords, kept, listRef, row }: KeywordListProps) {
  // Rows measured once rendered, by slug: a long slug wraps onto a second line.
  const heights = useRef(new Map<string, number>());
  const [, setMeasured] = useState(0);
  const [seen, setSeen] = useState<Seen>({ top: 0, bottom: STEP * 4 });
  // The row holding the focus stays, with its neighbours, so Tab and Shift+Tab reach the next row.
  const [focused, setFocused] = useState<string | null>(null);

  const offsets = new Array<number>(keywords.length + 1);
  offsets[0] = 0;
  keywords.forEach((slug, i) => {
    offsets[i + 1] = (offsets[i] as number) + (heights.current.get(slug) ?? ROW_HEIGHT);
  });
  const shown = new Set<number>();
  for (let i = 0; i < keywords.length; i++) {
    if ((offsets[i] as number) >= seen.bottom + REACH) break;
    if ((offsets[i + 1] as number) > seen.top - REACH) shown.add(i);
  }
  // The ends stay too, so that Tab into the list from above or below reaches its first or last row.
  for (const slug of [...kept, focused, keywords[0], keywords[keywords.length - 1]]) {
    const i = slug === null || slug === undefined ? -1 : keywords.indexOf(slug);
    if (i < 0) continue;
    for (const near of [i - 1, i, i + 1]) if (near >= 0 && near < keywords.length) shown.add(near);
  }
  const indices = [...shown].sort((a, b) => a - b);
  const rendered = indices.join(",");

  const items: ReactNode[] = [];
  let next = 0;
  for (const i of indices) {
    if (i > next) items.push(<li key={`gap-${next}`} className="keyword-gap" aria-hidden="true" style={{ height: (offsets[i] as number) - (offsets[next] as number) }} />);
    const slug = keywords[i] as string;
    items.push(
      <li key={slug} className="keyword-row" data-index={i} aria-posinset={i + 1} aria-setsize={keywords.length}>
        {row(slug)}
      </li>,
    );
    next = i + 1;
  }
  if (next < keywords.length) items.push(<li key={`gap-${next}`} className="keyword-gap" aria-hidden="true" style={{ height: (offsets[keywords.length] as number) - (offsets[next] as number) }} />);

  // Rows measured once drawn (a frame's layout not forced for it); a row of another height than
  // assumed moves the gaps once.
  useEffect(() => {
    const list = listRef.current;
    if (list === null) return;
    let changed = false;
    for (const item of list.querySelectorAll<HTMLElement>(":scope > li[data-index]")) {
      const slug = keywords[Number(item.dataset.index)];
      const height = item.getBoundingClientRect().height;
      if (slug === undefined || height === 0 || heights.current.get(slug) === height) continue;
      heights.current.set(slug, height);
      changed = true;
    }
    if (changed) setMeasured((n) => n + 1);
  }, [listRef, keywords, rendered]);

  useEffect(() => {
    const list = listRef.current;
    if (list === null) return;
    const scroller = scrollerOf(list);
    const note = () => {
      const listTop = list.getBoundingClientRect().top;
      const viewTop = scroller === document.documentElement ? 0 : scroller.getBoundingClientRect().top;
      const top = Math.floor((viewTop - listTop) / STEP) * STEP;
      const bottom = Math.ceil((viewTop - listTop + scroller.clientHeight) / STEP) * STEP;
      setSeen((was) => (was.top === top && was.bottom === bottom ? was : { top, bottom }));
    };
    note();
    const target = scroller === document.documentElement ? window : scroller;
    target.addEventListener("scroll", note, { passive: true });
    // The list moves within the rail when what is above it opens or closes, or the rail resizes.
    const resized = new ResizeObserver(note);
    resized.observe(scroller);
    if (scroller.firstElementChild !== null) resized.observe(scroller.firstElementChild);
    return () => {
      target.removeEventListener("scroll", note);
      resized.disconnect();
    };
  }, [listRef]);

  const onFocus = (event: FocusEvent<HTMLUListElement>) => {
    const item = (event.target as Element).closest<HTMLElement>("li[data-index]");
    const slug = item === null ? undefined : keywords[Number(item.dataset.index)];
    if (slug !== undefined) setFocused(slug);
  };
  const onBlur = (event: FocusEvent<HTMLUListElement>) => {
    const next = event.relatedTarget;
    if (!(next instanceof Node && event.currentTarget.contains(next))) setFocused(null);
  };

  return (
    <ul ref={listRef} onFocus={onFocus} onBlur={onBlur}>
      {items}
    </ul>
  );
}
