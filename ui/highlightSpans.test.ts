import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { findClips, slashTriggerAt } from "../model/index";
import { journalText } from "../testing/arbitraries";
import { buildHighlightSpans, cutLayer, layerPieces, type LayerBlock, type LayerContent, type LayerCut } from "./highlightSpans";

const KW = ["idea", "plan"];

function layer(text: string, caret: number, locked: number[], editing: number | null) {
  const clips = findClips(text, KW);
  const spans = buildHighlightSpans(clips, slashTriggerAt(text, caret), new Set(locked), editing);
  const editingEnd = clips.find((clip) => clip.tokenStart === editing)?.contentEnd ?? null;
  return layerPieces(text, spans, editingEnd);
}

/** Pieces as "class:text", plain ones as their text alone, with the note as "(note)". */
function drawn(text: string, caret: number, locked: number[] = [], editing: number | null = null): string[] {
  const { pieces, noteIndex } = layer(text, caret, locked, editing);
  const out = pieces.map((p) => (p.className === null ? p.text : `${p.className}${p.lockedOffset === null ? "" : `@${p.lockedOffset}`}:${p.text}`));
  if (noteIndex !== null) out.splice(noteIndex, 0, "(note)");
  return out;
}

describe("buildHighlightSpans", () => {
  it("gives token and content spans per clip, and the pending query, in order", () => {
    const text = "hi\n/idea foo\n\n/plan \n/id";
    const spans = buildHighlightSpans(findClips(text, KW), slashTriggerAt(text, text.length), new Set([3]), 3);
    expect(spans).toEqual([
      { start: 3, end: 8, kind: "token", locked: true, editing: false, clipStart: 3 },
      { start: 9, end: 12, kind: "clip", locked: true, editing: true, clipStart: 3 },
      { start: 14, end: 19, kind: "token", locked: false, editing: false, clipStart: 14 },
      { start: 21, end: 24, kind: "pending", locked: false, editing: false, clipStart: null },
    ]);
  });

  it("sorts equal starts by their end", () => {
    const text = "/idea /p x";
    const spans = buildHighlightSpans(findClips(text, KW), slashTriggerAt(text, 8), new Set(), null);
    expect(spans.map((s) => [s.kind, s.start, s.end])).toEqual([
      ["token", 0, 5],
      ["pending", 6, 8],
      ["clip", 6, 10],
    ]);
  });
});

describe("layerPieces", () => {
  it.each<[string, string, number, number[], number | null, string[]]>([
    ["plain text is one plain piece", "just words", 10, [], null, ["just words"]],
    ["empty text has no pieces", "", 0, [], null, []],
    ["an open clip", "/idea foo", 9, [], null, ["token:/idea", " ", "clip:foo"]],
    [
      "a locked clip's pieces carry how far into the clip they start",
      "hi\n/idea foo\n\nmore",
      0,
      [3],
      null,
      ["hi\n", "token locked@0:/idea", " ", "clip locked@6:foo", "\n\nmore"],
    ],
    [
      "the note follows the content of the clip in editing",
      "hi\n/idea foo\n\nmore",
      0,
      [],
      3,
      ["hi\n", "token:/idea", " ", "clip editing:foo", "(note)", "\n\nmore"],
    ],
    ["without a piece ending at the clip's end the note comes last", "/idea \nx", 0, [], 0, ["token:/idea", " \nx", "(note)"]],
    ["a pending query inside a clip's content is not drawn twice", "/idea foo /pl", 13, [], null, ["token:/idea", " ", "clip:foo /pl"]],
    ["a pending query after plain text", "write /pl", 9, [], null, ["write ", "pending:/pl"]],
  ])("%s", (_, text, caret, locked, editing, expected) => {
    expect(drawn(text, caret, locked, editing)).toEqual(expected);
  });

  it("stands every character in the layer exactly once, in order", () => {
    const text = "a\n\t/idea one\n   two\n/plan\n/plan x\n  /idea y\n\n/id";
    for (let caret = 0; caret <= text.length; caret++) {
      const { pieces } = layer(text, caret, [2], 29);
      expect(pieces.map((p) => p.text).join("")).toBe(text);
    }
  });

  it("keeps the keys of pieces away from an edit", () => {
    const before = layer("a\n/idea x\n\nb\n/plan y\n\nc", 0, [2, 13], null).pieces;
    const after = layer("aa\n/idea x\n\nb\n/plan y\n\nc", 0, [3, 14], null).pieces;
    expect(after.map((p) => p.key)).toEqual(before.map((p) => p.key));
    const changed = after.filter((p, i) => p.text !== before[i]?.text);
    expect(changed.map((p) => p.text)).toEqual(["aa\n"]);
  });
});

describe("cutLayer", () => {
  const layerBlocks = (content: LayerContent): readonly LayerBlock[] => cutLayer(content).blocks;

  const flat = (blocks: readonly LayerBlock[]) =>
    blocks.flatMap((block) => block.items.map((item) => (item === "note" ? "(note)" : item.text))).join("");

  it("holds the text and one final line break, the note in its place, each block made of whole lines", () => {
    const text = "hi\n/idea foo\n  bar\n\nmore\n" + Array.from({ length: 60 }, (_, i) => `line ${i}`).join("\n");
    const blocks = layerBlocks(layer(text, 0, [], 3));
    expect(flat(blocks)).toBe(text.replace("bar", "bar(note)") + "\n");
    for (const block of blocks) {
      const last = block.items.at(-1);
      expect(last !== "note" && last?.text.endsWith("\n")).toBe(true);
    }
    expect(blocks.length).toBeGreaterThan(2);
  });

  it.each<[string, string[]]>([
    ["", ["\n"]],
    ["a", ["a\n"]],
    ["a\n", ["a\n\n"]],
    ["a\n\nb", ["a\n\n", "b\n"]],
  ])("an empty line ends a block: %j", (text, expected) => {
    expect(layerBlocks(layer(text, 0, [], null)).map((b) => flat([b]))).toEqual(expected);
  });

  it("an edit changes only the block that holds it", () => {
    const lines = Array.from({ length: 200 }, (_, i) => (i % 7 === 3 ? `/idea clip ${i}` : `words on line ${i}`));
    const text = lines.join("\n");
    const edited = text.replace("line 100", "line 100 and more");
    const before = layerBlocks(layer(text, 0, [], null)).map((b) => b.key);
    const after = layerBlocks(layer(edited, 0, [], null)).map((b) => b.key);
    expect(after.filter((key) => !before.includes(key))).toHaveLength(1);
    expect(before.filter((key) => !after.includes(key))).toHaveLength(1);
  });

  it("an edit above leaves every later block as it was, the pieces of locked clips and their lines included", () => {
    const lines = Array.from({ length: 120 }, (_, i) => (i % 9 === 4 ? `/idea clip ${i}` : i % 9 === 5 ? `   more ${i}` : `words on line ${i}`));
    const text = lines.join("\n");
    const edited = `${text.slice(0, 20)}typed ${text.slice(20)}`;
    const lockedOf = (t: string) => findClips(t, KW).map((clip) => clip.tokenStart);
    const content = (blocks: readonly LayerBlock[]) =>
      blocks.map((block) => JSON.stringify(block.items.map((item) => (item === "note" ? item : [item.text, item.className, item.lockedOffset]))));
    const before = content(layerBlocks(layer(text, 0, lockedOf(text), null)));
    const after = content(layerBlocks(layer(edited, 0, lockedOf(edited), null)));
    expect(before.length).toBeGreaterThan(3);
    expect(after.slice(1)).toEqual(before.slice(1));
    expect(after[0]).not.toEqual(before[0]);
    expect(after.join("")).toContain("clip locked");
  });

  it("cut from the blocks of the text before each edit, gives the blocks a cut of the whole text gives", () => {
    const KEYS = ["idea", "plan"];
    const edit = fc.tuple(fc.nat(), fc.nat({ max: 12 }), journalText.map((text) => text.slice(0, 24)), fc.nat(), fc.boolean());
    const drawnBlocks = (cut: LayerCut) =>
      cut.blocks.map((block) => [block.key, block.items.map((item) => (item === "note" ? item : [item.text, item.className, item.lockedOffset]))]);
    fc.assert(
      fc.property(journalText, fc.array(edit, { minLength: 1, maxLength: 6 }), (start, edits) => {
        let text = start;
        let cut = cutLayer(layerPieces(text, [], null));
        for (const [at, removed, inserted, pick, editing] of edits) {
          const from = at % (text.length + 1);
          text = text.slice(0, from) + inserted + text.slice(Math.min(text.length, from + removed));
          const clips = findClips(text, KEYS);
          const chosen = clips[pick % Math.max(1, clips.length)];
          const locked = new Set(clips.filter((_, i) => i % 2 === pick % 2).map((clip) => clip.tokenStart));
          const editingStart = editing && chosen !== undefined ? chosen.tokenStart : null;
          const spans = buildHighlightSpans(clips, slashTriggerAt(text, from + inserted.length), locked, editingStart);
          const content = layerPieces(text, spans, editing && chosen !== undefined ? chosen.contentEnd : null);
          const next = cutLayer(content, cut);
          expect(drawnBlocks(next)).toEqual(drawnBlocks(cutLayer(content)));
          cut = next;
        }
      }),
      { numRuns: 2000 },
    );
  });
});
