import { describe, expect, it } from "vitest";
import { OwnText } from "./ownText";
import { EDITOR_INPUT } from "./textChange";

describe("OwnText", () => {
  it("the editor's own text waits for the store; meanwhile other values change nothing", () => {
    const own = new OwnText("a");
    own.produced("ab");
    expect(own.latest).toBe("ab");
    expect(own.shownIn("ab")).toBe(false);
    expect(own.received("a")).toBeNull();
    expect(own.latest).toBe("ab");
    expect(own.received("ab")).toBeNull();
    expect(own.shownIn("ab")).toBe(true);
  });

  it("typed text coming back is not news", () => {
    const own = new OwnText("a");
    own.typed("ax");
    expect(own.received("ax")).toBeNull();
    expect(own.latest).toBe("ax");
  });

  it("a text from elsewhere is news, as the change from what the field held", () => {
    const own = new OwnText("one\ntwo\n");
    own.typed("one\ntwo!\n");
    expect(own.received("one\ntwo!\n")).toBeNull();
    expect(own.received("zero\none\ntwo!\n")).toEqual({ from: 0, to: 0, insert: "zero\n", inputType: EDITOR_INPUT.outside });
    expect(own.latest).toBe("zero\none\ntwo!\n");
    expect(own.shown).toBe("zero\none\ntwo!\n");
  });
});
