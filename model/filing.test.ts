import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { breakInClip, completeClips, findClips, leaveClip, openClips, type Clip } from "./clips";
import {
  applyDayEdit,
  commitDay,
  continuedFiledClips,
  fileAllDays,
  filedClipsOfDay,
  lockedClips,
  lockedClipStarts,
  makeFiledKey,
  matchClips,
  mergePreviousClips,
} from "./filing";
import { FiledList } from "./filedList";
import { dayText, emptyJournalState, makeJournalState, normalizeJournalState, withKeywordAdded, withNotebookText, type JournalState } from "./journalState";
import { formatLogEntry } from "./logEntries";
import { journalText } from "../testing/arbitraries";

const D = "2025-03-04";
const KW = ["idea", "plan"];
const base = (): JournalState => KW.reduce(withKeywordAdded, emptyJournalState());

/** The day's stored text, or the empty text (what the store passes as the previous text). */
const textOf = (s: JournalState, day = D) => dayText(s, day) ?? "";
/** One change of the day's text, as the store makes it. */
const edit = (s: JournalState, text: string, day = D) => applyDayEdit(s, day, textOf(s, day), text);
/** Types `typed` at `at` (default: the end) one character at a time. */
function type(s: JournalState, typed: string, at?: number, day = D): JournalState {
  let pos = at ?? textOf(s, day).length;
  for (const ch of typed) {
    const text = textOf(s, day);
    s = edit(s, text.slice(0, pos) + ch + text.slice(pos), day);
    pos++;
  }
  return s;
}
const enter = (s: JournalState, indentation?: string) => {
  const text = textOf(s);
  return edit(s, breakInClip(text, text.length, s.keywords, text.length, indentation).body);
};
const shiftEnter = (s: JournalState) => {
  const text = textOf(s);
  return edit(s, (leaveClip(text, text.length, s.keywords) ?? { body: text }).body);
};
const nb = (s: JournalState, slug = "idea") => s.notebooks.get(slug);
const E = (text: string, day = D) => formatLogEntry(day, text);
const K = (slug: string, text: string, day = D) => makeFiledKey(day, slug, text);
const locked = (s: JournalState) => [...lockedClipStarts(D, findClips(textOf(s), s.keywords), s.filed)];

describe("records", () => {
  it("makeFiledKey and filedClipsOfDay read each other", () => {
    const keys = [K("idea", "foo\nbar"), "2025-03-05\nidea\nx", "2025-03-04\nbroken", K("plan", ""), "2025-03-044\nidea\ny"];
    expect(keys[0]).toBe("2025-03-04\nidea\nfoo\nbar");
    const filed = FiledList.fromKeys(keys);
    const clips = filedClipsOfDay(filed, D);
    expect(clips.map((c) => [c.slug, c.text])).toEqual([["idea", "foo\nbar"], ["plan", ""]]);
    expect(clips.every((c) => c.tokenStart === 0 && c.contentEnd === 0)).toBe(true);
    // Held as records; what is not one stays as it was read, for the sidecar.
    expect([...filed].map((r) => [r.day, r.slug, r.text])).toEqual([
      [D, "idea", "foo\nbar"],
      ["2025-03-05", "idea", "x"],
      [D, "plan", ""],
      ["2025-03-044", "idea", "y"],
    ]);
    expect(filed.keys()).toEqual(keys);
  });
  it("finds records of a day key that holds a line break", () => {
    const filed = FiledList.fromKeys(["a\nb\nidea\nx", "a\nidea\ny"]);
    expect(filedClipsOfDay(filed, "a\nb").map((c) => c.text)).toEqual(["x"]);
    expect(filedClipsOfDay(filed, "a").map((c) => c.slug)).toEqual(["b", "idea"]);
  });
  it("a changed list carries its index: records moved to another day, replaced and appended are found where they now are", () => {
    const filed = FiledList.fromKeys([K("idea", "a"), K("idea", "b", "2025-03-05"), "odd", K("plan", "c")]);
    const next = filed.changed(new Map([[0, { day: "2025-03-05", slug: "idea", text: "a2" }], [3, { day: D, slug: "plan", text: "c2" }]]), [
      { day: D, slug: "idea", text: "d" },
      { day: "a\nb", slug: "idea", text: "e" },
    ]);
    expect(filed.keys()).toEqual([K("idea", "a"), K("idea", "b", "2025-03-05"), "odd", K("plan", "c")]);
    expect(next.keys()).toEqual([K("idea", "a2", "2025-03-05"), K("idea", "b", "2025-03-05"), "odd", K("plan", "c2"), K("idea", "d"), "a\nb\nidea\ne"]);
    expect(next.recordsOf(D)).toEqual([{ position: 3, slug: "plan", text: "c2" }, { position: 4, slug: "idea", text: "d" }]);
    expect(next.recordsOf("2025-03-05").map((r) => r.position)).toEqual([0, 1]);
    expect(filedClipsOfDay(next, "a\nb").map((c) => c.text)).toEqual(["e"]);
    expect(filed.changed(new Map([[0, { day: D, slug: "idea", text: "a" }]]), [])).toBe(filed);
  });
});

describe("matchClips", () => {
  const c = (slug: string, text: string, tokenStart = 0): Clip => ({ slug, text, tokenStart, tokenEnd: 0, contentStart: 0, contentEnd: 0 });
  it("pairs exact matches first, then edits by keyword in order; the rest is fresh", () => {
    const previous = [c("idea", "A"), c("idea", "B"), c("plan", "C")];
    const current = [c("idea", "B2"), c("idea", "A"), c("plan", "D"), c("idea", "E")];
    const { fresh, edits } = matchClips(previous, current);
    expect(edits.map((e) => [e.from.text, e.to.text])).toEqual([["B", "B2"], ["C", "D"]]);
    expect(fresh.map((f) => f.text)).toEqual(["E"]);
  });
  it("a moved clip keeps its match and deleted clips are dropped", () => {
    const { fresh, edits } = matchClips([c("idea", "A"), c("plan", "X")], [c("idea", "A", 40)]);
    expect(fresh).toEqual([]);
    expect(edits).toEqual([]);
  });
  it("mergePreviousClips appends the records not matched by a clip", () => {
    const merged = mergePreviousClips([c("idea", "A"), c("idea", "B")], [c("idea", "B"), c("idea", "C"), c("idea", "B")]);
    expect(merged.map((m) => m.text)).toEqual(["A", "B", "C", "B"]);
  });
});

describe("locking", () => {
  it("each record locks at most one clip, in text order; blank clips are never locked", () => {
    const text = "/idea X\n/idea X\n/idea \n/plan Y\n";
    const clips = findClips(text, KW);
    const filed = FiledList.fromKeys([K("idea", "X"), K("idea", ""), K("plan", "Y")]);
    expect([...lockedClipStarts(D, clips, filed)]).toEqual([0, 23]);
    expect(lockedClips(D, clips, filed, 23).map((c) => c.tokenStart)).toEqual([0]);
    expect(lockedClips(D, clips, filed).map((c) => c.tokenStart)).toEqual([0, 23]);
    expect(lockedClips(D, clips, filed, null)).toHaveLength(2);
  });
});

describe("filing while typing, committing and editing a day", () => {
  it("typing, Enter and more typing file nothing; Shift+Enter files the clip", () => {
    let s = type(base(), "/idea foo");
    expect(s.filed.keys()).toEqual([]);
    expect(nb(s)).toBeUndefined();
    s = enter(s);
    expect(textOf(s)).toBe("/idea foo\n      ");
    s = type(s, "bar");
    expect(s.filed.keys()).toEqual([]);
    s = shiftEnter(s);
    expect(textOf(s)).toBe("/idea foo\n      bar\n\n");
    expect(nb(s)).toBe("2025-03-04 — foo\n\tbar\n\n");
    expect(s.filed.keys()).toEqual(["2025-03-04\nidea\nfoo\nbar"]);
    expect(locked(s)).toEqual([0]);
  });

  it("commitDay files the open clip once and then reports nothing", () => {
    const typed = type(base(), "Morning.\n/idea foo");
    expect(typed.filed.keys()).toEqual([]);
    const first = commitDay(typed, D, textOf(typed));
    expect(first.filedNew).toBe(true);
    expect(nb(first.state)).toBe("2025-03-04 — foo\n\n");
    expect(first.state.filed.keys()).toEqual([K("idea", "foo")]);
    const second = commitDay(first.state, D, textOf(first.state));
    expect(second.filedNew).toBe(false);
    expect(second.state).toBe(first.state);
  });

  it("an edit rewrites the entry and record; deleting the clip keeps them; retyping it appends nothing", () => {
    let s = type(base(), "/idea foo\n\nmore");
    expect(nb(s)).toBe(E("foo"));
    s = type(s, "X", 9);
    expect(textOf(s)).toBe("/idea fooX\n\nmore");
    expect(nb(s)).toBe(E("fooX"));
    expect(s.filed.keys()).toEqual([K("idea", "fooX")]);
    s = edit(s, "more");
    expect(nb(s)).toBe(E("fooX"));
    expect(s.filed.keys()).toEqual([K("idea", "fooX")]);
    s = type(s, "/idea fooX\n\n", 0);
    expect(textOf(s)).toBe("/idea fooX\n\nmore");
    expect(nb(s)).toBe(E("fooX"));
    expect(s.filed.keys()).toEqual([K("idea", "fooX")]);
    expect(locked(s)).toEqual([0]);
  });

  it("two identical clips, then the second changed: Y, Y, X records and an X entry before a Y entry", () => {
    let s = type(base(), "/idea X\n/idea X\n\n");
    expect(nb(s)).toBe(E("X") + E("X"));
    expect(s.filed.keys()).toEqual([K("idea", "X"), K("idea", "X")]);
    s = edit(s, "/idea X\n/idea Y\n\n");
    expect(s.filed.keys()).toEqual([K("idea", "Y"), K("idea", "Y"), K("idea", "X")]);
    expect(nb(s)).toBe(E("X") + E("Y"));
    expect(locked(s)).toEqual([0, 8]);
  });

  it("changing the token files the clip anew in the other notebook; the old entry and record remain", () => {
    let s = type(base(), "/idea foo\n\n");
    for (let i = 0; i < 4; i++) s = edit(s, textOf(s).slice(0, 1) + textOf(s).slice(2));
    expect(textOf(s)).toBe("/ foo\n\n");
    s = type(s, "plan", 1);
    expect(nb(s, "plan")).toBe(E("foo"));
    expect(nb(s, "idea")).toBe(E("foo"));
    expect(s.filed.keys()).toEqual([K("idea", "foo"), K("plan", "foo")]);
  });

  it("moving a clip changes nothing; changing two clips at once rewrites both entries in place", () => {
    let s = edit(base(), "a\n/idea X\nb\n/idea Z\n");
    expect(nb(s)).toBe(E("X") + E("Z"));
    const moved = edit(s, "/idea Z\na\n/idea X\nb\n");
    expect(moved.notebooks).toBe(s.notebooks);
    expect(moved.filed).toBe(s.filed);
    s = edit(moved, "/idea Z2\na\n/idea X2\nb\n");
    expect(nb(s)).toBe(E("X2") + E("Z2"));
    expect(s.filed.keys()).toEqual([K("idea", "X2"), K("idea", "Z2")]);
  });

  it("revising a filed clip rewrites its own entry, not another entry or a note that quotes it", () => {
    const D2 = "2025-03-05";
    let s = edit(base(), "/idea foo\n\nmore");
    s = edit(s, "/idea see 2025-03-04 — foo\n\n", D2);
    s = withNotebookText(s, "idea", nb(s) + "> " + E("foo"));
    expect(nb(s)).toBe(E("foo") + E("see 2025-03-04 — foo", D2) + "> " + E("foo"));
    s = type(s, "X", 9);
    expect(nb(s)).toBe(E("fooX") + E("see 2025-03-04 — foo", D2) + "> " + E("foo"));
    expect(s.filed.keys()).toEqual([K("idea", "fooX"), K("idea", "see 2025-03-04 — foo", D2)]);
  });

  it("an edit whose entry the user removed: appended to a notebook with text, not to a blank one; the record follows", () => {
    const filed = edit(base(), "/idea foo\n\n");
    const withText = edit(withNotebookText(filed, "idea", "my notes\n"), "/idea bar\n\n");
    expect(nb(withText)).toBe("my notes\n" + E("bar"));
    expect(withText.filed.keys()).toEqual([K("idea", "bar")]);
    const blank = edit(withNotebookText(filed, "idea", " \n"), "/idea bar\n\n");
    expect(nb(blank)).toBe(" \n");
    expect(blank.filed.keys()).toEqual([K("idea", "bar")]);
  });

  it("revising a filed clip after its entry was reworded elsewhere replaces that entry instead of adding a second one", () => {
    let s = edit(base(), "/idea first\n/idea other\n\n");
    s = withNotebookText(s, "idea", E("first, from the phone") + E("other"));
    s = type(s, "X", 11);
    expect(nb(s)).toBe(E("firstX") + E("other"));
    expect(s.filed.keys()).toEqual([K("idea", "firstX"), K("idea", "other")]);
  });

  it("revising a filed clip whose notebook was removed makes the notebook again with the revised entry", () => {
    const filed = edit(base(), "/idea foo\n\n");
    const removed = makeJournalState(filed.journals, filed.keywords, filed.notebooks.without("idea"), filed.filed);
    const revised = type(removed, "X", 9);
    expect(nb(revised)).toBe(E("fooX"));
    expect(revised.filed.keys()).toEqual([K("idea", "fooX")]);
  });

  it("an entry reworded or removed in its notebook stays as it was left when the day is left, blank notebook or not", () => {
    const filed = edit(base(), "/idea foo\n\n");
    for (const notebook of ["2025-03-04 — foo fixed\n\n", "my own notes, the entry removed\n", "", "  \n\t"]) {
      const state = withNotebookText(filed, "idea", notebook);
      const r = commitDay(state, D, textOf(state));
      expect(r.filedNew, notebook).toBe(false);
      expect(r.state, notebook).toBe(state);
      // Closing the app files every day the same way.
      expect(fileAllDays(state).state, notebook).toBe(state);
    }
  });

  it("a clip written before its keyword was registered is recorded by the next edit, without an entry", () => {
    let s = edit(withKeywordAdded(emptyJournalState(), "plan"), "/idea X\n\nmore");
    s = withKeywordAdded(s, "idea");
    const committed = commitDay(s, D, textOf(s));
    expect(committed.filedNew).toBe(false);
    expect(committed.state).toBe(s);
    s = type(s, "!");
    expect(s.filed.keys()).toEqual([K("idea", "X")]);
    expect(nb(s)).toBeUndefined();
    expect(locked(s)).toEqual([0]);
    expect(commitDay(s, D, textOf(s)).filedNew).toBe(false);
    const withNotes = withNotebookText(s, "idea", "notes\n");
    const r = commitDay(withNotes, D, textOf(withNotes));
    expect(r.filedNew).toBe(true);
    expect(nb(r.state)).toBe("notes\n" + E("X"));
  });

  it("a filed open clip continued in place and by a line; Shift+Enter then files nothing new", () => {
    let s = type(base(), "Morning.\n/idea foo");
    s = commitDay(s, D, textOf(s)).state;
    s = type(s, "X");
    expect(nb(s)).toBe(E("fooX"));
    expect(s.filed.keys()).toEqual([K("idea", "fooX")]);
    s = enter(s, "  ");
    s = type(s, "second");
    expect(textOf(s)).toBe("Morning.\n/idea fooX\n  second");
    expect(nb(s)).toBe("2025-03-04 — fooX\n\tsecond\n\n");
    expect(s.filed.keys()).toEqual([K("idea", "fooX\nsecond")]);
    const before = s;
    s = shiftEnter(s);
    expect(s.notebooks).toBe(before.notebooks);
    expect(s.filed).toBe(before.filed);
  });

  it("a filed clip continued by a whole line (extendFiledClips), then Shift+Enter", () => {
    let s = type(base(), "/idea foo\n");
    expect(s.filed.keys()).toEqual([K("idea", "foo")]);
    s = edit(s, "/idea foo\n  bar");
    expect(nb(s)).toBe("2025-03-04 — foo\n\tbar\n\n");
    expect(s.filed.keys()).toEqual(["2025-03-04\nidea\nfoo\nbar"]);
    const before = s;
    s = shiftEnter(s);
    expect(s.notebooks).toBe(before.notebooks);
    expect(s.filed).toBe(before.filed);
    const typed = type(type(base(), "/idea foo\n"), "  bar");
    expect(nb(typed)).toBe(nb(before));
    expect(typed.filed.keys()).toEqual(before.filed.keys());
  });

  it("a continuation line added to a complete filed clip is an edit", () => {
    const filed = edit(base(), "/idea foo\nrest");
    expect(nb(filed)).toBe(E("foo"));
    const pasted = edit(filed, "/idea foo\n  b\nrest");
    expect(nb(pasted)).toBe("2025-03-04 — foo\n\tb\n\n");
    expect(pasted.filed.keys()).toEqual([K("idea", "foo\nb")]);
    const typed = type(filed, "  b\n", 10);
    expect(textOf(typed)).toBe("/idea foo\n  b\nrest");
    expect(nb(typed)).toBe(nb(pasted));
    expect(typed.filed.keys()).toEqual(pasted.filed.keys());
  });

  it("a clip whose text starts with an empty line", () => {
    const s = type(base(), "/idea   \n  x\n");
    expect(nb(s)).toBe("2025-03-04 — \n\tx\n\n");
    expect(s.filed.keys()).toEqual([K("idea", "\nx")]);
  });

  it("fileAllDays files open clips in date order and nothing for an unrecorded complete clip with a blank notebook", () => {
    const state = normalizeJournalState({
      version: 2,
      keywords: KW,
      journals: { "2025-03-05": "/idea later", "2025-03-01": "/idea earlier", "2025-03-03": "/plan middle\n\n" },
    });
    const result = fileAllDays(state);
    expect(result.filedNew).toBe(true);
    expect(nb(result.state)).toBe(E("earlier", "2025-03-01") + E("later", "2025-03-05"));
    expect(nb(result.state, "plan")).toBeUndefined();
    expect(result.state.filed.keys()).toEqual([K("idea", "earlier", "2025-03-01"), K("idea", "later", "2025-03-05")]);
    const again = fileAllDays(result.state);
    expect(again.filedNew).toBe(false);
    expect(again.state).toBe(result.state);
  });

  it("commitDay and applyDayEdit leave other days, keywords and untouched maps shared", () => {
    const s0 = edit(edit(base(), "other day", "2025-03-01"), "/idea foo");
    const s1 = commitDay(s0, D, textOf(s0)).state;
    expect(s1.journals).toBe(s0.journals);
    expect(s1.keywords).toBe(s0.keywords);
    const s2 = edit(s1, "/idea foo!");
    expect(s2.keywords).toBe(s1.keywords);
  });
});

describe("an open clip never takes over the record of an identical complete clip", () => {
  it("a clip that grows from the text of a filed clip above it keeps that clip's entry and record", () => {
    const s = type(base(), "/idea buy\n\n/idea buy milk");
    expect(nb(s)).toBe(E("buy"));
    expect(s.filed.keys()).toEqual([K("idea", "buy")]);
    expect(locked(s)).toEqual([0]);
    const once = commitDay(s, D, textOf(s));
    expect(nb(once.state)).toBe(E("buy") + E("buy milk"));
    expect(once.state.filed.keys()).toEqual([K("idea", "buy"), K("idea", "buy milk")]);
    const twice = commitDay(once.state, D, textOf(once.state));
    expect(twice.filedNew).toBe(false);
    expect(twice.state).toBe(once.state);
  });

  it("a continuation line under a second identical clip does not rewrite the first clip's entry", () => {
    let s = type(base(), "/idea foo\n\n/idea foo");
    s = enter(s, "  ");
    s = type(s, "bar");
    expect(nb(s)).toBe(E("foo"));
    expect(s.filed.keys()).toEqual([K("idea", "foo")]);
    s = shiftEnter(s);
    expect(nb(s)).toBe(E("foo") + E("foo\nbar"));
    expect(s.filed.keys()).toEqual([K("idea", "foo"), K("idea", "foo\nbar")]);
    expect(locked(s)).toEqual([0, 11]);
  });

  it("revising a filed open clip rewrites its own record, not the complete clip's", () => {
    let s = type(base(), "/idea foo\n\n/idea foo");
    s = commitDay(s, D, textOf(s)).state;
    expect(s.filed.keys()).toEqual([K("idea", "foo"), K("idea", "foo")]);
    expect(nb(s)).toBe(E("foo") + E("foo"));
    s = type(s, "X");
    expect(s.filed.keys()).toEqual([K("idea", "foo"), K("idea", "fooX")]);
    expect(nb(s)).toBe(E("foo") + E("fooX"));
    expect(locked(s)).toEqual([0, 11]);
    s = enter(s, "  ");
    s = type(s, "more");
    expect(s.filed.keys()).toEqual([K("idea", "foo"), K("idea", "fooX\nmore")]);
    expect(nb(s)).toBe(E("foo") + E("fooX\nmore"));
  });
});

describe("properties", () => {
  const keywordsArb = fc.subarray(["idea", "plan", "other"], { minLength: 1 });
  const stateArb = fc
    .record({
      keywords: keywordsArb,
      days: fc.array(fc.tuple(fc.constantFrom(D, "2025-03-05", "2024-01-01", "__proto__"), journalText), { maxLength: 3 }),
      notebooks: fc.dictionary(fc.constantFrom("idea", "plan", "other"), fc.oneof(fc.constant(""), fc.constant(" "), journalText)),
      filed: fc.array(fc.oneof(journalText, journalText.map((t) => K("idea", t))), { maxLength: 4 }),
    })
    .map(({ keywords, days, notebooks, filed }) =>
      normalizeJournalState({ version: 2, keywords, journals: Object.fromEntries(days), notebooks, filed }),
    );

  /** A day typed chunk by chunk at its end, with clips that repeat and continue each other. */
  const typedChunks = fc.array(fc.constantFrom("/idea X", "/plan X", "\n", "\n\n", "\n  Y", "  Y", "Z", " ", "text", "/idea"), {
    minLength: 1,
    maxLength: 12,
  });

  it("no operation changes its input, and results are valid states", () => {
    fc.assert(
      fc.property(stateArb, journalText, journalText, (state, previous, text) => {
        const before = JSON.stringify(state);
        const results = [
          applyDayEdit(state, D, previous, text),
          commitDay(state, D, text).state,
          fileAllDays(state).state,
        ];
        expect(JSON.stringify(state)).toBe(before);
        for (const r of results) {
          expect(Object.isFrozen(r) && Object.isFrozen(r.filed) && Object.isFrozen(r.keywords)).toBe(true);
          expect(JSON.stringify(normalizeJournalState(JSON.parse(JSON.stringify(r))))).toBe(JSON.stringify(r));
        }
      }),
      { numRuns: 400 },
    );
  });

  it("nothing ever removes a record or shortens the filed list", () => {
    fc.assert(
      fc.property(stateArb, fc.array(journalText, { minLength: 1, maxLength: 6 }), (state, texts) => {
        let s = state;
        for (const text of texts) {
          const next = edit(s, text);
          expect(next.filed.length).toBeGreaterThanOrEqual(s.filed.length);
          s = next;
        }
        const committed = fileAllDays(s).state;
        expect(committed.filed.length).toBeGreaterThanOrEqual(s.filed.length);
      }),
      { numRuns: 300 },
    );
  });

  it("filing the same complete clips again never appends a second entry", () => {
    fc.assert(
      fc.property(keywordsArb, journalText, (keywords, raw) => {
        const text = raw.replace(/[ \t]+$/, "") + "\n"; // no open clip: every clip with text is complete
        const s1 = edit(normalizeJournalState({ version: 2, keywords }), text);
        expect(openClips(text, keywords)).toEqual([]);
        const entries = (s: JournalState) => JSON.stringify(s.notebooks) + JSON.stringify(s.filed);
        // the same text again, a commit, and deleting and retyping the day all append nothing
        expect(edit(s1, text)).toBe(s1);
        const committed = commitDay(s1, D, text);
        expect(committed.filedNew).toBe(false);
        expect(committed.state).toBe(s1);
        expect(entries(edit(edit(s1, ""), text))).toBe(entries(s1));
        // every complete clip has its entry exactly as often as the clip occurs
        for (const clip of completeClips(text, keywords)) {
          const count = completeClips(text, keywords).filter((c) => c.slug === clip.slug && c.text === clip.text).length;
          const notebook = s1.notebooks.get(clip.slug) ?? "";
          expect(notebook.split(E(clip.text)).length - 1).toBeGreaterThanOrEqual(count);
          expect(s1.filed.keys().filter((r) => r === K(clip.slug, clip.text)).length).toBe(count);
        }
      }),
      { numRuns: 500 },
    );
  });

  it("leaving a typed day a second time changes nothing", () => {
    fc.assert(
      fc.property(keywordsArb, typedChunks, fc.boolean(), (keywords, chunks, stepwise) => {
        let s = normalizeJournalState({ version: 2, keywords });
        if (stepwise) for (const chunk of chunks) s = edit(s, textOf(s) + chunk);
        else s = edit(s, chunks.join(""));
        const once = commitDay(s, D, textOf(s)).state;
        const twice = commitDay(once, D, textOf(once));
        expect(twice.filedNew).toBe(false);
        expect(twice.state).toBe(once);
      }),
      { numRuns: 1000 },
    );
  });

  it("continuedFiledClips gives the day's records the open clip extends by whole lines, less those its complete clips claim", () => {
    const lines = fc.array(fc.constantFrom("foo", "fo", "bar", "foo bar"), { minLength: 1, maxLength: 3 });
    const cases = fc.record({
      lines,
      // complete clips above the open one, each a copy of the open clip's first lines
      complete: fc.array(fc.nat(2), { maxLength: 2 }),
      // records: slug, how many of the open clip's lines, then one character less, nothing, a few characters or one line more
      records: fc.array(fc.tuple(fc.constantFrom("idea", "plan"), fc.nat(2), fc.constantFrom(-1, "", "X", "\nX"), fc.constantFrom(D, "2025-03-05")), {
        maxLength: 5,
      }),
    });
    fc.assert(
      fc.property(cases, ({ lines, complete, records }) => {
        const head = (n: number) => lines.slice(0, n + 1).join("\n");
        const clip = (text: string) => "/idea " + text.split("\n").join("\n  ");
        const text = complete.map((n) => clip(head(n)) + "\n").join("") + clip(head(lines.length));
        const filed = FiledList.fromKeys(records.map(([slug, n, more, day]) => K(slug, more === -1 ? head(n).slice(0, -1) : head(n) + more, day)));
        const open = lines.join("\n");
        const claims = complete.map((n) => K("idea", head(n)));
        const expected = filedClipsOfDay(filed, D).filter((r) => {
          const claim = claims.indexOf(K(r.slug, r.text));
          if (claim >= 0) claims.splice(claim, 1);
          return claim < 0 && r.slug === "idea" && (open === r.text || open.startsWith(r.text + "\n"));
        });
        expect(openClips(text, KW).map((c) => c.text)).toEqual([open]);
        expect(continuedFiledClips(text, KW, filed, D)).toEqual(expected);
      }),
      { numRuns: 500 },
    );
  });
});
