// Three-way merges for when the app and another program both changed a file since the app
// last read it. Base is the text the app last saw on disk, ours the app's, theirs the disk's.
import { diffComm, diffIndices } from "node-diff3";
import { FiledList } from "../model/index";

export type TextMerge = { clean: true; text: string } | { clean: false };

const LINE_END = /\r\n?/g;

/** One side's change: base lines [start, end) replaced by `lines`. */
interface Hunk {
  readonly start: number;
  readonly end: number;
  readonly lines: readonly string[];
}

/**
 * One side's changes against base. Lines added between equal lines (blank lines between notebook
 * entries) could be placed at several points; each insertion is moved as far down as it can go,
 * short of `floor` lines from the end, so both sides' additions at one place are found there.
 */
function hunksOf(base: string[], side: string[], floor: number): Hunk[] {
  return diffIndices(base, side).map(({ buffer1: [start, length], buffer2Content }) => {
    let at = start;
    const lines = [...buffer2Content];
    if (length === 0) {
      while (lines.length > 0 && at < base.length - floor && lines[0] === base[at]) {
        lines.push(lines.shift()!);
        at += 1;
      }
    }
    return { start: at, end: at + length, lines };
  });
}

/**
 * Both sides only added text at the end: theirs' lines first, then ours. A last line base left
 * unfinished may be extended by one side (by both only alike); it is finished before the lines
 * added after it.
 */
function mergeAppends(b: string, o: string, t: string): TextMerge {
  const split = (added: string) => {
    const cut = added.indexOf("\n");
    return cut < 0 ? { extension: added, rest: "" } : { extension: added.slice(0, cut), rest: added.slice(cut) };
  };
  const oursAdded = o.slice(b.length);
  const theirsAdded = t.slice(b.length);
  if (b === "" || b.endsWith("\n")) {
    return { clean: true, text: b + theirsAdded + (theirsAdded === "" || theirsAdded.endsWith("\n") ? "" : "\n") + oursAdded };
  }
  const mine = split(oursAdded);
  const other = split(theirsAdded);
  if (mine.extension !== "" && other.extension !== "" && mine.extension !== other.extension) return { clean: false };
  const line = b + (mine.extension || other.extension);
  if (other.rest === "") return { clean: true, text: line + mine.rest };
  return { clean: true, text: line + other.rest + (other.rest.endsWith("\n") ? mine.rest.slice(1) : mine.rest) };
}

const sameHunk = (a: Hunk, b: Hunk) =>
  a.start === b.start && a.end === b.end && a.lines.length === b.lines.length && a.lines.every((l, i) => l === b.lines[i]);

/**
 * Whether two changes touch the same base lines: overlapping ranges, or an insertion strictly inside
 * the other's range. Insertions at one place, and a change beside another, do not.
 */
function clash(a: Hunk, b: Hunk): boolean {
  const inserts = (h: Hunk) => h.start === h.end;
  if (inserts(a) && inserts(b)) return false;
  if (inserts(a)) return b.start < a.start && a.start < b.end;
  if (inserts(b)) return a.start < b.start && b.start < a.end;
  return a.start < b.end && b.start < a.end;
}

/**
 * Line-based three-way merge of a day or notebook text. It works on whole lines: what both sides
 * added at one place is kept, theirs first (it is already on disk); both sides changing the same
 * lines is a conflict, never a splice of characters. The text after the last line end counts as a
 * line of its own, so an unfinished last line that one side extended stays that side's line, before
 * whatever the other added after it, and the empty line a side began after its last line end comes
 * after the other's new lines, where that side goes on writing.
 */
export function mergeText(base: string, ours: string, theirs: string): TextMerge {
  const b = base.replace(LINE_END, "\n");
  const o = ours.replace(LINE_END, "\n");
  const t = theirs.replace(LINE_END, "\n");
  if (o === t || b === t) return { clean: true, text: o };
  if (o === b) return { clean: true, text: t };

  if (o.startsWith(b) && t.startsWith(b)) return mergeAppends(b, o, t);

  // Splitting on "\n" keeps a final newline as a last empty line, so joining gives back the
  // text exactly, with or without one. Where all three end with one, it is set aside: that empty
  // line would otherwise pair with any blank line and scatter what was added around it.
  const ended = b.endsWith("\n") && o.endsWith("\n") && t.endsWith("\n");
  const split = (text: string) => (ended ? text.slice(0, -1) : text).split("\n");
  const baseLines = split(b);
  const floor = ended ? 0 : 1;
  const theirsHunks = hunksOf(baseLines, split(t), floor);
  const oursHunks = hunksOf(baseLines, split(o), floor).filter((h) => !theirsHunks.some((x) => sameHunk(h, x)));
  if (oursHunks.some((h) => theirsHunks.some((x) => clash(h, x)))) return { clean: false };

  const lines: string[] = [];
  const sides = [theirsHunks, oursHunks];
  for (let at = 0; ; ) {
    for (const hunks of sides) lines.push(...(hunks.find((h) => h.start === at && h.end === at)?.lines ?? []));
    if (at === baseLines.length) break;
    const replacing = sides.map((hunks) => hunks.find((h) => h.start === at && h.end > at)).find((h) => h !== undefined);
    if (replacing !== undefined) {
      lines.push(...replacing.lines);
      at = replacing.end;
    } else {
      lines.push(baseLines[at]!);
      at += 1;
    }
  }
  const text = lines.join("\n") + (ended ? "\n" : "");
  // Where the last line ends is not always clear from lines alone (one side drops the final line
  // end, the other empties the last line): a result that would drop a line either side added is
  // left to the person as a conflict.
  return keepsAddedLines(b, [o, t], text) ? { clean: true, text } : { clean: false };
}

function keepsAddedLines(base: string, sides: readonly string[], text: string): boolean {
  const inBase = counts(linesOf(base));
  const inResult = counts(linesOf(text));
  return sides.every((side) => [...counts(linesOf(side))].every(([line, n]) => (inResult.get(line) ?? 0) >= n - (inBase.get(line) ?? 0)));
}

/** Ours' pieces with the ones only theirs has: each stretch where the two differ keeps ours' and then theirs'. */
function withExtras(ours: string[], theirs: string[]): string[] {
  const out: string[] = [];
  for (const part of diffComm(ours, theirs)) {
    if (part.common !== undefined) out.push(...part.common);
    else out.push(...part.buffer1, ...part.buffer2);
  }
  return out;
}

/**
 * Ours with the lines only theirs has added where they stand in theirs: each stretch where the
 * two differ keeps ours' lines and then theirs'. Nothing of either text is lost, and ours reads
 * as before apart from the added lines.
 */
export function withExtraLines(ours: string, theirs: string): string {
  const o = ours.replace(LINE_END, "\n");
  const t = theirs.replace(LINE_END, "\n");
  if (o === t) return o;
  const lines = withExtras(linesOf(o), linesOf(t));
  // A final line end belongs to the text, not to its last line: kept as ours had it.
  const ends = o === "" ? t.endsWith("\n") : o.endsWith("\n");
  return lines.join("\n") + (ends && lines.length > 0 ? "\n" : "");
}

/** A notebook's entries: each runs up to and with the blank line that ends it; a last one may lack it. */
function entriesOf(text: string): string[] {
  const entries: string[] = [];
  let start = 0;
  for (let end = text.indexOf("\n\n"); end >= 0; end = text.indexOf("\n\n", start)) {
    let after = end + 2;
    while (text.charCodeAt(after) === 0x0a) after++; // further blank lines belong to the entry before
    entries.push(text.slice(start, after));
    start = after;
  }
  if (start < text.length) entries.push(text.slice(start));
  return entries;
}

/**
 * `withExtraLines` for a notebook, by whole entries: the copy's entries that ours lacks are added
 * where they stand in the copy, each still an entry of its own, ended by its blank line.
 */
export function withExtraEntries(ours: string, theirs: string): string {
  const o = ours.replace(LINE_END, "\n");
  const t = theirs.replace(LINE_END, "\n");
  if (o === t) return o;
  const entries = withExtras(entriesOf(o), entriesOf(t));
  // An entry followed by another gets the blank line that keeps the two apart.
  return entries.map((entry, i) => (i === entries.length - 1 || entry.endsWith("\n\n") ? entry : entry.endsWith("\n") ? `${entry}\n` : `${entry}\n\n`)).join("");
}

/** The lines of a text, any line ends; a final line end ends the last line and starts none. */
export function linesOf(text: string): string[] {
  if (text === "") return [];
  const t = text.replace(LINE_END, "\n");
  return (t.endsWith("\n") ? t.slice(0, -1) : t).split("\n");
}

export interface SidecarLists {
  readonly keywords: readonly string[];
  readonly filed: FiledList;
}

function counts(list: readonly string[]): Map<string, number> {
  const map = new Map<string, number>();
  for (const item of list) map.set(item, (map.get(item) ?? 0) + 1);
  return map;
}

/** Three-way merge of the sidecar's lists: never conflicts. */
export function mergeSidecarLists(base: SidecarLists, ours: SidecarLists, theirs: SidecarLists): SidecarLists {
  return {
    keywords: mergeKeywords(base.keywords, ours.keywords, theirs.keywords),
    filed: FiledList.fromKeys(mergeFiled(base.filed.keys(), ours.filed.keys(), theirs.filed.keys())),
  };
}

// A keyword added by either side stays; one removed by either side goes.
function mergeKeywords(base: readonly string[], ours: readonly string[], theirs: readonly string[]): string[] {
  const inBase = new Set(base);
  const inOurs = new Set(ours);
  const inTheirs = new Set(theirs);
  const result: string[] = [];
  const seen = new Set<string>();
  for (const keyword of [...ours, ...theirs]) {
    if (seen.has(keyword)) continue;
    seen.add(keyword);
    const a = inOurs.has(keyword);
    const b = inTheirs.has(keyword);
    if ((a && b) || (a !== b && !inBase.has(keyword))) result.push(keyword);
  }
  return result;
}

// Records are a multiset: filing the same clip twice is two records, so each side's added and
// removed copies are counted rather than compared as a set. They are counted as the sidecar
// writes them, which also keeps an element that is no record where either side has it.
function mergeFiled(base: readonly string[], ours: readonly string[], theirs: readonly string[]): string[] {
  const baseCount = counts(base);
  const oursCount = counts(ours);
  const theirsCount = counts(theirs);
  const wanted = (record: string) =>
    Math.max(0, (oursCount.get(record) ?? 0) + (theirsCount.get(record) ?? 0) - (baseCount.get(record) ?? 0));

  const result: string[] = [];
  const kept = new Map<string, number>();
  for (const record of ours) {
    const n = kept.get(record) ?? 0;
    if (n < wanted(record)) {
      result.push(record);
      kept.set(record, n + 1);
    }
  }
  // Filing appends, so theirs' extra copies of a record are its later ones.
  const skip = new Map<string, number>();
  for (const [record, n] of theirsCount) skip.set(record, n - (wanted(record) - (kept.get(record) ?? 0)));
  for (const record of theirs) {
    const s = skip.get(record) ?? 0;
    if (s > 0) skip.set(record, s - 1);
    else result.push(record);
  }
  return result;
}
