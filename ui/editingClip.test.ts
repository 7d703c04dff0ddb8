import { describe, expect, it } from "vitest";
import { reanchorEditingClip, selectionTouchesEditingClip } from "./editingClip";
import { changeBetween } from "./textChange";

const KW = ["idea", "plan"];
const DAY = "hi\n/idea foo\n\nmore";

describe("reanchorEditingClip", () => {
  it.each<[string, string, string, number, number | null]>([
    ["typing inside the clip keeps its start", DAY, "hi\n/idea fooX\n\nmore", 3, 3],
    ["a space before the token moves the start", DAY, "hi\n /idea foo\n\nmore", 3, 4],
    ["text added above moves the start", DAY, "hello\n/idea foo\n\nmore", 3, 6],
    ["no clips left ends editing", DAY, "hi\n\nmore", 3, null],
    ["the token broken ends editing", DAY, "hi\n/ide foo\n\nmore", 3, null],
    ["the nearest clip of the same keyword wins", "/idea a\n\n/plan b\n\n/idea c\n", "/idea a\n\n/plan b\n\nx/idea c\n/idea c\n", 18, 27],
    ["on a tie the earlier one wins", "a\n/idea x\n", "/idea y\n\n/idea x\n", 2, 0],
    ["a changed keyword falls back to the nearest clip", "/idea a\n\n/plan b\n", "/plan a\n\n/plan b\n", 0, 0],
    ["a start inside a clip finds that clip", DAY, "hi\n/idea foo\n\nmore", 7, 3],
    ["an unknown start takes the new clip that holds it", "plain text here", "plain /x\n/idea here\n", 12, 9],
    ["an unknown start held by no clip gives none", "plain text here", "/idea a\n\nplain text\n", 14, null],
  ])("%s", (_, previous, next, start, expected) => {
    expect(reanchorEditingClip(previous, next, KW, start)).toBe(expected);
  });
});

describe("selectionTouchesEditingClip", () => {
  it.each<[number, number, number, boolean]>([
    [3, 3, 3, true],
    [3, 12, 12, true],
    [3, 2, 2, false],
    [3, 13, 13, false],
    [3, 0, 3, true],
    [3, 12, 16, true],
    [3, 14, 16, false],
    [7, 7, 7, true],
    [40, 7, 7, false],
  ])("clip at %i, selection %i..%i: %s", (start, from, to, touches) => {
    expect(selectionTouchesEditingClip(DAY, KW, start, from, to)).toBe(touches);
  });
});

describe("reanchorEditingClip with the change", () => {
  it("follows its own clip where the nearest would be another one", () => {
    // Text pasted above the clip in editing (at 9) brings a clip of the same keyword nearer to 9.
    const previous = "/idea a\n\n/idea c\n";
    const next = "/idea a\n\nnote\n\n/idea q\n\nmore words here\n\n/idea c\n";
    const change = changeBetween(previous, next, "insertFromPaste");
    expect(reanchorEditingClip(previous, next, KW, 9)).toBe(15);
    expect(reanchorEditingClip(previous, next, KW, 9, change)).toBe(41);
  });

  it("falls back to the nearest clip when none of its keyword stands where it was carried", () => {
    const change = changeBetween(DAY, "hi\n/plan foo\n\nmore", "insertText");
    expect(reanchorEditingClip(DAY, "hi\n/plan foo\n\nmore", KW, 3, change)).toBe(3);
  });
});
