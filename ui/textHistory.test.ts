import { describe, expect, it } from "vitest";
import { changeBetween } from "./textChange";
import { TextHistory, historyKey, runOf, type RunKind } from "./textHistory";

const at = (start: number, end = start) => ({ start, end });
const always = () => true;

/** Types `text` one key at a time at the caret, as the field reports it. */
function type(history: TextHistory, text: string, typed: string, caret: number, run: RunKind = "insert"): [string, number] {
  for (const key of typed) {
    const next = text.slice(0, caret) + key + text.slice(caret);
    history.record(text, next, at(caret), at(caret + 1), run);
    text = next;
    caret += 1;
  }
  return [text, caret];
}

describe("TextHistory", () => {
  it("takes back a typed run whole and gives it back; a caret moved elsewhere starts a new run", () => {
    const history = new TextHistory();
    let [text] = type(history, "ab", " one", 2);
    [text] = type(history, text, "X", 0);
    expect(text).toBe("Xab one");
    expect(history.undo(text, always)).toEqual({ text: "ab one", selection: at(0) });
    expect(history.undo("ab one", always)).toEqual({ text: "ab", selection: at(2) });
    expect(history.undo("ab", always)).toBeNull();
    expect(history.redo("ab", always)).toEqual({ text: "ab one", selection: at(6) });
    expect(history.redo("ab one", always)).toEqual({ text: "Xab one", selection: at(1) });
  });

  it.each<[string, RunKind | null, RunKind | null]>([
    ["deleting after typing", "insert", "delete"],
    ["a paste after typing", "insert", null],
    ["typing after a paste", null, "insert"],
  ])("%s is a step of its own", (_, first, second) => {
    const history = new TextHistory();
    history.record("", "a", at(0), at(1), first);
    history.record("a", "ab", at(1), at(2), second);
    expect(history.undo("ab", always)?.text).toBe("a");
    expect(history.undo("a", always)?.text).toBe("");
  });

  it("typing after an undo starts a new step and drops what could be redone", () => {
    const history = new TextHistory();
    const [text] = type(history, "", "ab", 0);
    history.record(text, text + "!", at(2), at(3), null);
    history.undo(text + "!", always);
    type(history, text, "c", 2);
    expect(history.redo("abc", always)).toBeNull();
    expect(history.undo("abc", always)?.text).toBe("ab");
  });

  it("another program's change taken in is carried through every step: undo takes back the person's changes and keeps the other's", () => {
    const history = new TextHistory();
    let [text] = type(history, "Dear diary\n", "first", 11);
    history.endRun();
    [text] = type(history, text, " second", text.length);
    // A line added at the top and one at the end, both away from what the person typed.
    for (const [previous, next] of [[text, `from the phone\n${text}`], [`from the phone\n${text}`, `from the phone\n${text}\nand the laptop`]] as const) {
      history.tookIn(previous, changeBetween(previous, next, "outsideChange"));
      text = next;
    }
    const first = history.undo(text, always);
    expect(first).toEqual({ text: "from the phone\nDear diary\nfirst\nand the laptop", selection: at(31) });
    expect(history.undo(first!.text, always)?.text).toBe("from the phone\nDear diary\n\nand the laptop");
  });

  it("a change taken in that touches a step's own text forgets that step and the ones before it, keeping the later ones", () => {
    const history = new TextHistory();
    let [text] = type(history, "", "abc", 0);
    history.endRun();
    [text] = type(history, text, "XYZ", 3);
    history.tookIn(text, changeBetween(text, "aBcXYZ", "outsideChange"));
    expect(history.undo("aBcXYZ", always)?.text).toBe("aBc");
    expect(history.undo("aBc", always)).toBeNull();
    // A text that is not where the last step left it carries nothing.
    type(history, "aBc", "!", 3);
    history.tookIn("something else", changeBetween("something else", "something else!", "outsideChange"));
    expect(history.undo("aBc!", always)).toBeNull();
  });

  it("a refused step stays where it is; a text changed by other means ends the history", () => {
    const history = new TextHistory();
    type(history, "", "ab", 0);
    expect(history.undo("ab", () => false)).toBeNull();
    expect(history.undo("ab", always)?.text).toBe("");
    expect(history.redo("changed elsewhere", always)).toBeNull();
    expect(history.redo("", always)).toBeNull();
  });
});

describe("keys and input types", () => {
  const press = (key: string, mods: { ctrl?: boolean; meta?: boolean; shift?: boolean; alt?: boolean } = {}) =>
    historyKey({ key, ctrlKey: mods.ctrl ?? false, metaKey: mods.meta ?? false, shiftKey: mods.shift ?? false, altKey: mods.alt ?? false });
  it.each<[string, ReturnType<typeof historyKey>]>([
    ["ctrl z", "undo"],
    ["meta z", "undo"],
    ["ctrl shift Z", "redo"],
    ["ctrl y", "redo"],
    ["z", null],
    ["ctrl alt z", null],
    ["ctrl meta z", null],
    ["ctrl shift y", null],
  ])("%s → %s", (name, expected) => {
    const words = name.split(" ");
    const key = words.at(-1) as string;
    expect(press(key, { ctrl: words.includes("ctrl"), meta: words.includes("meta"), shift: words.includes("shift"), alt: words.includes("alt") })).toBe(expected);
  });
  it("groups typing, line breaks and deletions into runs, and nothing else", () => {
    expect(["insertText", "insertLineBreak", "deleteContentBackward", "insertCompositionText", "insertFromPaste", "deleteByCut"].map(runOf)).toEqual([
      "insert",
      "insert",
      "delete",
      "compose",
      null,
      null,
    ]);
  });
});
