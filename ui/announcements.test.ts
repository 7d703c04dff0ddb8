import { describe, expect, it } from "vitest";
import { clipEditingAnnouncement, clipLockedAgainAnnouncement, filedAnnouncement, newlyFiled, notebookEditingAnnouncement } from "./announcements";

describe("filedAnnouncement", () => {
  it.each([
    [["2025-03-04\nidea\nfirst"], "Clip filed to /idea."],
    [["2025-03-04\nidea\nfirst", "2025-03-04\nidea\nsecond"], "2 clips filed to /idea."],
    [["2025-03-04\nidea\na", "2025-03-04\nbooks\nb"], "2 clips filed to /idea and /books."],
    [["2025-03-04\nidea\na", "2025-03-04\nbooks\nb\nmore", "2025-03-05\nreading-list\nc"], "3 clips filed to /idea, /books and /reading-list."],
  ])("%j", (records, text) => {
    expect(filedAnnouncement(records)).toBe(text);
  });
});

describe("newlyFiled", () => {
  const a = "2025-03-04\nidea\na";
  const b = "2025-03-04\nidea\nb";
  it.each([
    ["one appended", [a], [a, b], [b]],
    ["a duplicate appended counts", [a], [a, a], [a]],
    ["nothing new", [a], [a], []],
    ["a record taken away", [a, b], [a], []],
    ["another journal (a folder switched)", [a], [b, a], []],
  ])("%s", (_, before, after, expected) => {
    expect(newlyFiled(before, after)).toEqual(expected);
  });
});

it("notebookEditingAnnouncement names the notebook and its state", () => {
  expect(notebookEditingAnnouncement("idea", true)).toBe("Editing the idea notebook.");
  expect(notebookEditingAnnouncement("idea", false)).toBe("The idea notebook is locked.");
});

it("a clip in editing and locked again is named by its keyword", () => {
  expect(clipEditingAnnouncement("reading-list")).toBe("Clip /reading-list in editing.");
  expect(clipLockedAgainAnnouncement("reading-list")).toBe("Clip /reading-list locked again.");
});
