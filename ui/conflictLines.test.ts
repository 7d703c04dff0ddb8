import { describe, expect, it } from "vitest";
import { markDifferingLines } from "./conflictLines";

const marked = (text: string) =>
  text === ""
    ? []
    : text.split("|").map((line) => (line.startsWith("*") ? { text: line.slice(1), differs: true } : { text: line, differs: false }));

describe("markDifferingLines", () => {
  it.each([
    ["same text: nothing marked", "a\nb\n", "a\nb\n", "a|b", "a|b"],
    ["a changed line is marked on both sides", "a\nmine\nc\n", "a\ntheirs\nc\n", "a|*mine|c", "a|*theirs|c"],
    ["a line only the copy has", "a\nc\n", "a\nb\nc\n", "a|c", "a|*b|c"],
    ["an empty side", "", "x\n", "", "*x"],
    ["CRLF and a missing final line end count as the same lines", "a\r\nb", "a\nb\n", "a|b", "a|b"],
  ])("%s", (_, ours, theirs, o, t) => {
    expect(markDifferingLines(ours, theirs)).toEqual({ ours: marked(o), theirs: marked(t) });
  });
});
