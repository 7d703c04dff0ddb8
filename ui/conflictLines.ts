// The lines of two versions of a file side by side, each marked where the other lacks it. Pure.
import { diffComm } from "node-diff3";
import { linesOf } from "../storage/merge";

export interface MarkedLine {
  readonly text: string;
  /** The other version does not have this line here. */
  readonly differs: boolean;
}

export interface MarkedVersions {
  readonly ours: readonly MarkedLine[];
  readonly theirs: readonly MarkedLine[];
}

export function markDifferingLines(ours: string, theirs: string): MarkedVersions {
  const o: MarkedLine[] = [];
  const t: MarkedLine[] = [];
  for (const part of diffComm(linesOf(ours), linesOf(theirs))) {
    if (part.common !== undefined) {
      for (const text of part.common) {
        o.push({ text, differs: false });
        t.push({ text, differs: false });
      }
    } else {
      for (const text of part.buffer1) o.push({ text, differs: true });
      for (const text of part.buffer2) t.push({ text, differs: true });
    }
  }
  return { ours: o, theirs: t };
}
