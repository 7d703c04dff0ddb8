import { describe, expect, it } from "vitest";
import { isBlank, isWhiteSpace, trim } from "./whitespace";

const WHITE = [
  "\t", "\n", "\v", "\f", "\r", " ", "\u00a0", "\u1680",
  "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006", "\u2007", "\u2008", "\u2009", "\u200a",
  "\u2028", "\u2029", "\u202f", "\u205f", "\u3000", "\ufeff",
];
// Characters near the set, or in other engines' sets, that are not white space here.
const NOT_WHITE = ["\u0000", "\u0008", "\u000e", "\u001f", "!", "x", "\u0085", "\u180e", "\u200b", "\u200c", "\u2027", "\u202a", "\u2060", "\u3001", "\ufffe", "\ud800"];

describe("the journal's white-space set", () => {
  it.each(WHITE.map((c) => [c.charCodeAt(0).toString(16), c]))("U+%s is white space", (_, c) => {
    expect(isWhiteSpace(c)).toBe(true);
    expect(isBlank(c)).toBe(true);
    expect(trim(`${c}a${c}`)).toBe("a");
  });
  it.each(NOT_WHITE.map((c) => [c.charCodeAt(0).toString(16), c]))("U+%s is not white space", (_, c) => {
    expect(isWhiteSpace(c)).toBe(false);
    expect(isBlank(c)).toBe(false);
    expect(trim(` ${c} `)).toBe(c);
  });
  it.each([
    ["", true],
    [" \t\n\r\u3000\ufeff", true],
    [" x ", false],
    ["\u200b", false],
  ])("isBlank(%j) is %s", (text, blank) => {
    expect(isBlank(text)).toBe(blank);
  });
  it("trim keeps inner white space and returns the same string when nothing is trimmed", () => {
    expect(trim("\u00a0 a \n b\u2028")).toBe("a \n b");
    const s = "abc";
    expect(trim(s)).toBe(s);
  });
});
