/**
 * Search folding: the text as search compares it. Case and accents are dropped, and every run
 * of white space becomes one space, so `CAFÉ`, `cafe` and `Cafe\u0301` fold alike and a phrase
 * matches across a line break. Folding works per UTF-16 code unit; the folded text can be
 * shorter or longer than the original (marks vanish, `ß` becomes `ss`), so a fold can also
 * record, for each folded unit, where its source begins in the original text.
 */
import { isWhiteSpaceCode } from "./whitespace";

const SPACE = 0x20;
/** Marker in the single-unit table: the unit folds to several units, or to none. */
const SEVERAL = -2;
const UNKNOWN = -1;
const WHITE = -3;

const COMBINING_MARK = /\p{Mn}/u;
// Letters with a stroke or bar have no decomposition, but read as their base letter.
const STROKES: Readonly<Record<string, string>> = { ø: "o", ł: "l", đ: "d", ħ: "h", ŧ: "t", ƀ: "b", ɨ: "i" };

function withoutMarks(text: string): string {
  let out = "";
  for (const ch of text.normalize("NFD")) if (!COMBINING_MARK.test(ch)) out += ch;
  return out;
}

/** The fold of one code unit: marks dropped, case folded by way of upper case (`ß` to `ss`). */
function foldUnit(unit: number): string {
  const lower = withoutMarks(withoutMarks(String.fromCharCode(unit)).toUpperCase().toLowerCase());
  let out = "";
  for (const ch of lower) out += STROKES[ch] ?? ch;
  return out;
}

// Filled as units are met: the folded unit, WHITE, or SEVERAL (then in `severalUnits`).
const singleUnit = new Int32Array(0x10000).fill(UNKNOWN);
const severalUnits = new Map<number, string>();

function folded(unit: number): number {
  let f = singleUnit[unit] as number;
  if (f !== UNKNOWN) return f;
  if (isWhiteSpaceCode(unit)) f = WHITE;
  else if (unit >= 0xd800 && unit <= 0xdfff) f = unit; // halves of a pair stay as they are
  else {
    const text = foldUnit(unit);
    if (text.length === 1) f = text.charCodeAt(0);
    else {
      f = SEVERAL;
      severalUnits.set(unit, text);
    }
  }
  singleUnit[unit] = f;
  return f;
}

for (let unit = 0; unit < 0x80; unit++) folded(unit);

let buffer = new Uint16Array(4096);
let starts = new Int32Array(4096);
// A lone half of a surrogate pair comes out of the decoder as U+FFFD, in the text and the query alike.
const decoder = new TextDecoder("utf-16le", { ignoreBOM: true });

/**
 * Folds text[from, to) into `buffer` (and, when `mapped`, the source index of each folded unit
 * into `starts`); returns the folded length.
 */
function foldInto(text: string, from: number, to: number, mapped: boolean): number {
  // No unit folds to more than a few units; grow once rather than check on every write.
  const room = (to - from) * 3 + 1;
  if (buffer.length < room) buffer = new Uint16Array(room);
  if (mapped && starts.length < room + 1) starts = new Int32Array(room + 1);
  let n = 0;
  let inWhite = false;
  for (let i = from; i < to; i++) {
    const unit = text.charCodeAt(i);
    const f = unit < 0x80 ? (singleUnit[unit] as number) : folded(unit);
    if (f === WHITE) {
      if (inWhite) continue;
      inWhite = true;
      if (mapped) starts[n] = i;
      buffer[n++] = SPACE;
      continue;
    }
    inWhite = false;
    if (f >= 0) {
      if (mapped) starts[n] = i;
      buffer[n++] = f;
      continue;
    }
    const several = severalUnits.get(unit) as string;
    for (let k = 0; k < several.length; k++) {
      if (mapped) starts[n] = i;
      buffer[n++] = several.charCodeAt(k);
    }
  }
  if (mapped) starts[n] = to;
  return n;
}

/** The folded text of text[from, to) (the whole text by default). */
export function foldText(text: string, from = 0, to = text.length): string {
  const n = foldInto(text, from, to, false);
  return decoder.decode(buffer.subarray(0, n));
}

/** A folded text with, for each folded unit and one past the end, the index in the original it comes from. */
export interface FoldMap {
  readonly folded: string;
  /** `starts[i]` is where folded unit i's source begins; `starts[folded.length]` is the end of the range. */
  readonly starts: Int32Array;
}

export function foldWithMap(text: string, from = 0, to = text.length): FoldMap {
  const n = foldInto(text, from, to, true);
  return { folded: decoder.decode(buffer.subarray(0, n)), starts: starts.slice(0, n + 1) };
}

/**
 * The original range of the folded range [start, end): from the source of its first unit to the
 * end of the source of its last, taking in the marks that followed it (they folded to nothing).
 */
export function originalRange(map: FoldMap, start: number, end: number): { start: number; end: number } {
  const first = map.starts[start] as number;
  const last = map.starts[end - 1] as number;
  let k = end;
  // A unit that folded to several shares its source with the units after it.
  while ((map.starts[k] as number) === last && k < map.folded.length) k++;
  return { start: first, end: map.starts[k] as number };
}
