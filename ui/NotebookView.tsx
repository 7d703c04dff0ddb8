import { useEffect, useLayoutEffect, useMemo, useRef, type ReactNode } from "react";
import { trim } from "../model/index";
import { measureTextWidth } from "./measure";
import { revealSelection } from "./revealSelection";
import { changeBetween, EDITOR_INPUT, type TextSelection } from "./textChange";
import { useFieldView } from "./useFieldView";
import { useTextHistory } from "./textHistory";
import {
  findSearchHits,
  firstLogPrefix,
  PLACEHOLDER_PREFIX,
  positionWithoutLogDates,
  searchState,
  stripLogDates,
  type SearchHit,
} from "./notebookSearch";
import "./styles/editor.css";
import "./styles/theme.css";

export interface NotebookViewProps {
  slug: string;
  value: string;
  query: string;
  unlocked: boolean;
  hideLogDates: boolean;
  /** A range of `value` to select and scroll into view (a search hit), each time a new one is given. */
  selection?: { readonly start: number; readonly end: number };
  onChange: (text: string) => void;
  onActivate: () => void;
  /**
   * Opens the day of the entry at a position of `value`: from anywhere in it (Ctrl+Enter) or from
   * its date alone (a click). False when that entry leads nowhere.
   */
  onOpenDay: (position: number, from: "entry" | "date") => boolean;
}

/** One keyword's notebook: read-only text with search hits painted in a layer beneath it. */
export function NotebookView({ slug, value, query, unlocked, hideLogDates, selection, onChange, onActivate, onOpenDay }: NotebookViewProps) {
  const datesHidden = hideLogDates && !unlocked;
  const shown = useMemo(() => (datesHidden ? stripLogDates(value) : value), [datesHidden, value]);
  const hits = useMemo(() => findSearchHits(shown, query), [shown, query]);
  const state = searchState(query, hits);
  const hasHits = state === "hits";

  const field = useRef<HTMLTextAreaElement>(null);
  const layer = useRef<HTMLDivElement>(null);
  const hitsBlock = useRef<HTMLPreElement>(null);

  // Continuation lines open with a tab; it is made as wide as a date prefix so they line up
  // under their entry's text. Measured again once the web fonts have arrived.
  useLayoutEffect(() => {
    // Only the latest measurement may apply once the fonts are ready.
    let latest = true;
    const sample = datesHidden ? "  " : (firstLogPrefix(value) ?? PLACEHOLDER_PREFIX);
    const apply = () => {
      const face = field.current;
      if (face === null) return;
      const width = `${Math.max(1, measureTextWidth(sample, face))}px`;
      face.style.tabSize = width;
      if (hitsBlock.current !== null) hitsBlock.current.style.tabSize = width;
    };
    apply();
    void document.fonts?.ready.then(() => {
      if (latest) apply();
    });
    return () => {
      latest = false;
    };
  }, [datesHidden, value]);

  useLayoutEffect(() => {
    copyScroll(field.current, layer.current);
  }, [hits.length, query, shown]);

  // A text from elsewhere (another program wrote the notebook, a merge) replaces the field's value,
  // which would leave the caret at the end: the caret and the scroll are carried through the change,
  // as in the day editor. Runs before the undo's own selection below, which wins where both apply.
  const keepThrough = useFieldView(field);
  const fieldText = useRef(shown);
  useLayoutEffect(() => {
    const previous = fieldText.current;
    fieldText.current = shown;
    if (previous === shown) return;
    const change = changeBetween(previous, shown, EDITOR_INPUT.outside);
    history.tookIn(previous, change);
    keepThrough(change, previous);
  });

  // An undone or redone text comes back through the store: its selection is set once it is shown.
  const owedSelection = useRef<{ text: string; selection: TextSelection } | null>(null);
  useLayoutEffect(() => {
    const owed = owedSelection.current;
    const face = field.current;
    if (owed === null || face === null || face.value !== owed.text) return;
    owedSelection.current = null;
    face.setSelectionRange(owed.selection.start, owed.selection.end);
  });
  const history = useTextHistory(field, slug, {
    allowed: () => true,
    apply: (restored) => {
      owedSelection.current = restored;
      fieldText.current = restored.text; // the field's own step back, not news from elsewhere
      onChange(restored.text);
    },
  });

  // Set once per selection given, after the text and its tab width are on screen.
  const showing = useRef({ value, datesHidden });
  showing.current = { value, datesHidden };
  useEffect(() => {
    const face = field.current;
    if (selection === undefined || face === null) return;
    const { value: text, datesHidden: hidden } = showing.current;
    const at = (position: number) => (hidden ? positionWithoutLogDates(text, position) : position);
    revealSelection(face, at(selection.start), at(selection.end));
  }, [selection]);

  const label = `Notebook ${slug}${unlocked ? "" : " (read only)"}`;
  return (
    <div className={hasHits ? "notebook-search" : "notebook-search plain"}>
      {state === "empty" && (
        <p className="notebook-empty" role="status">
          No matches for “{trim(query)}”.
        </p>
      )}
      <div className="notebook-layer" aria-hidden="true" hidden={!hasHits} ref={layer}>
        <pre className="notebook-hits" ref={hitsBlock}>
          {paintHits(shown, hits)}
          {"\n"}
        </pre>
      </div>
      <textarea
        ref={field}
        className={hasHits ? "notebook-face notebook-face-over" : "notebook-face"}
        hidden={state === "empty"}
        value={shown}
        readOnly={!unlocked}
        spellCheck={false}
        autoCorrect="off"
        autoCapitalize="off"
        aria-label={label}
        onChange={(event) => {
          if (datesHidden) return;
          fieldText.current = event.target.value;
          history.changed(value, event.target.value);
          onChange(event.target.value);
        }}
        onKeyDown={(event) => {
          const { key, ctrlKey, metaKey, altKey, shiftKey } = event;
          if (key !== "Enter" || !(ctrlKey || metaKey) || altKey || shiftKey) return;
          event.preventDefault();
          onOpenDay(positionInValue(value, event.currentTarget.selectionStart, datesHidden), "entry");
        }}
        onClick={(event) => {
          onActivate();
          // Dates are links while the notebook is read only; while it is edited a click only places the caret.
          const face = event.currentTarget;
          if (!unlocked && !datesHidden && face.selectionStart === face.selectionEnd) onOpenDay(face.selectionStart, "date");
        }}
        onScroll={(event) => copyScroll(event.currentTarget, layer.current)}
      />
    </div>
  );
}

/** A position of the shown text as a position of the notebook's own, dates and all. */
function positionInValue(value: string, shownPosition: number, datesHidden: boolean): number {
  if (!datesHidden) return shownPosition;
  // The first position of `value` that shows at or after it: the mapping never goes down.
  let low = 0;
  let high = value.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (positionWithoutLogDates(value, middle) < shownPosition) low = middle + 1;
    else high = middle;
  }
  return low;
}

function copyScroll(from: HTMLElement | null, to: HTMLElement | null): void {
  if (from === null || to === null) return;
  to.scrollTop = from.scrollTop;
  to.scrollLeft = from.scrollLeft;
}

/** The text with each hit wrapped in a mark; the text between hits stays plain. */
function paintHits(text: string, hits: readonly SearchHit[]): ReactNode[] {
  const pieces: ReactNode[] = [];
  let cursor = 0;
  for (const hit of hits) {
    if (hit.start > cursor) pieces.push(text.slice(cursor, hit.start));
    pieces.push(
      <mark key={hit.start} className="search-hit">
        {text.slice(hit.start, hit.end)}
      </mark>,
    );
    cursor = hit.end;
  }
  if (cursor < text.length) pieces.push(text.slice(cursor));
  return pieces;
}
