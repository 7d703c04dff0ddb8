import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { findClips } from "./clips";
import { KeywordList, keywordSet } from "./keywords";
import { displaySlug, isValidSlug, normalizeSlug } from "./slugs";

describe("isValidSlug", () => {
  it.each([
    ["idea", true],
    ["Idea", true],
    ["idea-two", true],
    ["a1-b2-c3", true],
    ["x", true],
    ["a".repeat(48), true],
    ["a".repeat(49), false],
    ["", false],
    ["-x", false],
    ["x-", false],
    ["x--y", false],
    ["9lives", false],
    ["two words", false],
    ["/idea", false],
    ["idéa", false],
    ["idea_x", false],
    ["idea\n", false],
  ])("%j → %s", (name, valid) => {
    expect(isValidSlug(name)).toBe(valid);
  });
});

describe("normalizeSlug", () => {
  it.each([
    [" //Idea-Two ", "idea-two"],
    ["/Idea", "idea"],
    ["IDEA", "idea"],
    ["\u3000/plan\u00a0", "plan"],
    ["/ idea", " idea"], // slashes are removed after trimming: the space stays
    ["two words", "two words"],
    ["", ""],
    ["ÄRGER", "ärger"],
  ])("%j → %j", (name, slug) => {
    expect(normalizeSlug(name)).toBe(slug);
  });
  it("is idempotent on valid results", () => {
    fc.assert(
      fc.property(fc.string(), (s) => {
        const n = normalizeSlug(s);
        if (isValidSlug(n)) expect(normalizeSlug(n)).toBe(n);
      }),
    );
  });
});

describe("displaySlug and keywordSet", () => {
  it("replaces every hyphen by a space", () => {
    expect(displaySlug("idea-two")).toBe("idea two");
    expect(displaySlug("a-b-c")).toBe("a b c");
  });
  it("keywordSet normalises and drops invalid names", () => {
    expect([...keywordSet([" /Idea ", "idea", "two words", "x-", "Plan"])]).toEqual(["idea", "plan"]);
  });
  it("a keyword list owns its set and its clips; a plain list is read again each time", () => {
    const keywords = KeywordList.fromSlugs(["idea"]);
    expect(keywordSet(keywords)).toBe(keywordSet(keywords));
    expect(findClips("/idea a\n", keywords)).toBe(findClips("/idea a\n", keywords));
    expect(() => (keywords as unknown as string[]).push("plan")).toThrow(TypeError);
    const list = ["idea"];
    const first = keywordSet(list);
    list.push("plan");
    expect(first.has("plan")).toBe(false);
    expect(keywordSet(list).has("plan")).toBe(true);
    expect(findClips("/plan b\n", list).map((clip) => clip.slug)).toEqual(["plan"]);
  });

  it("a keyword list reads as the array of its slugs", () => {
    const keywords = KeywordList.fromSlugs(["idea", "plan"]);
    expect(Array.isArray(keywords)).toBe(true);
    expect(JSON.stringify({ keywords })).toBe('{"keywords":["idea","plan"]}');
    expect(keywords.map((slug) => slug.length)).toEqual([4, 4]);
    expect(keywords.filter((slug) => slug !== "idea")).not.toBeInstanceOf(KeywordList);
  });
});
