/**
 * Clip grammar: tokens, clips and their extent and text, the slash trigger at
 * the caret, and the two editing operations around clips (`breakInClip`, `leaveClip`).
 * Positions are UTF-16 code units; every character the grammar inspects is ASCII.
 */
import { commonPrefixLength, commonSuffixLength } from "./commonEnds";
import { KeywordList, keywordSet, type FoundClips } from "./keywords";
import { MAX_SLUG_LENGTH } from "./slugs";
import { isBlank, isSpaceOrTab } from "./whitespace";

/** A "/slug" at a line start (after spaces and tabs only), whatever its slug. */
export interface Token {
  /** the token's slug in lower case */
  readonly slug: string;
  /** position of the "/" */
  readonly tokenStart: number;
  /** position right after the slug */
  readonly tokenEnd: number;
}

/** A token whose slug is a registered keyword, with its content. */
export interface Clip extends Token {
  /** the clip's normalised text; may be empty */
  readonly text: string;
  /** first position at or after `tokenEnd` that is not a space or tab, at most the token line's end */
  readonly contentStart: number;
  /** end of the clip's last line (exclusive) */
  readonly contentEnd: number;
}

/** An unfinished "/query" at the caret. */
export interface SlashTrigger {
  readonly slashIndex: number;
  readonly query: string;
}

/** A new text and caret, as produced by `breakInClip` and `leaveClip`. */
export interface TextEdit {
  readonly body: string;
  readonly caret: number;
}

const SLASH = 0x2f;
const HYPHEN = 0x2d;
const NEWLINE = 0x0a;

function isAsciiLetter(c: number): boolean {
  return (c >= 0x41 && c <= 0x5a) || (c >= 0x61 && c <= 0x7a);
}

function isAsciiAlnum(c: number): boolean {
  return isAsciiLetter(c) || (c >= 0x30 && c <= 0x39);
}

/** ASCII letter, digit or hyphen. */
function isSlugChar(c: number): boolean {
  return isAsciiAlnum(c) || c === HYPHEN;
}

/** Clamps a position to 0 … length (NaN counts as 0, fractions are cut). */
export function clampPosition(position: number, length: number): number {
  if (Number.isNaN(position)) return 0;
  return Math.min(length, Math.max(0, Math.trunc(position)));
}

interface ScannedToken extends Token {
  readonly lineStart: number;
}

/** The token of the line that starts at `lineStart`, if there is one. */
function tokenOfLine(text: string, lineStart: number): ScannedToken | null {
  const n = text.length;
  let p = lineStart;
  while (p < n && isSpaceOrTab(text.charCodeAt(p))) p++;
  if (p >= n || text.charCodeAt(p) !== SLASH) return null;
  const runStart = p + 1;
  if (runStart >= n || !isAsciiLetter(text.charCodeAt(runStart))) return null;
  let q = runStart + 1;
  while (q < n) {
    const c = text.charCodeAt(q);
    if (isAsciiAlnum(c)) q++;
    else if (c === HYPHEN && q + 1 < n && isAsciiAlnum(text.charCodeAt(q + 1))) q += 2;
    else break;
  }
  // The character after the longest slug run must exist and must not be a hyphen (a
  // letter or digit would have been taken into the run).
  if (q >= n || text.charCodeAt(q) === HYPHEN) return null;
  if (q - runStart > MAX_SLUG_LENGTH) return null;
  return { slug: text.slice(runStart, q).toLowerCase(), tokenStart: p, tokenEnd: q, lineStart };
}

/** The tokens of the lines that start at `from` (a line start) or later and before `until`. */
function scanTokens(text: string, from = 0, until = Infinity): ScannedToken[] {
  const out: ScannedToken[] = [];
  let lineStart = from;
  while (lineStart < until) {
    const token = tokenOfLine(text, lineStart);
    if (token !== null) out.push(token);
    const lineEnd = text.indexOf("\n", token === null ? lineStart : token.tokenEnd);
    if (lineEnd < 0) return out;
    lineStart = lineEnd + 1;
  }
  return out;
}

/** All tokens, in text order, whatever their slug. */
export function findTokens(text: string): readonly Token[] {
  return Object.freeze(
    scanTokens(text).map((t) => Object.freeze({ slug: t.slug, tokenStart: t.tokenStart, tokenEnd: t.tokenEnd })),
  );
}

function stripSpacesAndTabs(line: string, leading: boolean): string {
  let start = 0;
  let end = line.length;
  if (leading) while (start < end && isSpaceOrTab(line.charCodeAt(start))) start++;
  while (end > start && isSpaceOrTab(line.charCodeAt(end - 1))) end--;
  return start === 0 && end === line.length ? line : line.slice(start, end);
}

/** The text rule: lines trimmed of spaces and tabs (leading ones from the first line kept), trailing line breaks removed. */
function clipText(text: string, contentStart: number, contentEnd: number): string {
  const lines = text.slice(contentStart, contentEnd).split("\n");
  const joined = lines.map((line, i) => stripSpacesAndTabs(line, i > 0)).join("\n");
  let end = joined.length;
  while (end > 0 && joined.charCodeAt(end - 1) === NEWLINE) end--;
  return end === joined.length ? joined : joined.slice(0, end);
}

/** The end of the clip whose token line ends at `lineEnd` (extent rule). */
function contentEndOf(text: string, lineEnd: number, nextTokenLine: number): number {
  const n = text.length;
  if (lineEnd < 0) return n;
  let end = lineEnd;
  for (;;) {
    const next = end + 1;
    if (next >= n || !isSpaceOrTab(text.charCodeAt(next)) || next === nextTokenLine) return end;
    const nextEnd = text.indexOf("\n", next);
    if (nextEnd < 0) return n;
    end = nextEnd;
  }
}

/**
 * The clips of the registered tokens among `tokens` (in text order). `nextTokenLine` is the
 * line start of the first registered token after them, or -1 when there is none.
 */
function clipsOfTokens(text: string, tokens: readonly ScannedToken[], keywords: ReadonlySet<string>, nextTokenLine = -1): Clip[] {
  const registered = tokens.filter((t) => keywords.has(t.slug));
  const clips: Clip[] = [];
  for (let k = 0; k < registered.length; k++) {
    const token = registered[k] as ScannedToken;
    const following = registered[k + 1];
    const lineEnd = text.indexOf("\n", token.tokenEnd);
    const lineLimit = lineEnd < 0 ? text.length : lineEnd;
    let contentStart = token.tokenEnd;
    while (contentStart < lineLimit && isSpaceOrTab(text.charCodeAt(contentStart))) contentStart++;
    const contentEnd = contentEndOf(text, lineEnd, following === undefined ? nextTokenLine : following.lineStart);
    clips.push(
      Object.freeze({
        slug: token.slug,
        text: clipText(text, contentStart, contentEnd),
        tokenStart: token.tokenStart,
        tokenEnd: token.tokenEnd,
        contentStart,
        contentEnd,
      }),
    );
  }
  return clips;
}

function computeClips(text: string, keywords: ReadonlySet<string>): readonly Clip[] {
  return Object.freeze(clipsOfTokens(text, scanTokens(text), keywords));
}

/** The first index from `low` on whose clip passes `test`, which holds for every clip after one that passes. */
export function firstClipIndex<T>(clips: readonly T[], test: (clip: T) => boolean, low = 0): number {
  let high = clips.length;
  while (low < high) {
    const middle = (low + high) >>> 1;
    if (test(clips[middle] as T)) high = middle;
    else low = middle + 1;
  }
  return low;
}

function shifted(clip: Clip, delta: number): Clip {
  return Object.freeze({
    slug: clip.slug,
    text: clip.text,
    tokenStart: clip.tokenStart + delta,
    tokenEnd: clip.tokenEnd + delta,
    contentStart: clip.contentStart + delta,
    contentEnd: clip.contentEnd + delta,
  });
}

/**
 * The clips of `text`, from those of an earlier text and what changed between the two. A clip
 * depends only on its own lines, the first character after them and where the next registered
 * token's line starts, all at or after its token line. So the clips that end a line or more
 * before the changed line are kept, those whose token line starts after the changed range are
 * shifted, and only the lines between are scanned again: a keystroke costs what it touches.
 */
function updatedClips(earlier: FoundClips, text: string, keywords: ReadonlySet<string>): readonly Clip[] {
  const before = earlier.text;
  const clips = earlier.clips;
  const prefix = commonPrefixLength(before, text);
  const suffix = commonSuffixLength(before, text, Math.min(before.length, text.length) - prefix);
  const changedEnd = before.length - suffix;
  const delta = text.length - before.length;
  const changedLine = lineStartBefore(text, prefix);
  const kept = firstClipIndex(clips, (clip) => clip.contentEnd + 1 >= changedLine);
  const firstRescanned = clips[kept];
  const from = firstRescanned === undefined ? changedLine : Math.min(changedLine, lineStartBefore(before, firstRescanned.tokenStart));
  const after = firstClipIndex(clips, (clip) => lineStartBefore(before, clip.tokenStart) > changedEnd, kept);
  const next = clips[after];
  const nextTokenLine = next === undefined ? -1 : lineStartBefore(before, next.tokenStart) + delta;
  const rescanned = clipsOfTokens(text, scanTokens(text, from, nextTokenLine < 0 ? Infinity : nextTokenLine), keywords, nextTokenLine);
  const out = clips.slice(0, kept);
  for (const clip of rescanned) out.push(clip);
  for (let i = after; i < clips.length; i++) out.push(delta === 0 ? (clips[i] as Clip) : shifted(clips[i] as Clip, delta));
  return Object.freeze(out);
}

/**
 * The clip of every token whose slug is in `keywordSet` of the list, in text order. A journal's
 * keyword list remembers what it found in the texts it was last asked about.
 */
export function findClips(text: string, keywords: Iterable<string>): readonly Clip[] {
  if (keywords instanceof KeywordList) {
    return keywords.clipsOf(text, (set, earlier) => (earlier === null ? computeClips(text, set) : updatedClips(earlier, text, set)));
  }
  return computeClips(text, keywordSet(keywords));
}

/** A clip whose text is not blank and that ends before the end of the text. */
export function isCompleteClip(clip: Clip, text: string): boolean {
  return clip.contentEnd < text.length && !isBlank(clip.text);
}

/** The complete clips of `findClips`. */
export function completeClips(text: string, keywords: Iterable<string>): readonly Clip[] {
  return findClips(text, keywords).filter((clip) => isCompleteClip(clip, text));
}

/** The open clip of `findClips` (not blank, running to the end of the text), as a list of zero or one. */
export function openClips(text: string, keywords: Iterable<string>): readonly Clip[] {
  const clips = findClips(text, keywords);
  const last = clips[clips.length - 1];
  return last !== undefined && last.contentEnd === text.length && !isBlank(last.text) ? [last] : [];
}

/** The first clip with `tokenStart` ≤ position ≤ `contentEnd`, the position clamped to the text; or null. */
export function clipAt(text: string, position: number, keywords: Iterable<string>): Clip | null {
  const p = clampPosition(position, text.length);
  // Clips are in text order and apart, so only the first that ends at or after the position can hold it.
  const clips = findClips(text, keywords);
  const clip = clips[firstClipIndex(clips, (c) => c.contentEnd >= p)];
  return clip !== undefined && clip.tokenStart <= p ? clip : null;
}

type ClipExtent = Pick<Clip, "tokenStart" | "contentEnd">;

/**
 * Of clips of `text` (in text order), those that a replacement of its range `from`…`to` could
 * change or remove. A clip is made by its own lines, the character after them and the token of
 * the line that starts there (where a following clip cuts it short): each clip clear of the
 * replacement stands in the new text as it was, shifted when it lies after it.
 */
export function clipsNear<T extends ClipExtent>(text: string, clips: readonly T[], from: number, to: number): T[] {
  const reach = (clip: ClipExtent) => {
    const lineAfter = text.indexOf("\n", clip.contentEnd + 1);
    return lineAfter < 0 ? text.length : lineAfter;
  };
  const near: T[] = [];
  for (let i = firstClipIndex(clips, (clip) => reach(clip) >= from); i < clips.length; i++) {
    const clip = clips[i] as T;
    if (lineStartBefore(text, clip.tokenStart) > to) break;
    near.push(clip);
  }
  return near;
}

/** The unfinished "/query" that ends at the caret, or null. */
export function slashTriggerAt(text: string, caret: number): SlashTrigger | null {
  if (Number.isNaN(caret) || caret < 1) return null;
  const end = clampPosition(caret, text.length);
  let i = end - 1;
  while (i >= 0 && isSlugChar(text.charCodeAt(i))) i--;
  if (i < 0 || text.charCodeAt(i) !== SLASH) return null;
  const query = text.slice(i + 1, end);
  if (query.length > MAX_SLUG_LENGTH) return null;
  if (i > 0) {
    const before = text.charCodeAt(i - 1);
    if (!isSpaceOrTab(before) && before !== NEWLINE) return null;
  }
  return Object.freeze({ slashIndex: i, query });
}

function lineStartBefore(text: string, position: number): number {
  return position <= 0 ? 0 : text.lastIndexOf("\n", position - 1) + 1;
}

/** As many spaces as characters from the token line's start to `contentStart` (at least one). */
export function continuationIndent(text: string, tokenStart: number, contentStart: number): string {
  const width = contentStart - lineStartBefore(text, tokenStart);
  return " ".repeat(Number.isFinite(width) && width > 1 ? Math.trunc(width) : 1);
}

/** A line break that stays in the clip (Enter), or a plain line break outside clips. */
export function breakInClip(
  text: string,
  selectionStart: number,
  keywords: Iterable<string>,
  selectionEnd: number = selectionStart,
  indentation?: string,
): TextEdit {
  let start = clampPosition(selectionStart, text.length);
  let end = Math.max(start, clampPosition(selectionEnd, text.length));
  const clip = clipAt(text, start, keywords);
  if (clip !== null && start < clip.tokenEnd) {
    const newline = text.indexOf("\n", clip.tokenEnd);
    const firstLineEnd = newline < 0 ? clip.contentEnd : Math.min(newline, clip.contentEnd);
    if (end <= clip.contentStart) {
      start = firstLineEnd;
      end = firstLineEnd;
    } else {
      start = clip.contentStart;
    }
  }
  const indent =
    indentation !== undefined ? indentation : clip !== null ? continuationIndent(text, clip.tokenStart, clip.contentStart) : "";
  if (clip !== null && lineStartBefore(text, start) === start && isSpaceOrTab(text.charCodeAt(start))) {
    while (start < text.length && isSpaceOrTab(text.charCodeAt(start))) start++;
    if (end < start) end = start;
  }
  const inserted = clip !== null ? "\n" + indent : "\n";
  return Object.freeze({ body: text.slice(0, start) + inserted + text.slice(end), caret: start + inserted.length });
}

/** Shift+Enter in a clip: the caret to the line after the clip, ending the clip with an empty line when it runs to the end. */
export function leaveClip(text: string, caret: number, keywords: Iterable<string>): TextEdit | null {
  const clip = clipAt(text, caret, keywords);
  if (clip === null) return null;
  if (clip.contentEnd < text.length) {
    const after = text.charCodeAt(clip.contentEnd) === NEWLINE ? 1 : 0;
    return Object.freeze({ body: text, caret: clip.contentEnd + after });
  }
  return Object.freeze({ body: text + "\n\n", caret: text.length + 2 });
}
