// Three-way merges for when the app and another program both changed a file since the app
// last read it. Base is the text the app last saw on disk, ours the app's, theirs the disk's.
import { diff3Merge, diffComm } from "node-diff3";
import { FiledList } from "../model/index";

export type TextMerge = { clean: true; text: string } | { clean: false };

const LINE_END = /\r\n?/g;

/** Line-based three-way merge of a day or notebook text. */
export function mergeText(base: string, ours: string, theirs: string): TextMerge {
  const b = base.replace(LINE_END, "\n");
  const o = ours.replace(LINE_END, "\n");
  const t = theirs.replace(LINE_END, "\n");
  if (o === t || b === t) return { clean: true, text: o };
  if (o === b) return { clean: true, text: t };

  // Both sides only appended, as when this computer filed a clip into a notebook that got an
  // entry elsewhere: keep both, theirs first since it is already on disk. Lines would call
  // this a conflict, as both inserted at the same place.
  if (o.startsWith(b) && t.startsWith(b)) {
    const oursAdded = o.slice(b.length);
    const theirsAdded = t.slice(b.length);
    const seam = theirsAdded.endsWith("\n") || oursAdded.startsWith("\n") ? "" : "\n";
    return { clean: true, text: b + theirsAdded + seam + oursAdded };
  }

  // Splitting on "\n" keeps a final newline as a last empty line, so joining gives back the
  // text exactly, with or without one.
  const regions = diff3Merge(o.split("\n"), b.split("\n"), t.split("\n"), { excludeFalseConflicts: true });
  const lines: string[] = [];
  for (const region of regions) {
    if (region.ok === undefined) return { clean: false };
    lines.push(...region.ok);
  }
  return { clean: true, text: lines.join("\n") };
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
  const lines: string[] = [];
  for (const part of diffComm(linesOf(o), linesOf(t))) {
    if (part.common !== undefined) lines.push(...part.common);
    else lines.push(...part.buffer1, ...part.buffer2);
  }
  // A final line end belongs to the text, not to its last line: kept as ours had it.
  const ends = o === "" ? t.endsWith("\n") : o.endsWith("\n");
  return lines.join("\n") + (ends && lines.length > 0 ? "\n" : "");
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
