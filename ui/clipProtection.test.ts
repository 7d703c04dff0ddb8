import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { findClips, KeywordList } from "../model/index";
import { journalText } from "../testing/arbitraries";
import { changeDropsLockedClip, editTouchesClip, editTouchesLockedClip, refusesChange } from "./clipProtection";
import { applyChange, EDITOR_INPUT, selectionChange, type TextChange } from "./textChange";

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

describe("Enter that continues a clip", () => {
  // Refused when either end of the selection lies within the clip, or the selection covers part of it.
  it.each<[number, number, boolean]>([
    [2, 2, false],
    [3, 3, true],
    [12, 12, true],
    [13, 13, false],
    [0, 2, false],
    [0, 3, true],
    [12, 15, true],
    [0, 18, true],
    [15, 12, true],
    [14, 18, false],
  ])("selection %i..%i: %s", (start, end, meets) => {
    expect(editTouchesClip(start, end, EDITOR_INPUT.clipBreak, CLIP)).toBe(meets);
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

describe("refusesChange", () => {
  const guard = { text: DAY, locked: findClips(DAY, KW), keywords: KW };
  const at = (from: number, to: number, inputType: string, insert: string | null = null): TextChange => ({ from, to, insert, inputType });

  it.each<[string, TextChange, boolean]>([
    ["typing beside the clip", selectionChange({ start: 2, end: 2 }, "insertText", "!"), false],
    ["typing in the clip", selectionChange({ start: 7, end: 7 }, "insertText", "!"), true],
    ["a backward deletion at the slash, before the field applies it", selectionChange({ start: 3, end: 3 }, "deleteContentBackward"), false],
    ["the same deletion once its outcome is known", at(2, 3, EDITOR_INPUT.fieldChanged, ""), true],
    ["a space on the empty line below runs into the clip", selectionChange({ start: 13, end: 13 }, "insertText", " "), true],
    ["a letter on the empty line below", selectionChange({ start: 13, end: 13 }, "insertText", "x"), false],
    ["cutting across the clip's end", selectionChange({ start: 11, end: 13 }, "deleteByCut", ""), true],
    ["pasting a continuation line under the clip", selectionChange({ start: 13, end: 13 }, "insertFromPaste", "  more"), true],
    ["an undo that moves the clip whole", at(0, 18, EDITOR_INPUT.undo, "more\n\n/idea foo\n"), false],
    ["an undo that changes the clip", at(9, 12, EDITOR_INPUT.undo, "bar"), true],
    ["another program's text judged like any outcome", at(0, 2, EDITOR_INPUT.outside, "hello"), false],
    ["Enter continuing at the clip's end", selectionChange({ start: 12, end: 12 }, EDITOR_INPUT.clipBreak), true],
    ["Enter continuing after it", selectionChange({ start: 14, end: 14 }, EDITOR_INPUT.clipBreak), false],
  ])("%s", (_, change, refused) => {
    expect(refusesChange(change, guard)).toBe(refused);
  });

  it("counts each locked clip once when a replacement carries two to one place", () => {
    const text = "/idea X\n/idea X\n/idea X\n";
    const locked = findClips(text, KW).slice(0, 2);
    expect(refusesChange(at(0, 16, EDITOR_INPUT.undo, ""), { text, locked, keywords: KW })).toBe(true);
    expect(refusesChange(at(0, 8, EDITOR_INPUT.undo, ""), { text, locked, keywords: KW })).toBe(false);
  });

  it("refuses nothing while no clip is locked", () => {
    expect(refusesChange(at(0, 18, "insertText", ""), { ...guard, locked: [] })).toBe(false);
  });
});

describe("refusesChange over arbitrary texts", () => {
  // The filter looks only at the locked clips around a change; its verdict must be that of every
  // locked clip judged against the whole new text.
  it("agrees with judging every locked clip", () => {
    const inputTypes = fc.constantFrom("insertText", "deleteContentBackward", "insertFromPaste", EDITOR_INPUT.clipBreak, EDITOR_INPUT.fieldChanged, EDITOR_INPUT.undo);
    const change = fc.tuple(fc.nat(), fc.nat({ max: 12 }), journalText.map((text) => text.slice(0, 20)), inputTypes, fc.boolean());
    fc.assert(
      fc.property(journalText, fc.array(fc.boolean(), { maxLength: 12 }), change, (text, lock, [at, removed, inserted, inputType, known]) => {
        const keywords = KeywordList.fromSlugs(["idea", "plan", "x"]);
        const locked = findClips(text, keywords).filter((_, i) => lock[i] ?? true);
        const from = at % (text.length + 1);
        const made: TextChange = { from, to: Math.min(text.length, from + removed), insert: known ? inserted : null, inputType };
        const touches = !new Set<string>([EDITOR_INPUT.fieldChanged, EDITOR_INPUT.undo]).has(inputType) && locked.some((clip) => editTouchesClip(made.from, made.to, inputType, clip));
        const expected = locked.length > 0 && (touches || (made.insert !== null && changeDropsLockedClip(text, applyChange(text, made), locked, [...keywords])));
        expect(refusesChange(made, { text, locked, keywords })).toBe(expected);
      }),
      { numRuns: 4000 },
    );
  });
});
