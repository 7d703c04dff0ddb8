// The day's text a second time, beneath the text field, with clips and the pending query coloured.
import { memo, useMemo, useRef, type Ref } from "react";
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

export const HighlightLayer = memo(function HighlightLayer({ value, spans, editingClipEnd, ref }: HighlightLayerProps) {
  // The blocks are cut starting from the last cut, so a keystroke looks again at its own lines
  // only; any earlier cut is a valid start, so a render that is thrown away does no harm.
  const lastCut = useRef<LayerCut | null>(null);
  const blocks = useMemo(() => {
    const cut = cutLayer(layerPieces(value, spans, editingClipEnd), lastCut.current);
    lastCut.current = cut;
    return cut.blocks;
  }, [value, spans, editingClipEnd]);
  return (
    <pre className="highlight" aria-hidden="true" ref={ref}>
      {blocks.map((block) => (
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
