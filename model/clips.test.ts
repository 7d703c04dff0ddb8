import { describe, expect, it } from "vitest";
import fc from "fast-check";
import {
  breakInClip,
  clipAt,
  clipsNear,
  completeClips,
  continuationIndent,
  findClips,
  findTokens,
  leaveClip,
  openClips,
  slashTriggerAt,
  type Clip,
} from "./clips";
import { KeywordList } from "./keywords";
import { journalText, keywordList } from "../testing/arbitraries";

const KW = ["idea", "plan"];
const A48 = "a".repeat(48);
const A49 = "a".repeat(49);

/** The slug, text, tokenStart and content range of each clip. */
function summary(clips: readonly Clip[]) {
  return clips.map((c) => ({ slug: c.slug, text: c.text, tokenStart: c.tokenStart, tokenEnd: c.tokenEnd, contentStart: c.contentStart, contentEnd: c.contentEnd }));
}

describe("findTokens", () => {
  it.each<[string, string, Array<[string, number, number]>]>([
    ["a token needs a character after the slug", "/idea", []],
    ["a space ends the slug", "/idea x", [["idea", 0, 5]]],
    ["a period ends the slug", "/idea.", [["idea", 0, 5]]],
    ["a comma ends the slug", "/idea,x", [["idea", 0, 5]]],
    ["an underscore ends the slug", "/idea_x", [["idea", 0, 5]]],
    ["a non-ASCII letter ends the slug", "/idéa", [["id", 0, 3]]],
    ["a trailing hyphen gives no token", "/idea- x", []],
    ["a doubled hyphen gives no token", "/idea--x y", []],
    ["a hyphen at the end gives no token", "/idea-", []],
    ["hyphenated slugs", "/Idea-Two x", [["idea-two", 0, 9]]],
    ["leading spaces and tabs", " \t/idea x", [["idea", 2, 7]]],
    ["not at a line start", "text /idea x", []],
    ["a digit first is no slug", "/9lives x", []],
    ["a lone slash", "/ x", []],
    ["one token per line", "/a /b x\n/c\n", [["a", 0, 2], ["c", 8, 10]]],
    ["48 letters form a token", `/${A48} `, [[A48, 0, 49]]],
    ["49 letters form none (skipped, not shortened)", `/${A49} `, []],
    ["line feed after the slug", "/idea\n/plan\n", [["idea", 0, 5], ["plan", 6, 11]]],
    ["a carriage return is an ordinary character", "/idea\r\n\r/plan x", [["idea", 0, 5]]],
    ["a non-breaking space is not indentation", "\u00a0/idea x", []],
  ])("%s", (_, text, expected) => {
    expect(findTokens(text).map((t) => [t.slug, t.tokenStart, t.tokenEnd])).toEqual(expected);
  });
});

describe("findClips (keywords idea and plan)", () => {
  it.each<[string, string, string[], ReturnType<typeof summary>]>([
    ["a token with nothing after it is no clip", "/idea", KW, []],
    ["a token followed by a space is a clip with empty text", "/idea ", KW, [{ slug: "idea", text: "", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 6 }]],
    ["a trailing hyphen gives no token", "/idea-\n", KW, []],
    ["the underscore starts the content", "/idea_x more\n", KW, [{ slug: "idea", text: "_x more", tokenStart: 0, tokenEnd: 5, contentStart: 5, contentEnd: 12 }]],
    ["tokens in any case", "/Idea Big\n", KW, [{ slug: "idea", text: "Big", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 9 }]],
    ["not at a line start", "text /idea x", KW, []],
    [
      "indented token, continuation, empty line ends the clip",
      "\t /idea  first  \n   second \t\n\n   third\n",
      KW,
      [{ slug: "idea", text: "first\nsecond", tokenStart: 2, tokenEnd: 7, contentStart: 9, contentEnd: 28 }],
    ],
    ["a white-space line continues the clip", "/idea a\n   \n  b\nc", KW, [{ slug: "idea", text: "a\n\nb", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 15 }]],
    [
      "an indented registered token ends the clip and starts its own",
      "/idea a\n  /plan b\n  c",
      KW,
      [
        { slug: "idea", text: "a", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 7 },
        { slug: "plan", text: "b\nc", tokenStart: 10, tokenEnd: 15, contentStart: 16, contentEnd: 21 },
      ],
    ],
    ["an indented unregistered token continues the clip", "/idea a\n  /other b\n  c", ["idea"], [{ slug: "idea", text: "a\n/other b\nc", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 22 }]],
    ["an unfinished token on the last line continues the clip", "/plan a\n  /idea", KW, [{ slug: "plan", text: "a\n/idea", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 15 }]],
    [
      "a space after it splits it into two clips",
      "/plan a\n  /idea ",
      KW,
      [
        { slug: "plan", text: "a", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 7 },
        { slug: "idea", text: "", tokenStart: 10, tokenEnd: 15, contentStart: 16, contentEnd: 16 },
      ],
    ],
    ["content starts on the next line", "/idea   \n  x", KW, [{ slug: "idea", text: "\nx", tokenStart: 0, tokenEnd: 5, contentStart: 8, contentEnd: 12 }]],
    ["unregistered tokens are text", "/other x\n", KW, []],
    ["keywords given unnormalised", "/idea x\n", [" /IDEA "], [{ slug: "idea", text: "x", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 7 }]],
    ["a 48-letter keyword forms a clip", `/${A48} x\n`, [A48], [{ slug: A48, text: "x", tokenStart: 0, tokenEnd: 49, contentStart: 50, contentEnd: 51 }]],
    ["a 49-letter keyword never forms a clip", `/${A49} x\n`, [A49], []],
    ["a continuation line that is the last line", "/idea a\n\tb", KW, [{ slug: "idea", text: "a\nb", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 10 }]],
    ["a clip ending in line breaks", "/idea a\n  \n  \n", KW, [{ slug: "idea", text: "a", tokenStart: 0, tokenEnd: 5, contentStart: 6, contentEnd: 13 }]],
  ])("%s", (_, text, keywords, expected) => {
    expect(summary(findClips(text, keywords))).toEqual(expected);
  });
});

describe("complete and open clips", () => {
  it.each<[string, number, number]>([
    ["/idea ", 0, 0],
    ["/idea foo", 0, 1],
    ["/idea foo\n", 1, 0],
    ["/idea foo\n  bar", 0, 1],
    ["/idea foo\n\n/plan bar", 1, 1],
    ["/idea   \n", 0, 0],
    ["/idea \u3000", 0, 0],
  ])("%j has %i complete and %i open clips", (text, complete, open) => {
    expect(completeClips(text, KW)).toHaveLength(complete);
    expect(openClips(text, KW)).toHaveLength(open);
  });
});

describe("clipAt", () => {
  it.each<[number, number | null]>([
    [-5, 0],
    [0, 0],
    [5, 0],
    [9, 0],
    [10, null],
    [11, null],
    [100, null],
  ])("'/idea foo\\nx' at %i gives the clip at %s", (position, start) => {
    expect(clipAt("/idea foo\nx", position, KW)?.tokenStart ?? null).toBe(start);
  });
  it("gives the first of two touching clips", () => {
    expect(clipAt("/idea a\n/plan b", 7, KW)?.slug).toBe("idea");
    expect(clipAt("/idea a\n/plan b", 8, KW)?.slug).toBe("plan");
  });
});

describe("clipsNear", () => {
  // "/idea" runs 3..12; its line is followed by an empty line (13), "more" (14..17) and a /plan line (19).
  const text = "hi\n/idea foo\n\nmore\n  /plan x\n";
  // A /plan token line right under the /idea clip (line 8..16) is all that stops the clip there.
  const stacked = "/idea a\n  /plan b\nc";
  it.each<[string, string, number, number, string[]]>([
    ["a change on the line before", text, 0, 2, []],
    ["the line break before the token", text, 2, 3, ["idea"]],
    ["the token's line start", text, 3, 3, ["idea"]],
    ["the line after the clip, which could run into it", text, 13, 13, ["idea"]],
    ["a line further down", text, 14, 18, []],
    ["across both", text, 10, 20, ["idea", "plan"]],
    ["the end of the text", text, 29, 29, ["plan"]],
    ["the token line that cuts the clip short", stacked, 10, 11, ["idea", "plan"]],
    ["the end of that line", stacked, 17, 17, ["idea", "plan"]],
    ["the line after it", stacked, 18, 18, ["plan"]],
  ])("%s", (_, day, from, to, slugs) => {
    expect(clipsNear(day, findClips(day, KW), from, to).map((clip) => clip.slug)).toEqual(slugs);
  });
});

describe("slashTriggerAt", () => {
  it.each<[string, number, [number, string] | null]>([
    ["/", 1, [0, ""]],
    ["hello /id", 9, [6, "id"]],
    ["hello/id", 8, null],
    ["/id ea", 6, null],
    ["a /b-c", 6, [2, "b-c"]],
    ["  /", 3, [2, ""]],
    ["x\n/ab", 5, [2, "ab"]],
    ["\t/ab", 4, [1, "ab"]],
    [`/${A48}`, 49, [0, A48]],
    [`/${A49}`, 50, null],
    ["/idea", 0, null],
    ["", 0, null],
    ["/idea", -1, null],
    ["/idea", 99, [0, "idea"]],
    ["/idea", 3, [0, "id"]],
    ["abc", 3, null],
    ["\u00a0/a", 3, null],
  ])("%j at %i", (text, caret, expected) => {
    const trigger = slashTriggerAt(text, caret);
    expect(trigger === null ? null : [trigger.slashIndex, trigger.query]).toEqual(expected);
  });
});

describe("continuationIndent", () => {
  it.each<[string, number, number, number]>([
    ["/idea foo", 0, 6, 6],
    ["\t/idea x", 1, 7, 7],
    ["a\n  /idea x", 4, 10, 8],
    ["/idea", 0, 0, 1],
  ])("%j gives %i..%i → %i spaces", (text, tokenStart, contentStart, width) => {
    expect(continuationIndent(text, tokenStart, contentStart)).toBe(" ".repeat(width));
  });
});

describe("breakInClip", () => {
  const six = " ".repeat(6);
  it.each<[string, string, number, number | undefined, string | undefined, string, number]>([
    ["at the end of the first line", "/idea foo bar\nrest", 13, undefined, undefined, `/idea foo bar\n${six}\nrest`, 20],
    ["inside the content", "/idea foo bar\nrest", 9, undefined, undefined, `/idea foo\n${six} bar\nrest`, 16],
    ["on the token start", "/idea foo bar\nrest", 0, undefined, undefined, `/idea foo bar\n${six}\nrest`, 20],
    ["inside the token", "/idea foo bar\nrest", 3, undefined, undefined, `/idea foo bar\n${six}\nrest`, 20],
    ["a selection from the token into the content", "/idea foo bar\nrest", 2, 9, undefined, `/idea \n${six} bar\nrest`, 13],
    ["with the indentation given", "/idea foo bar\nrest", 13, undefined, "\t\t", "/idea foo bar\n\t\t\nrest", 16],
    ["at the start of an indented line", "/idea foo\n   bar\nrest", 10, undefined, undefined, `/idea foo\n   \n${six}bar\nrest`, 20],
    ["outside any clip", "plain text", 5, undefined, undefined, "plain\n text", 6],
    ["outside, replacing a selection", "plain text", 2, 7, undefined, "pl\next", 3],
    ["outside, indentation ignored", "plain text", 5, undefined, "  ", "plain\n text", 6],
    ["positions clamped", "/idea foo", 50, -3, undefined, `/idea foo\n${six}`, 16],
    ["a reversed selection is empty", "plain text", 5, 2, undefined, "plain\n text", 6],
  ])("%s", (_, text, start, end, indent, body, caret) => {
    expect(breakInClip(text, start, KW, end, indent)).toEqual({ body, caret });
  });
});

describe("leaveClip", () => {
  it.each<[string, number, { body: string; caret: number } | null]>([
    ["/idea foo\n   bar\nrest", 12, { body: "/idea foo\n   bar\nrest", caret: 17 }],
    ["/idea foo", 9, { body: "/idea foo\n\n", caret: 11 }],
    ["/idea foo\n\n", 5, { body: "/idea foo\n\n", caret: 10 }],
    ["plain", 2, null],
    ["/idea foo\nx", 10, null],
  ])("%j at %i", (text, caret, expected) => {
    expect(leaveClip(text, caret, KW)).toEqual(expected);
  });
});

describe("properties over arbitrary text", () => {
  it("findClips never throws and gives ordered, non-overlapping clips within the text", () => {
    fc.assert(
      fc.property(journalText, keywordList, (text, keywords) => {
        const clips = findClips(text, keywords);
        let lastEnd = -1;
        for (const c of clips) {
          expect(c.tokenStart).toBeGreaterThan(lastEnd);
          expect(c.tokenStart).toBeLessThan(c.tokenEnd);
          expect(c.tokenEnd).toBeLessThanOrEqual(c.contentStart);
          expect(c.contentStart).toBeLessThanOrEqual(c.contentEnd);
          expect(c.contentEnd).toBeLessThanOrEqual(text.length);
          expect(text[c.tokenStart]).toBe("/");
          expect(text.slice(c.tokenStart + 1, c.tokenEnd).toLowerCase()).toBe(c.slug);
          expect(c.text.endsWith("\n")).toBe(false);
          expect(c.contentEnd === text.length || text[c.contentEnd] === "\n").toBe(true);
          lastEnd = c.contentEnd;
        }
        expect(openClips(text, keywords).length).toBeLessThanOrEqual(1);
      }),
      { numRuns: 2000 },
    );
  });

  it("clipAt agrees with findClips, and slashTriggerAt gives a slash and a slug-character query ending at the caret", () => {
    fc.assert(
      fc.property(journalText, fc.integer({ min: -3, max: 200 }), (text, position) => {
        const at = clipAt(text, position, ["idea", "plan"]);
        const p = Math.min(text.length, Math.max(0, position));
        const expected = findClips(text, ["idea", "plan"]).find((c) => c.tokenStart <= p && p <= c.contentEnd) ?? null;
        expect(at).toEqual(expected);
        const trigger = slashTriggerAt(text, position);
        if (trigger !== null) {
          expect(text[trigger.slashIndex]).toBe("/");
          expect(trigger.query).toMatch(/^[A-Za-z0-9-]{0,48}$/);
          expect(trigger.slashIndex + 1 + trigger.query.length).toBe(p);
        }
      }),
      { numRuns: 1000 },
    );
  });

  it("breakInClip replaces one range by a line break and puts the caret after it; leaveClip only appends", () => {
    fc.assert(
      fc.property(journalText, fc.integer({ min: -3, max: 120 }), fc.integer({ min: -3, max: 120 }), (text, a, b) => {
        const { body, caret } = breakInClip(text, a, ["idea", "plan"], b);
        expect(caret).toBeGreaterThan(0);
        expect(caret).toBeLessThanOrEqual(body.length);
        expect(body[caret - 1] === "\n" || body[caret - 1] === " ").toBe(true);
        const left = leaveClip(text, a, ["idea", "plan"]);
        if (left !== null) {
          expect(left.body === text || left.body === text + "\n\n").toBe(true);
          expect(left.caret).toBeLessThanOrEqual(left.body.length);
        }
      }),
      { numRuns: 1000 },
    );
  });

  it("clipsNear leaves out only clips that stand in the new text as they were, shifted when after the change", () => {
    const keywords = ["idea", "plan", "idea-two", "x"];
    const inserted = fc.oneof(fc.constantFrom("", " ", "\t", "\n", "\n ", "/idea ", "/plan", "x", "-"), journalText.map((text) => text.slice(0, 20)));
    const change = fc.tuple(fc.nat(), fc.nat({ max: 12 }), inserted);
    fc.assert(
      fc.property(journalText, change, (text, [at, removed, inserted]) => {
        const from = at % (text.length + 1);
        const to = Math.min(text.length, from + removed);
        const next = text.slice(0, from) + inserted + text.slice(to);
        const clips = findClips(text, keywords);
        const near = new Set(clipsNear(text, clips, from, to));
        const after = summary(findClips(next, keywords));
        for (const clip of clips) {
          if (near.has(clip)) continue;
          const shift = clip.tokenStart >= to ? inserted.length - (to - from) : 0;
          expect(after).toContainEqual(summary([clip]).map((c) => ({
            ...c,
            tokenStart: c.tokenStart + shift,
            tokenEnd: c.tokenEnd + shift,
            contentStart: c.contentStart + shift,
            contentEnd: c.contentEnd + shift,
          }))[0]);
        }
      }),
      { numRuns: 3000 },
    );
  });

  it("a keyword list finds the same clips in each text of a series of edits as a search of the whole text", () => {
    // The list works from the text it saw last: every edit must give what a fresh search gives,
    // with a change anywhere (inside a token, an indentation, a line break, a following token).
    const edit = fc.tuple(fc.nat(), fc.nat({ max: 12 }), journalText.map((text) => text.slice(0, 20)));
    fc.assert(
      fc.property(journalText, fc.array(edit, { minLength: 1, maxLength: 8 }), (start, edits) => {
        const keywords = KeywordList.fromSlugs(["idea", "plan", "idea-two", "x"]);
        let text = start;
        expect(summary(findClips(text, keywords))).toEqual(summary(findClips(text, [...keywords])));
        for (const [at, removed, inserted] of edits) {
          const from = at % (text.length + 1);
          text = text.slice(0, from) + inserted + text.slice(Math.min(text.length, from + removed));
          expect(summary(findClips(text, keywords))).toEqual(summary(findClips(text, [...keywords])));
        }
      }),
      { numRuns: 3000 },
    );
  });
});
