// "double click to edit." beside the pointer while it rests on a locked clip. The field lies over
// the highlight layer, so the clip under the pointer is found by the layer's geometry.
import { useState, type MouseEvent, type RefObject } from "react";
import { lockedClipAtPoint } from "./HighlightLayer";

export const CLIP_TIP_TEXT = "double click to edit.";
const TIP_OFFSET_X = 10;
const TIP_OFFSET_Y = 14;

interface ClipTip {
  /** the day it was shown for: under another day it counts as hidden */
  readonly date: string;
  readonly top: number;
  readonly left: number;
}

export interface ClipTooltip {
  /** where it shows, in viewport pixels, or null while hidden */
  readonly tip: { readonly top: number; readonly left: number } | null;
  readonly onMouseMove: (event: MouseEvent<HTMLTextAreaElement>) => void;
  readonly hide: () => void;
}

export function useClipTooltip(highlight: RefObject<HTMLElement | null>, date: string, lockedStarts: ReadonlySet<number>): ClipTooltip {
  const [clipTip, setClipTip] = useState<ClipTip | null>(null);
  const onMouseMove = (event: MouseEvent<HTMLTextAreaElement>) => {
    // Without locked clips there is nothing to find, and no layout to read.
    const layer = highlight.current;
    const pointed = layer !== null && lockedStarts.size > 0 ? lockedClipAtPoint(layer, event.clientX, event.clientY) : null;
    if (pointed !== null && lockedStarts.has(pointed)) {
      const top = event.clientY + TIP_OFFSET_Y;
      const left = event.clientX + TIP_OFFSET_X;
      setClipTip((tip) => (tip !== null && tip.date === date && tip.top === top && tip.left === left ? tip : { date, top, left }));
    } else {
      setClipTip(null);
    }
  };
  return {
    tip: clipTip !== null && clipTip.date === date ? clipTip : null,
    onMouseMove,
    hide: () => setClipTip(null),
  };
}
