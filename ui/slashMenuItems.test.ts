import { describe, expect, it } from "vitest";
import { slashTriggerAt } from "../model/index";
import { activeItem, dismissTrigger, filterKeywords, menuPlacement, newKeyword, NO_ITEM, pickKeyword, stepItem } from "./slashMenuItems";

describe("filterKeywords", () => {
  const keywords = ["idea", "reading-list", "area", "plan"];
  it.each<[string, string[]]>([
    ["", ["idea", "reading-list", "area", "plan"]],
    ["re", ["reading-list", "area"]],
    ["RE", ["reading-list", "area"]],
    ["g-l", []],
    ["reading-l", ["reading-list"]],
    ["list", ["reading-list"]],
    ["zz", []],
    ["/idea", ["idea"]],
  ])("query %j", (query, expected) => {
    expect(filterKeywords(query, keywords)).toEqual(expected);
  });
});

describe("newKeyword", () => {
  const keywords = ["idea", "reading-list"];
  it.each<[string, string | null]>([
    ["zebra", "zebra"],
    ["Zebra", "zebra"],
    ["id", "id"],
    ["idea", null],
    ["IDEA", null],
    ["", null],
    ["9lives", null],
    ["a--b", null],
    ["trailing-", null],
    ["a".repeat(48), "a".repeat(48)],
    ["a".repeat(49), null],
  ])("query %j", (query, expected) => {
    expect(newKeyword(query, keywords)).toBe(expected);
  });
});

describe("activeItem and stepItem", () => {
  const trigger = { slashIndex: 12, query: "id" };
  it.each<[string, number, number, number]>([
    ["12:id", 2, 3, 2],
    ["12:i", 2, 3, 0],
    ["11:id", 2, 3, 0],
    ["", 0, 3, 0],
    // With no registered match nothing is active, whatever was chosen for another trigger.
    ["12:i", 0, 0, NO_ITEM],
    ["12:id", 0, 0, 0],
  ])("selection %j at %i with %i matches gives %i", (key, index, matches, expected) => {
    expect(activeItem({ key, index }, trigger, matches)).toBe(expected);
  });

  it.each<[number, number, 1 | -1, number]>([
    [0, 3, 1, 1],
    [2, 3, 1, 0],
    [0, 3, -1, 2],
    [NO_ITEM, 1, 1, 0],
    [NO_ITEM, 4, -1, 3],
  ])("from %i of %i, step %i gives %i", (active, count, step, expected) => {
    expect(stepItem(active, count, step)).toBe(expected);
  });
});

describe("menuPlacement", () => {
  const slashAt = (top: number, left = 200) => ({ top, left, height: 36 });
  it.each<[string, { top: number; left: number; height: number }, number, number, object]>([
    ["6 px under the slash's line", slashAt(100), 1100, 760, { top: 142, left: 200, maxHeight: 610 }],
    ["never nearer than 12 px to the left edge", slashAt(100, 3), 1100, 760, { top: 142, left: 12, maxHeight: 610 }],
    ["pushed left near the right edge", slashAt(100, 1000), 1100, 760, { top: 142, left: 780, maxHeight: 610 }],
    ["below while 240 px are left there, though more is above", slashAt(470), 1100, 760, { top: 512, left: 200, maxHeight: 240 }],
    ["above the line near the bottom, as tall as the room there", slashAt(700), 1100, 760, { bottom: 66, left: 200, maxHeight: 686 }],
    ["below when neither side has 240 px and below has more", slashAt(100), 1100, 360, { top: 142, left: 200, maxHeight: 210 }],
    ["a window narrower than 332 px lets the right limit win", { top: 0, left: 3, height: 20 }, 300, 760, { top: 26, left: -20, maxHeight: 726 }],
  ])("%s", (_, slash, width, height, expected) => {
    expect(menuPlacement(slash, width, height)).toEqual(expected);
  });
});

describe("pick and Escape", () => {
  it.each<[string, string, string, number]>([
    ["/", "idea", "/idea ", 6],
    ["hello /", "idea", "hello \n/idea ", 13],
    ["a\n/re", "reading-list", "a\n/reading-list ", 16],
    ["x\t/id", "idea", "x\t\n/idea ", 9],
  ])("picking in %j", (text, slug, body, caret) => {
    const trigger = slashTriggerAt(text, text.length)!;
    expect(pickKeyword(text, trigger, text.length, slug)).toEqual({ body, caret });
  });

  it("keeps the text after the caret", () => {
    const text = "one /id two";
    const trigger = slashTriggerAt(text, 7)!;
    expect(pickKeyword(text, trigger, 7, "idea")).toEqual({ body: "one \n/idea  two", caret: 11 });
    expect(dismissTrigger(text, trigger, 7)).toEqual({ body: "one  two", caret: 4 });
  });
});
