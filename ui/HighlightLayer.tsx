// The day's text a second time, beneath the text field, with clips and the pending query coloured.
import { memo, useMemo, type Ref } from "react";
import { layerPieces, type HighlightSpan, type LayerPiece } from "./highlightSpans";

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
    <span className={piece.className} data-locked-clip={piece.lockedClip ?? undefined}>
      {piece.text}
    </span>
  );
}, samePiece);

function samePiece(a: { piece: LayerPiece }, b: { piece: LayerPiece }): boolean {
  return a.piece.text === b.piece.text && a.piece.className === b.piece.className && a.piece.lockedClip === b.piece.lockedClip;
}

export const HighlightLayer = memo(function HighlightLayer({ value, spans, editingClipEnd, ref }: HighlightLayerProps) {
  const { pieces, noteIndex } = useMemo(() => layerPieces(value, spans, editingClipEnd), [value, spans, editingClipEnd]);
  const children = pieces.map((piece) => <Piece key={piece.key} piece={piece} />);
  if (noteIndex !== null) {
    children.splice(
      noteIndex,
      0,
      <span key="editing-note" className="clip-editing-note">
        {EDITING_NOTE}
      </span>,
    );
  }
  return (
    <pre className="highlight" aria-hidden="true" ref={ref}>
      {children}
      {"\n"}
    </pre>
  );
});

/**
 * The start of the locked clip drawn under the point (viewport pixels), or null. The field
 * lies on top and the layer takes no pointer events, so only geometry relates the two.
 */
export function lockedClipAtPoint(layer: Element, x: number, y: number): number | null {
  for (const piece of layer.querySelectorAll("[data-locked-clip]")) {
    for (const box of piece.getClientRects()) {
      if (x >= box.left && x <= box.right && y >= box.top && y <= box.bottom) {
        const start = Number(piece.getAttribute("data-locked-clip"));
        return Number.isFinite(start) ? start : null;
      }
    }
  }
  return null;
}
