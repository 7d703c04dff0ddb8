import { describe, expect, it } from "vitest";
import { searchKeyAction } from "./searchKeys";

describe("searchKeyAction", () => {
  it.each([
    ["ArrowDown", 0, 5, false, { kind: "move", to: 1 }],
    ["ArrowDown", 4, 5, false, { kind: "move", to: 4 }],
    ["ArrowUp", 0, 5, true, { kind: "move", to: 0 }],
    ["ArrowUp", 3, 5, true, { kind: "move", to: 2 }],
    ["PageDown", 3, 30, false, { kind: "move", to: 13 }],
    ["PageUp", 3, 30, false, { kind: "move", to: 0 }],
    ["Home", 3, 5, false, { kind: "move", to: 0 }],
    ["End", 1, 5, false, { kind: "move", to: 4 }],
    ["Home", 3, 5, true, null],
    ["End", 3, 5, true, null],
    ["Enter", 2, 5, true, { kind: "open" }],
    ["Enter", 0, 0, true, null],
    ["ArrowDown", 0, 0, false, null],
    ["a", 0, 5, true, null],
  ])("%s at %i of %i (in the field: %s)", (key, active, count, inField, action) => {
    expect(searchKeyAction(key, active, count, inField)).toEqual(action);
  });
});
