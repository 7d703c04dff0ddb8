/**
 * Words as people count them in any script: Unicode word segmentation, which finds the words of
 * Japanese, Chinese and Thai with a dictionary where no spaces part them. A registered clip's
 * "/slug" is markup, not a word. Segmentation never joins across a line end, so a text's count is
 * the sum of its lines', and a line that did not change need not be segmented again.
 */
import { findTokens } from "./clips";
import { isBlank } from "./whitespace";

const segmenter = new Intl.Segmenter(undefined, { granularity: "word" });

// Word-break classes of the ASCII characters that take part in words (Unicode's word boundaries).
const OTHER = 0;
const LETTER = 1;
const NUMBER = 2;
const JOINER = 3; // "_": joins letters, digits and itself
const MID_LETTER = 4; // ":" between letters
const MID_NUMBER = 5; // "," and ";" between digits
const MID_BOTH = 6; // "." and "'" between letters or between digits

const ASCII_CLASS = new Uint8Array(128).map((_, code) => {
  const ch = String.fromCharCode(code);
  if (/[A-Za-z]/.test(ch)) return LETTER;
  if (/[0-9]/.test(ch)) return NUMBER;
  if (ch === "_") return JOINER;
  if (ch === ":") return MID_LETTER;
  if (ch === "," || ch === ";") return MID_NUMBER;
  if (ch === "." || ch === "'") return MID_BOTH;
  return OTHER;
});

/** The class of a character past ASCII, where it is one of the few that prose in Latin script uses; -1 otherwise. */
function latinClass(code: number): number {
  if (code >= 0xc0 && code <= 0x24f && code !== 0xd7 && code !== 0xf7) return LETTER;
  if (code === 0x2019) return MID_BOTH; // the typographic apostrophe
  if (code === 0x2013 || code === 0x2014 || code === 0x2026 || code === 0x201c || code === 0x201d || code === 0xab || code === 0xbb) return OTHER;
  return -1;
}

/**
 * The words of a line of ASCII and Latin letters alone, as Unicode word segmentation finds them, without making a
 * segment object per word: most of a journal is such lines, and segmenting them costs a hundred
 * plain passes. -1 when the line holds anything else.
 */
function countLatinWords(line: string, from: number): number {
  let words = 0;
  let before = OTHER; // the class of the character before this one
  let twoBefore = OTHER;
  // A lone "_" is a segment but not a word; one joined to anything is.
  let loneJoiner = false;
  for (let i = from; i < line.length; i++) {
    const code = line.charCodeAt(i);
    const now = code < 128 ? (ASCII_CLASS[code] as number) : latinClass(code);
    if (now < 0) return -1;
    if (now === LETTER || now === NUMBER || now === JOINER) {
      const joined =
        before === LETTER || before === NUMBER || before === JOINER ||
        (now === LETTER && twoBefore === LETTER && (before === MID_LETTER || before === MID_BOTH)) ||
        (now === NUMBER && twoBefore === NUMBER && (before === MID_NUMBER || before === MID_BOTH));
      if (joined && loneJoiner) words++;
      else if (!joined && now !== JOINER) words++;
      loneJoiner = !joined && now === JOINER;
    } else {
      loneJoiner = false;
    }
    twoBefore = before;
    before = now;
  }
  return words;
}

/** The words of one line (no line feed in it); a leading token of a registered keyword is left out. */
export function countLineWords(line: string, keywords: ReadonlySet<string>): number {
  if (isBlank(line)) return 0;
  let from = 0;
  if (line.includes("/")) {
    const token = findTokens(line)[0];
    if (token !== undefined && keywords.has(token.slug)) from = token.tokenEnd;
  }
  const latin = countLatinWords(line, from);
  if (latin >= 0) return latin;
  let words = 0;
  for (const piece of segmenter.segment(from === 0 ? line : line.slice(from))) if (piece.isWordLike) words++;
  return words;
}

/** The words of a day's text; `lineWords` may hand back remembered counts of lines. */
export function countWords(text: string, keywords: ReadonlySet<string>, lineWords: (line: string) => number = (line) => countLineWords(line, keywords)): number {
  let words = 0;
  let start = 0;
  while (start <= text.length) {
    let end = text.indexOf("\n", start);
    if (end < 0) end = text.length;
    if (end > start) words += lineWords(text.slice(start, end));
    start = end + 1;
  }
  return words;
}
