import { describe, expect, it } from "vitest";
import { findShortcut, isWritingShortcut, type KeyPress } from "./findShortcut";

const press = (key: string, mods: Partial<KeyPress> = {}): KeyPress => ({
  key,
  code: `Key${key.toUpperCase()}`,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  ...mods,
});

describe("findShortcut", () => {
  it.each<[string, KeyPress, boolean, string | null]>([
    ["Ctrl+F on a day", press("f", { ctrlKey: true }), false, "journal"],
    ["Ctrl+F on a notebook", press("f", { ctrlKey: true }), true, "notebook"],
    ["Ctrl+Shift+F on a notebook", press("F", { ctrlKey: true, shiftKey: true }), true, "journal"],
    ["Ctrl+Shift+F on a day", press("F", { ctrlKey: true, shiftKey: true }), false, "journal"],
    ["Cmd+F", press("f", { metaKey: true }), false, "journal"],
    ["F alone", press("f"), false, null],
    ["Shift+F", press("F", { shiftKey: true }), false, null],
    ["Ctrl+Alt+F", press("f", { ctrlKey: true, altKey: true }), false, null],
    ["Ctrl+G", press("g", { ctrlKey: true }), false, null],
    ["Ctrl+F on a Cyrillic layout", { ...press("а", { ctrlKey: true }), code: "KeyF" }, false, "journal"],
    ["Ctrl+U on Dvorak (where QWERTY has F)", { ...press("u", { ctrlKey: true }), code: "KeyF" }, false, null],
  ])("%s", (_, key, notebookShown, target) => {
    expect(findShortcut(key, notebookShown)).toBe(target);
  });
});

describe("isWritingShortcut", () => {
  it.each<[string, KeyPress, boolean]>([
    ["Ctrl+E", press("e", { ctrlKey: true }), true],
    ["Cmd+E", press("e", { metaKey: true }), true],
    ["E alone", press("e"), false],
    ["Ctrl+Shift+E", press("E", { ctrlKey: true, shiftKey: true }), false],
    ["Ctrl+Alt+E", press("e", { ctrlKey: true, altKey: true }), false],
    ["Ctrl+F", press("f", { ctrlKey: true }), false],
    ["Ctrl+E on a Greek layout", { ...press("ε", { ctrlKey: true }), code: "KeyE" }, true],
  ])("%s", (_, key, expected) => {
    expect(isWritingShortcut(key)).toBe(expected);
  });
});
