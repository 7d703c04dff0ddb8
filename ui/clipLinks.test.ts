import { describe, expect, it } from "vitest";
import { FiledList } from "../model/index";
import { clipOfEntry, entryAt, entryOfClip } from "./clipLinks";

const NOTEBOOK = "a note of my own\n\n2025-03-04 — foo\n\n2025-03-05 — two\n\tlines\n\n2025-03-05 — foo\n\n";

describe("entryOfClip", () => {
  it.each<[string, string, [number, number] | null]>([
    ["2025-03-04", "foo", [18, 34]],
    ["2025-03-05", "two\nlines", [36, 59]],
    // The last of equal entries, as filing appends.
    ["2025-03-05", "foo", [61, 77]],
    ["2025-03-06", "foo", null],
    ["2025-03-04", "fo", null],
  ])("%s %j", (day, text, range) => {
    expect(entryOfClip(NOTEBOOK, day, text)).toEqual(range === null ? null : { start: range[0], end: range[1] });
    if (range !== null) expect(NOTEBOOK.slice(...range).startsWith(`${day} — `)).toBe(true);
  });
});

describe("entryAt", () => {
  it.each<[number, { day: string; text: string } | null]>([
    [3, null],
    [18, { day: "2025-03-04", text: "foo" }],
    [33, { day: "2025-03-04", text: "foo" }],
    [50, { day: "2025-03-05", text: "two\nlines" }],
    [NOTEBOOK.length, { day: "2025-03-05", text: "foo" }],
  ])("at %i", (position, expected) => {
    const found = entryAt(NOTEBOOK, position);
    expect(found === null ? null : { day: found.day, text: found.text }).toEqual(expected);
  });
});

describe("clipOfEntry", () => {
  const days: Record<string, string> = { "2025-03-05": "morning\n/idea two\n  lines\n\n/idea foo\n\nafter" };
  const dayText = (day: string) => days[day];
  const filed = FiledList.of([
    { day: "2025-03-05", slug: "idea", text: "two\nlines" },
    { day: "2025-03-05", slug: "idea", text: "foo" },
    { day: "2025-03-04", slug: "idea", text: "gone" },
  ]);
  it.each<[string, string, string, [number, number] | null]>([
    ["idea", "2025-03-05", "foo", [27, 36]],
    ["idea", "2025-03-05", "two\nlines", [8, 25]],
    // Typed by hand: no record names it.
    ["idea", "2025-03-05", "never filed", null],
    ["plan", "2025-03-05", "foo", null],
    // Recorded, but the clip is no longer in its day.
    ["idea", "2025-03-04", "gone", null],
  ])("/%s %s %j", (slug, day, text, range) => {
    const found = clipOfEntry(slug, { day, text }, filed, dayText, ["idea", "plan"]);
    expect(found).toEqual(range === null ? null : { day, selection: { start: range[0], end: range[1] } });
  });
});
