import { describe, expect, it } from "vitest";
import { FiledList, type FiledRecord } from "../model/index";
import { clipEditingAnnouncement, clipLockedAgainAnnouncement, filedAnnouncement, newlyFiled, notebookEditingAnnouncement } from "./announcements";

const record = (slug: string, text: string, day = "2025-03-04"): FiledRecord => ({ day, slug, text });

describe("filedAnnouncement", () => {
  it.each([
    [[record("idea", "first")], "Clip filed to /idea."],
    [[record("idea", "first"), record("idea", "second")], "2 clips filed to /idea."],
    [[record("idea", "a"), record("books", "b")], "2 clips filed to /idea and /books."],
    [[record("idea", "a"), record("books", "b\nmore"), record("reading-list", "c", "2025-03-05")], "3 clips filed to /idea, /books and /reading-list."],
  ])("%j", (records, text) => {
    expect(filedAnnouncement(records)).toBe(text);
  });
});

describe("newlyFiled", () => {
  const a = record("idea", "a");
  const b = record("idea", "b");
  const one = FiledList.of([a]);
  const both = FiledList.of([a, b]);
  it.each<[string, FiledList, FiledList, FiledRecord[]]>([
    ["one appended", one, one.changed(new Map(), [b]), [b]],
    ["a duplicate appended counts", one, one.changed(new Map(), [a]), [a]],
    ["nothing new", one, one, []],
    ["a record taken away", both, one, []],
    ["a record rewritten, one appended", one, one.changed(new Map([[0, b]]), [a]), []],
    ["another journal (a folder switched)", one, FiledList.of([b, a]), []],
    ["the same records read again", one, FiledList.of([a, b]), []],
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
