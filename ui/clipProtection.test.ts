import { describe, expect, it } from "vitest";
import { findClips } from "../model/index";
import { changeDropsLockedClip, editTouchesClip, editTouchesLockedClip, selectionMeetsLockedClip } from "./clipProtection";

// 'hi\n/idea foo\n\nmore' with its clip locked: tokenStart 3, contentStart 9, contentEnd 12.
const KW = ["idea", "plan"];
const DAY = "hi\n/idea foo\n\nmore";
const CLIP = { tokenStart: 3, contentEnd: 12 };

describe("editTouchesClip", () => {
  it.each<[number, number, string, boolean]>([
    [2, 2, "insertText", false],
    [3, 3, "insertText", true],
    [7, 7, "insertText", true],
    [12, 12, "insertText", true],
    [13, 13, "insertText", false],
    [3, 3, "", true],
    [3, 3, "insertLineBreak", true],
    [3, 3, "deleteContentBackward", false],
    [3, 3, "deleteWordBackward", false],
    [3, 3, "deleteSoftLineBackward", false],
    [3, 3, "deleteByDrag", false],
    [4, 4, "deleteContentBackward", true],
    [12, 12, "deleteContentBackward", true],
    [13, 13, "deleteContentBackward", false],
    [3, 3, "deleteContentForward", true],
    [12, 12, "deleteContentForward", true],
    [11, 13, "insertText", true],
    [13, 11, "deleteByCut", true],
    [12, 14, "deleteContentBackward", false],
    [0, 3, "insertFromPaste", false],
    [0, 4, "insertFromPaste", true],
    [0, 18, "historyUndo", true],
  ])("selection %i..%i with %j: %s", (start, end, inputType, touches) => {
    expect(editTouchesClip(start, end, inputType, CLIP)).toBe(touches);
  });

  it("holds for any of several locked clips", () => {
    const other = { tokenStart: 20, contentEnd: 30 };
    expect(editTouchesLockedClip(25, 25, "insertText", [CLIP, other])).toBe(true);
    expect(editTouchesLockedClip(15, 15, "insertText", [CLIP, other])).toBe(false);
    expect(editTouchesLockedClip(7, 7, "insertText", [])).toBe(false);
  });
});

describe("selectionMeetsLockedClip", () => {
  it.each<[number, number, boolean]>([
    [2, 2, false],
    [3, 3, true],
    [12, 12, true],
    [13, 13, false],
    [0, 2, false],
    [0, 3, true],
    [12, 15, true],
    [0, 18, true],
  ])("selection %i..%i: %s", (start, end, meets) => {
    expect(selectionMeetsLockedClip(start, end, [CLIP])).toBe(meets);
  });
});

describe("changeDropsLockedClip", () => {
  const locked = findClips(DAY, KW);

  it.each<[string, string, boolean]>([
    ["Backspace at the slash joins the token to the line before", "hi/idea foo\n\nmore", true],
    ["removing the empty line leaves the clip standing", "hi\n/idea foo\nmore", false],
    ["deleting 12..14 runs the next line into the clip", "hi\n/idea foomore", true],
    ["a change on another line", "hello\n/idea foo\n\nmore", false],
    ["the clip moved elsewhere, unchanged", "more\n\n/idea foo\n", false],
    ["indenting the token keeps its source", "hi\n  /idea foo\n\nmore", false],
    ["a changed character of the content", "hi\n/idea fxo\n\nmore", true],
    ["a continuation line added to the clip", "hi\n/idea foo\n  bar\n\nmore", true],
    ["the whole clip removed", "hi\n\nmore", true],
    ["the keyword no longer registered", "hi\n/idex foo\n\nmore", true],
  ])("%s", (_, next, drops) => {
    expect(changeDropsLockedClip(DAY, next, locked, KW)).toBe(drops);
  });

  it("counts each occurrence once", () => {
    const twice = "/idea X\n/idea X\n\n";
    const both = findClips(twice, KW);
    expect(changeDropsLockedClip(twice, "/idea X\n\n", both, KW)).toBe(true);
    expect(changeDropsLockedClip(twice, "/idea X\n\n", both.slice(0, 1), KW)).toBe(false);
    expect(changeDropsLockedClip(twice, "/idea X\n/idea X\nmore\n", both, KW)).toBe(false);
  });

  it("with no locked clips nothing is dropped", () => {
    expect(changeDropsLockedClip(DAY, "", [], KW)).toBe(false);
  });
});
