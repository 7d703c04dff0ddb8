// What the day editor's highlight layer colours, and how the text is cut into its pieces.
import type { Clip, SlashTrigger } from "../model/index";

export type HighlightKind = "token" | "clip" | "pending";

export interface HighlightSpan {
  readonly start: number;
  /** exclusive */
  readonly end: number;
  readonly kind: HighlightKind;
  readonly locked: boolean;
  readonly editing: boolean;
  /** the owning clip's `tokenStart`; null for a pending query */
  readonly clipStart: number | null;
}

/** Token and content spans of every clip and the pending query, ordered by start, then end. */
export function buildHighlightSpans(
  clips: readonly Clip[],
  trigger: SlashTrigger | null,
  lockedStarts: ReadonlySet<number>,
  editingStart: number | null,
): HighlightSpan[] {
  const spans: HighlightSpan[] = [];
  for (const clip of clips) {
    const locked = lockedStarts.has(clip.tokenStart);
    const clipStart = clip.tokenStart;
    spans.push({ start: clip.tokenStart, end: clip.tokenEnd, kind: "token", locked, editing: false, clipStart });
    if (clip.contentEnd > clip.contentStart) {
      const editing = clip.tokenStart === editingStart;
      spans.push({ start: clip.contentStart, end: clip.contentEnd, kind: "clip", locked, editing, clipStart });
    }
  }
  if (trigger !== null) {
    const end = trigger.slashIndex + 1 + trigger.query.length;
    spans.push({ start: trigger.slashIndex, end, kind: "pending", locked: false, editing: false, clipStart: null });
  }
  return spans.sort((a, b) => a.start - b.start || a.end - b.end);
}

export interface LayerPiece {
  /** stable across edits elsewhere in the text, so unchanged pieces keep their elements */
  readonly key: string;
  readonly text: string;
  /** null for plain text */
  readonly className: string | null;
  /**
   * For pieces of locked clips, how far into its clip the piece starts (the "/" is 0): no
   * position in the text, so that an edit above leaves the piece as it was.
   */
  readonly lockedOffset: number | null;
}

export interface LayerContent {
  /** the text the pieces are cut from */
  readonly text: string;
  readonly pieces: LayerPiece[];
  /** where the "(in Editing)" note goes among the pieces, or null for no note */
  readonly noteIndex: number | null;
}

function pieceClass(span: HighlightSpan): string {
  let name: string = span.kind;
  if (span.locked) name += " locked";
  if (span.editing) name += " editing";
  return name;
}

/**
 * The text cut into plain and styled pieces, each character exactly once and in order.
 * `editingClipEnd` is the `contentEnd` of the clip in editing, when there is one.
 */
export function layerPieces(text: string, spans: readonly HighlightSpan[], editingClipEnd: number | null): LayerContent {
  const pieces: LayerPiece[] = [];
  const seen = new Map<string, number>();
  let noteIndex: number | null = null;
  const push = (start: number, end: number, className: string | null, lockedOffset: number | null) => {
    const kind = className ?? "plain";
    const ordinal = seen.get(kind) ?? 0;
    seen.set(kind, ordinal + 1);
    pieces.push({ key: `${kind}#${ordinal}`, text: text.slice(start, end), className, lockedOffset });
    if (noteIndex === null && end === editingClipEnd) noteIndex = pieces.length;
  };
  let cursor = 0;
  for (const span of spans) {
    const visibleStart = Math.max(span.start, cursor);
    if (visibleStart > cursor) push(cursor, visibleStart, null, null);
    if (span.end > visibleStart) {
      push(visibleStart, span.end, pieceClass(span), span.locked && span.clipStart !== null ? visibleStart - span.clipStart : null);
      cursor = span.end;
    }
  }
  if (cursor < text.length) push(cursor, text.length, null, null);
  if (noteIndex === null && editingClipEnd !== null) noteIndex = pieces.length;
  return { text, pieces, noteIndex };
}

/** What one block of the layer holds: pieces, and the note where it stands. */
export type BlockItem = LayerPiece | "note";

export interface LayerBlock {
  /** the block's own text, so that a block keeps its element while edits happen elsewhere */
  readonly key: string;
  readonly items: BlockItem[];
}

/** Spreads line hashes so that about one line in `BLOCK_SPREAD` ends a block. */
const BLOCK_SPREAD = 16;

/** Whether the line from `start` to `end` (its line break excluded) ends a block. */
function endsBlock(text: string, start: number, end: number): boolean {
  if (start === end) return true;
  let hash = 0;
  for (let i = start; i < end; i++) hash = (Math.imul(hash, 31) + text.charCodeAt(i)) | 0;
  return (hash >>> 0) % BLOCK_SPREAD === 0;
}

/** The piece from `from` on, to `to`, or the piece itself when that is all of it. */
function pieceFrom(item: LayerPiece, from: number, to: number): LayerPiece {
  if (from === 0 && to === item.text.length) return item;
  return {
    ...item,
    key: `${item.key}@${from}`,
    text: item.text.slice(from, to),
    lockedOffset: item.lockedOffset === null ? null : item.lockedOffset + from,
  };
}

/**
 * The pieces, followed by the final line break, cut into blocks of whole lines. A block ends
 * after an empty line or after a line chosen by its own content alone, so an edit changes only
 * its own block and leaves every other block as it was. Whole lines wrap the same in a block of
 * their own as in one long text, so the layer stays in register with the field.
 */
export function layerBlocks(content: LayerContent): LayerBlock[] {
  const { text } = content;
  const blocks: LayerBlock[] = [];
  const seen = new Map<string, number>();
  let items: BlockItem[] = [];
  let blockStart = 0;
  /** `end` may be past the text: the final line break is the layer's own */
  const close = (end: number) => {
    const blockText = end > text.length ? `${text.slice(blockStart)}\n` : text.slice(blockStart, end);
    const ordinal = seen.get(blockText) ?? 0;
    seen.set(blockText, ordinal + 1);
    blocks.push({ key: `${ordinal}:${blockText}`, items });
    items = [];
    blockStart = end;
  };
  const all: BlockItem[] = [...content.pieces];
  if (content.noteIndex !== null) all.splice(content.noteIndex, 0, "note");
  // One line break after everything, so that an empty last line keeps its height.
  all.push({ key: "end", text: "\n", className: null, lockedOffset: null });
  let at = 0;
  let lineStart = 0;
  for (const item of all) {
    if (item === "note") {
      items.push(item);
      continue;
    }
    let from = 0;
    for (let nl = item.text.indexOf("\n"); nl >= 0; nl = item.text.indexOf("\n", from)) {
      items.push({ ...pieceFrom(item, from, nl + 1), key: `${item.key}@${from}` });
      const lineEnd = at + nl;
      from = nl + 1;
      if (endsBlock(text, lineStart, lineEnd)) close(lineEnd + 1);
      lineStart = lineEnd + 1;
    }
    if (from < item.text.length) items.push(pieceFrom(item, from, item.text.length));
    at += item.text.length;
  }
  if (items.length > 0) close(text.length + 1);
  return blocks;
}
