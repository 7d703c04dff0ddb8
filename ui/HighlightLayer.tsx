// The day's text a second time, beneath the text field, with clips and the pending query coloured.
import { memo, useCallback, useEffect, useLayoutEffect, useMemo, useRef, useState, type Ref } from "react";
import { flushSync } from "react-dom";
import { afterPaint } from "./afterPaint";
import { cutLayer, layerPieces, type BlockItem, type HighlightSpan, type LayerCut, type LayerPiece } from "./highlightSpans";

export interface HighlightLayerProps {
  value: string;
  spans: readonly HighlightSpan[];
  /** `contentEnd` of the clip in editing, when there is one */
  editingClipEnd: number | null;
  ref?: Ref<HTMLPreElement>;
}

export const EDITING_NOTE = "(in Editing)";

// A piece re-renders only when its own text, classes or clip change.
const Piece = memo(function Piece({ piece }: { piece: LayerPiece }) {
  if (piece.className === null) return <span>{piece.text}</span>;
  return (
    <span className={piece.className} data-locked-clip={piece.lockedOffset ?? undefined}>
      {piece.text}
    </span>
  );
}, samePiece);

function samePiece(a: { piece: LayerPiece }, b: { piece: LayerPiece }): boolean {
  return a.piece.text === b.piece.text && a.piece.className === b.piece.className && a.piece.lockedOffset === b.piece.lockedOffset;
}

const EditingNote = () => <span className="clip-editing-note">{EDITING_NOTE}</span>;

// A block's text is its key, so a block that renders again differs only in classes: nothing in
// it is a position in the text, so an edit elsewhere leaves it as it was.
const Block = memo(function Block({ items }: { items: BlockItem[] }) {
  return (
    <span className="highlight-block">
      {items.map((item) => (item === "note" ? <EditingNote key="note" /> : <Piece key={item.key} piece={item} />))}
    </span>
  );
}, sameItems);

function sameItems(a: { items: BlockItem[] }, b: { items: BlockItem[] }): boolean {
  if (a.items === b.items) return true;
  if (a.items.length !== b.items.length) return false;
  return a.items.every((item, i) => {
    const other = b.items[i] as BlockItem;
    return item === "note" || other === "note" ? item === other : samePiece({ piece: item }, { piece: other });
  });
}

/**
 * A day longer than this draws first the blocks from its start to a screen past the field's view,
 * the rest a chunk at a time when the page is idle, so that the first frame does not lay out the
 * whole text twice. Blocks are drawn from the start on, so every drawn block stands where it does
 * in the whole layer: wrapping, positions in the text and the clip under the pointer are as ever.
 */
const LARGE_LAYER = 100_000;
/** Characters drawn at first: more than a screenful of the widest field. */
const FIRST_CHARS = 20_000;
/** Characters added at each idle turn. */
const CHUNK_CHARS = 50_000;

/** Runs `step` when the page is idle, after at least one frame; returns the cancel. */
function whenIdle(step: () => void): () => void {
  if (typeof window.requestIdleCallback === "function") {
    const id = window.requestIdleCallback(step, { timeout: 500 });
    return () => window.cancelIdleCallback(id);
  }
  return afterPaint(step);
}

/** The text field the layer lies under: beside the box that scrolls the layer. */
function fieldOf(layer: HTMLElement): HTMLTextAreaElement | null {
  return layer.parentElement?.parentElement?.querySelector("textarea") ?? null;
}

/**
 * How many characters to draw so that the drawn blocks reach a screen past the field's view, or
 * null when they do. The drawn part's height per character tells how far to go.
 */
function charsToDraw(layer: HTMLElement, field: HTMLTextAreaElement, drawnChars: number): number | null {
  const last = layer.lastElementChild;
  if (last === null) return null;
  const drawn = last.getBoundingClientRect().bottom - layer.getBoundingClientRect().top;
  const goal = field.scrollTop + 2 * field.clientHeight;
  if (drawn >= goal) return null;
  const perChar = Math.max(drawn, 1) / Math.max(drawnChars, 1);
  return drawnChars + Math.ceil(((goal - drawn) / perChar) * 1.25) + FIRST_CHARS;
}

export const HighlightLayer = memo(function HighlightLayer({ value, spans, editingClipEnd, ref }: HighlightLayerProps) {
  // The blocks are cut starting from the last cut, so a keystroke looks again at its own lines
  // only; any earlier cut is a valid start, so a render that is thrown away does no harm.
  const lastCut = useRef<LayerCut | null>(null);
  const cut = useMemo(() => {
    const next = cutLayer(layerPieces(value, spans, editingClipEnd), lastCut.current);
    lastCut.current = next;
    return next;
  }, [value, spans, editingClipEnd]);

  // Blocks starting before `until` are drawn; the field's scroll height keeps the layer as tall
  // as the field until every block is, so the layer scrolls with it all the way.
  const [until, setUntil] = useState(FIRST_CHARS);
  const [fieldHeight, setFieldHeight] = useState<number | null>(null);
  const partial = value.length > LARGE_LAYER && until < value.length;
  let count = cut.blocks.length;
  if (partial) {
    count = 1;
    while (count < cut.blocks.length && (cut.ends[count - 1] as number) < until) count++;
  }

  const own = useRef<HTMLPreElement | null>(null);
  const setRef = useCallback(
    (element: HTMLPreElement | null) => {
      own.current = element;
      if (typeof ref === "function") ref(element);
      else if (ref) ref.current = element;
    },
    [ref],
  );

  // Before the frame is drawn: the layer as tall as the field, and drawn as far as it shows.
  useLayoutEffect(() => {
    const layer = own.current;
    const field = layer === null ? null : fieldOf(layer);
    if (!partial || layer === null || field === null) return;
    setFieldHeight(field.scrollHeight);
    const more = charsToDraw(layer, field, until);
    if (more !== null) setUntil((at) => Math.max(at, more));
  }, [partial, value, until]);

  // A scroll past the drawn blocks draws to it before its frame; the rest comes when idle.
  useEffect(() => {
    const layer = own.current;
    const field = layer === null ? null : fieldOf(layer);
    if (!partial || layer === null || field === null) return;
    // The field's text may have come after the last measure, so its height is taken again, and
    // the layer's scroll put where the field's is once the layer is that tall.
    const onScroll = () => {
      const more = charsToDraw(layer, field, until);
      flushSync(() => {
        setFieldHeight(field.scrollHeight);
        if (more !== null) setUntil((at) => Math.max(at, more));
      });
      const scroller = layer.parentElement;
      if (scroller !== null && scroller.scrollTop !== field.scrollTop) scroller.scrollTop = field.scrollTop;
    };
    field.addEventListener("scroll", onScroll, { passive: true });
    const cancel = whenIdle(() => setUntil((at) => at + CHUNK_CHARS));
    return () => {
      field.removeEventListener("scroll", onScroll);
      cancel();
    };
  }, [partial, until]);

  return (
    <pre className="highlight" aria-hidden="true" ref={setRef} style={partial && fieldHeight !== null ? { minHeight: fieldHeight } : undefined}>
      {cut.blocks.slice(0, count).map((block) => (
        <Block key={block.key} items={block.items} />
      ))}
    </pre>
  );
});

/** Where the piece's text starts in the day's text: the layer's text before it, less the note. */
function textOffsetOf(layer: Element, piece: Element): number {
  const range = layer.ownerDocument.createRange();
  range.setStart(layer, 0);
  range.setEnd(piece, 0);
  let offset = range.toString().length;
  const note = layer.querySelector(".clip-editing-note");
  if (note !== null && note.compareDocumentPosition(piece) & Node.DOCUMENT_POSITION_FOLLOWING) offset -= note.textContent?.length ?? 0;
  return offset;
}

/**
 * The start of the locked clip drawn under the point (viewport pixels), or null. The field
 * lies on top and the layer takes no pointer events, so only geometry relates the two.
 */
export function lockedClipAtPoint(layer: Element, x: number, y: number): number | null {
  for (const piece of layer.querySelectorAll("[data-locked-clip]")) {
    for (const box of piece.getClientRects()) {
      if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
        const into = Number(piece.getAttribute("data-locked-clip"));
        return Number.isFinite(into) ? textOffsetOf(layer, piece) - into : null;
      }
    }
  }
  return null;
}
