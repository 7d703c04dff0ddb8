// What the day editor's highlight layer colours, and how the text is cut into its pieces.
import { commonPrefixLength, commonSuffixLength } from "../model/commonEnds";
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
  /** the block's text: its range of the text followed by the layer's final line break */
  readonly text: string;
  /** the pieces' bounds and kinds within the block, and the note's place: equal for equal items of equal text */
  readonly signature: string;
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

/**
 * Where blocks end in the text followed by its final line break (each end is the start of the
 * next line), for the lines from `from` (a line start) until the line start `until` or the end.
 */
function scanBlockEnds(text: string, from: number, until: number, ends: number[]): number {
  let lineStart = from;
  while (lineStart <= text.length && lineStart < until) {
    const nl = text.indexOf("\n", lineStart);
    const lineEnd = nl < 0 ? text.length : nl;
    if (endsBlock(text, lineStart, lineEnd)) ends.push(lineEnd + 1);
    lineStart = lineEnd + 1;
  }
  return lineStart;
}

/** The ends, the last block ending with the final line break whether or not its last line ends a block. */
function withLastEnd(text: string, ends: number[]): number[] {
  if (ends[ends.length - 1] !== text.length + 1) ends.push(text.length + 1);
  return ends;
}

/** The blocks' ends, and how the blocks of the earlier text carry over. */
interface BlockEnds {
  readonly ends: number[];
  /** blocks ending at or before this are those of the earlier text, at the same place */
  readonly keptUntil: number;
  /** blocks starting at or after this are those of the earlier text, moved by `delta` */
  readonly movedFrom: number;
  readonly delta: number;
}

/**
 * The block ends of the text. With the blocks of an earlier text only the lines around the
 * change are looked at again: whether a line ends a block depends on that line alone, so the
 * ends before the change stay and those after it move with it.
 */
function blockEnds(text: string, earlier: LayerCut | null): BlockEnds {
  const ends: number[] = [];
  if (earlier === null) {
    scanBlockEnds(text, 0, Infinity, ends);
    return { ends: withLastEnd(text, ends), keptUntil: 0, movedFrom: Infinity, delta: 0 };
  }
  const before = earlier.content.text;
  const prefix = commonPrefixLength(before, text);
  const suffix = commonSuffixLength(before, text, Math.min(before.length, text.length) - prefix);
  const delta = text.length - before.length;
  let keptUntil = 0;
  for (const end of earlier.ends) {
    if (end > prefix) break;
    ends.push(end);
    keptUntil = end;
  }
  const movedFrom = scanBlockEnds(text, keptUntil, text.length - suffix + 1, ends);
  for (const end of earlier.ends) if (end + delta > movedFrom) ends.push(end + delta);
  return { ends: withLastEnd(text, ends), keptUntil, movedFrom, delta };
}

/** The layer's blocks with what they were cut from, for the next text to start from. */
export interface LayerCut {
  readonly content: LayerContent;
  readonly ends: readonly number[];
  readonly blocks: readonly LayerBlock[];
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

/** Where each piece starts in the text, the final line break's piece last. */
function pieceStarts(pieces: readonly LayerPiece[]): number[] {
  const starts: number[] = [];
  let at = 0;
  for (const piece of pieces) {
    starts.push(at);
    at += piece.text.length;
  }
  starts.push(at);
  return starts;
}

const FINAL_BREAK: LayerPiece = { key: "end", text: "\n", className: null, lockedOffset: null };

/**
 * The pieces, followed by the final line break, cut into blocks of whole lines. A block ends
 * after an empty line or after a line chosen by its own content alone, so an edit changes only
 * its own block and leaves every other block as it was. Whole lines wrap the same in a block of
 * their own as in one long text, so the layer stays in register with the field. Given the cut of
 * an earlier text, a block whose text and pieces are unchanged is that cut's very block.
 */
export function cutLayer(content: LayerContent, earlier: LayerCut | null = null): LayerCut {
  const { text } = content;
  const pieces = [...content.pieces, FINAL_BREAK];
  const starts = pieceStarts(content.pieces);
  const noteAt = content.noteIndex === null ? null : (starts[content.noteIndex] as number);
  const { ends, keptUntil, movedFrom, delta } = blockEnds(text, earlier);
  // The earlier blocks by where they start.
  const earlierAt = new Map<number, LayerBlock>();
  if (earlier !== null) {
    let at = 0;
    earlier.blocks.forEach((block, i) => {
      earlierAt.set(at, block);
      at = earlier.ends[i] as number;
    });
  }
  const seen = new Map<string, number>();
  const blocks: LayerBlock[] = [];
  let first = 0;
  let blockStart = 0;
  for (const blockEnd of ends) {
    while ((starts[first + 1] as number) <= blockStart) first++;
    let signature = "";
    for (let i = first; i < pieces.length && (starts[i] as number) < blockEnd; i++) {
      const piece = pieces[i] as LayerPiece;
      const from = Math.max(0, blockStart - (starts[i] as number));
      const to = Math.min(piece.text.length, blockEnd - (starts[i] as number));
      signature += `${(starts[i] as number) + from - blockStart},${to - from},${piece.className},${piece.lockedOffset === null ? "" : piece.lockedOffset + from};`;
    }
    if (noteAt !== null && noteAt >= blockStart && noteAt < blockEnd) signature += `note@${noteAt - blockStart}`;
    // A block before the change or after it has the same text as the earlier one there.
    const earlierBlock = blockEnd <= keptUntil ? earlierAt.get(blockStart) : blockStart >= movedFrom ? earlierAt.get(blockStart - delta) : undefined;
    const same = earlierBlock?.signature === signature ? earlierBlock : undefined;
    const own = same?.text ?? (blockEnd > text.length ? `${text.slice(blockStart)}\n` : text.slice(blockStart, blockEnd));
    const ordinal = seen.get(own) ?? 0;
    seen.set(own, ordinal + 1);
    const key = `${ordinal}:${own}`;
    if (same !== undefined && same.key === key) blocks.push(same);
    else blocks.push({ key, items: same?.items ?? blockItems(pieces, starts, first, blockStart, blockEnd, noteAt), text: own, signature });
    blockStart = blockEnd;
  }
  return { content, ends, blocks };
}

/** The items of the block from `blockStart` to `blockEnd`: its pieces cut at each line break, the note in its place. */
function blockItems(pieces: readonly LayerPiece[], starts: readonly number[], first: number, blockStart: number, blockEnd: number, noteAt: number | null): BlockItem[] {
  const items: BlockItem[] = [];
  for (let i = first; i < pieces.length && (starts[i] as number) < blockEnd; i++) {
    const item = pieces[i] as LayerPiece;
    const pieceStart = starts[i] as number;
    if (noteAt === pieceStart && pieceStart >= blockStart) items.push("note");
    let from = Math.max(0, blockStart - pieceStart);
    const to = Math.min(item.text.length, blockEnd - pieceStart);
    for (let nl = item.text.indexOf("\n", from); nl >= 0 && nl < to; nl = item.text.indexOf("\n", from)) {
      items.push({ ...pieceFrom(item, from, nl + 1), key: `${item.key}@${from}` });
      from = nl + 1;
    }
    if (from < to) items.push(pieceFrom(item, from, to));
  }
  return items;
}
