import { describe, expect, it } from "vitest";
import { keepOpenClipLast } from "./openClip";

describe("keepOpenClipLast", () => {
  it.each([
    ["lines added below a clip being typed go before its line", "Morning.\n/idea half a thought", "Morning.\n/idea half a thought\nfrom the phone\n", "Morning.\nfrom the phone\n/idea half a thought"],
    ["an added line without its line end gets one", "/idea half", "/idea half\nfrom the phone", "from the phone\n/idea half"],
    ["a clip of several lines moves whole", "/idea one\n  two", "/idea one\n  two\nfrom the phone\n", "from the phone\n/idea one\n  two"],
    ["no open clip: the text as the folder gives it", "Morning.\n", "Morning.\nfrom the phone\n", "Morning.\nfrom the phone\n"],
    ["an unregistered token is no clip", "/walk far", "/walk far\nfrom the phone\n", "/walk far\nfrom the phone\n"],
    ["an indented line continues the clip: left as it is", "/idea one", "/idea one\n  more\n", "/idea one\n  more\n"],
    ["other changes: the text as the folder gives it", "/idea one", "changed\n/idea one\nfrom the phone\n", "changed\n/idea one\nfrom the phone\n"],
  ])("%s", (_, ours, adopted, expected) => {
    expect(keepOpenClipLast(ours, adopted, ["idea"])).toBe(expected);
  });
});
