/**
 * The journal's white-space set and the trimming and blank tests built on it.
 *
 * The set is written out explicitly: JavaScript's `\s` and `String.prototype.trim` use a
 * different set (they include U+180E in some engines and differ in other places), so they
 * are never used for journal text.
 */

/** Tab, LF, VT, FF, CR, space, U+00A0, U+1680, U+2000..U+200A, U+2028, U+2029, U+202F, U+205F, U+3000, U+FEFF. */
export function isWhiteSpaceCode(code: number): boolean {
  if (code <= 0x20) return code === 0x20 || (code >= 0x09 && code <= 0x0d);
  if (code < 0xa0) return false;
  if (code === 0xa0 || code === 0x1680 || code === 0xfeff || code === 0x3000) return true;
  if (code >= 0x2000 && code <= 0x200a) return true;
  return code === 0x2028 || code === 0x2029 || code === 0x202f || code === 0x205f;
}

/** Whether the one UTF-16 code unit `ch` is in the white-space set. */
export function isWhiteSpace(ch: string): boolean {
  return ch.length === 1 && isWhiteSpaceCode(ch.charCodeAt(0));
}

/** Removes white space (the set above) from both ends. */
export function trim(text: string): string {
  let start = 0;
  let end = text.length;
  while (start < end && isWhiteSpaceCode(text.charCodeAt(start))) start++;
  while (end > start && isWhiteSpaceCode(text.charCodeAt(end - 1))) end--;
  return start === 0 && end === text.length ? text : text.slice(start, end);
}

/** A text is blank when it is empty or made of white space only. */
export function isBlank(text: string): boolean {
  for (let i = 0; i < text.length; i++) {
    if (!isWhiteSpaceCode(text.charCodeAt(i))) return false;
  }
  return true;
}

/** Space or tab: the only indentation the clip grammar knows. */
export function isSpaceOrTab(code: number): boolean {
  return code === 0x20 || code === 0x09;
}
