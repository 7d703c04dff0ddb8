import { describe, expect, it } from "vitest";
import { folderBaseName } from "./folderBaseName";

describe("folderBaseName", () => {
  it.each([
    ["/Users/x/Documents/Journal/", "Journal"],
    ["/home/me/Tarnvale", "Tarnvale"],
    ["C:\\Users\\me\\Journal\\\\", "Journal"],
    ["/mixed\\sep/name/\\", "name"],
    ["/", "/"],
    ["///", "///"],
    ["\\/", "\\/"],
    ["Journal", "Journal"],
    ["", ""],
  ])("%j shows %j", (path, expected) => {
    expect(folderBaseName(path)).toBe(expected);
  });
});
