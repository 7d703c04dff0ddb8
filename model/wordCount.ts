/**
 * Words as people count them in any script: Unicode word segmentation, which finds the words of
 * Japanese, Chinese and Thai with a dictionary where no spaces part them. A registered clip's
 * "/slug" is markup, not a word. Segmentation never joins across a line end, so a text's count is
 * the sum of its lines', and a line that did not change need not be segmented again.
 */
import { findTokens } from "./clips";
import { isBlank } from "./whitespace";

const segmenter = new Intl.Segmenter(undefined, { granularity: "word" });

/** The words of one line (no line feed in it); a leading token of a registered keyword is left out. */
export function countLineWords(line: string, keywords: ReadonlySet<string>): number {
  if (isBlank(line)) return 0;
  let from = 0;
  if (line.includes("/")) {
    const token = findTokens(line)[0];
    if (token !== undefined && keywords.has(token.slug)) from = token.tokenEnd;
  }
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
