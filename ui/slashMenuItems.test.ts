import { describe, expect, it } from "vitest";
import { slashTriggerAt } from "../model/index";
import { activeItem, dismissTrigger, filterKeywords, menuPlacement, pickKeyword } from "./slashMenuItems";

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

describe("activeItem", () => {
  const trigger = { slashIndex: 12, query: "id" };
  it.each<[string, number, number]>([
    ["12:id", 2, 2],
    ["12:i", 2, 0],
    ["11:id", 2, 0],
    ["", 0, 0],
  ])("selection %j at %i gives %i", (key, index, expected) => {
    expect(activeItem({ key, index }, trigger)).toBe(expected);
  });
});

describe("menuPlacement", () => {
  it.each<[string, { top: number; left: number; height: number }, number, number, { top: number; left: number }]>([
    ["6 px under the slash's line", { top: 100, left: 200, height: 36 }, 1100, 760, { top: 142, left: 200 }],
    ["never nearer than 12 px to the left edge", { top: 100, left: 3, height: 36 }, 1100, 760, { top: 142, left: 12 }],
    ["pushed up and left near the bottom right", { top: 700, left: 1000, height: 36 }, 1100, 760, { top: 520, left: 780 }],
    ["a window narrower than 332 px lets the right limit win", { top: 0, left: 3, height: 20 }, 300, 760, { top: 26, left: -20 }],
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
