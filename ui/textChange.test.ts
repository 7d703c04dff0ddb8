import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { applyChange, changeBetween, mapPosition, mapSelection, mapSelectionFromElsewhere, selectionChange, type TextChange } from "./textChange";

describe("changeBetween", () => {
  it.each<[string, string, [number, number, string]]>([
    ["abc", "abc", [3, 3, ""]],
    ["abc", "abXc", [2, 2, "X"]],
    ["abc", "ac", [1, 2, ""]],
    ["one two three", "one 2 three", [4, 7, "2"]],
    ["aa", "aaa", [2, 2, "a"]],
    ["", "new", [0, 0, "new"]],
    ["old", "", [0, 3, ""]],
  ])("%j to %j", (before, after, [from, to, insert]) => {
    expect(changeBetween(before, after, "x")).toEqual({ from, to, insert, inputType: "x" });
  });

  it("applied to the old text, gives the new one", () => {
    fc.assert(
      fc.property(fc.string({ unit: fc.constantFrom("a", "b", "\n") }), fc.string({ unit: fc.constantFrom("a", "b", "\n") }), (before, after) => {
        expect(applyChange(before, changeBetween(before, after, ""))).toBe(after);
      }),
    );
  });
});

describe("mapPosition", () => {
  const insertion: TextChange = { from: 5, to: 5, insert: "abc", inputType: "" };
  const replacement: TextChange = { from: 5, to: 9, insert: "xy", inputType: "" };
  it.each<[string, TextChange, number, "before" | "after", number]>([
    ["before an insertion", insertion, 4, "before", 4],
    ["at an insertion, staying before it", insertion, 5, "before", 5],
    ["at an insertion, going after it", insertion, 5, "after", 8],
    ["after an insertion", insertion, 6, "before", 9],
    ["at the start of a replacement", replacement, 5, "after", 5],
    ["inside a replacement, within the new text", replacement, 6, "before", 6],
    ["inside a replacement, beyond the new text", replacement, 8, "before", 7],
    ["at the end of a replacement", replacement, 9, "before", 7],
    ["after a replacement", replacement, 20, "before", 18],
  ])("%s", (_, change, position, side, expected) => {
    expect(mapPosition(position, change, side)).toBe(expected);
  });

  it("a selection keeps its place when the change is after it and moves by the difference when before it", () => {
    const text = "first line\nsecond line\nthird line\n";
    const selection = { start: 13, end: 17 }; // "cond" of the second line
    const below = changeBetween(text, text + "fourth line\n", "");
    const above = changeBetween(text, "a new first line\n" + text, "");
    expect(mapSelection(selection, below)).toEqual(selection);
    expect(mapSelection(selection, above)).toEqual({ start: 30, end: 34 });
    expect(("a new first line\n" + text).slice(30, 34)).toBe("cond");
  });
});

describe("mapSelectionFromElsewhere", () => {
  const caret = (at: number) => ({ start: at, end: at });
  it.each([
    ["whole lines appended where the caret rests on the empty last line: the caret goes after them", "/idea a clip\n", "/idea a clip\nfrom the phone\n", 13, 28],
    ["whole lines put in at the start of the caret's line: it stays with its own line", "one\ntwo\n", "one\nfrom the phone\ntwo\n", 4, 19],
    ["a line end and a line after a half-typed line: the caret stays where the person was writing", "Dear diary, today", "Dear diary, today\nfrom the phone\n", 17, 17],
    ["an unfinished text put in at the caret's line start: it stays before it", "one\n", "one\nfrom the phone", 4, 4],
  ])("%s", (_, before, after, at, expected) => {
    expect(mapSelectionFromElsewhere(caret(at), changeBetween(before, after, "outsideChange"), before)).toEqual(caret(expected));
  });
});

describe("selectionChange", () => {
  it("orders a backward selection", () => {
    expect(selectionChange({ start: 9, end: 4 }, "deleteByCut", "")).toEqual({ from: 4, to: 9, insert: "", inputType: "deleteByCut" });
  });
});
