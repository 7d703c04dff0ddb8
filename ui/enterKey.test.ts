import { describe, expect, it } from "vitest";
import { classifyEnter, type EnterOutcome } from "./enterKey";

const press = (key: string, mods: string) => ({
  key,
  ctrl: mods.includes("ctrl"),
  meta: mods.includes("meta"),
  alt: mods.includes("alt"),
  shift: mods.includes("shift"),
});

describe("classifyEnter", () => {
  it.each<[string, string, boolean, boolean, EnterOutcome]>([
    // key, modifiers, trigger open, caret in a clip, outcome
    ["a", "", false, true, "ignore"],
    ["Tab", "", false, true, "ignore"],
    ["Enter", "alt", false, true, "ignore"],
    ["Enter", "ctrl alt", false, false, "ignore"],
    ["Enter", "", true, true, "ignore"],
    ["Enter", "ctrl", true, false, "ignore"],
    ["Enter", "ctrl", false, false, "continue"],
    ["Enter", "meta", false, false, "continue"],
    ["Enter", "ctrl shift", false, true, "continue"],
    ["Enter", "shift", false, true, "leave"],
    ["Enter", "", false, true, "continue"],
    ["Enter", "", false, false, "ignore"],
    ["Enter", "shift", false, false, "ignore"],
  ])("%s with [%s], trigger %s, in clip %s: %s", (key, mods, trigger, inClip, outcome) => {
    expect(classifyEnter(press(key, mods), trigger, inClip)).toBe(outcome);
  });
});
