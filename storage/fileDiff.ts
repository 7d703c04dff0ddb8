// Which folder files a change of the journal touches. Pure.
//
// The result is the one of comparing `stateToFiles` of both states, but states share every
// entry a change did not touch (the same frozen [key, text] pair, the same lists), so the
// walk skips those by identity and maps only what changed to files. A keystroke's save on
// a ten-year journal thus builds no file map and serialises no sidecar it does not need.
import type { FileMap } from "../host/bridge/bridge";
import type { JournalState, TextMap } from "../model/index";
import { dayFilePath, notebookFilePath } from "./fileMapping";
import { SIDECAR_NAME } from "./folderPaths";
import { sidecarText } from "./sidecar";

export interface FileDiff {
  writes: FileMap;
  removes: string[];
}

export interface DiffOptions {
  alwaysSidecar?: boolean;
}

type Entry = readonly [string, string];

/** Entries of `next` that are new or changed, and those of `prev` that are gone or changed, by key. */
function changedDays(prev: TextMap, next: TextMap, writes: FileMap, removes: string[]): void {
  if (prev === next) return;
  const before = prev.entryList();
  const after = next.entryList();
  for (let i = 0; i < before.length; i++) {
    const old = before[i] as Entry;
    const aligned = after[i];
    if (aligned === old) continue;
    const [date, oldText] = old;
    const text = aligned !== undefined && aligned[0] === date ? aligned[1] : next.get(date);
    if (text === oldText) continue;
    const path = text === undefined ? undefined : dayFilePath(date, text);
    if (path !== undefined) writes[path] = text as string;
    else if (dayFilePath(date, oldText) !== undefined) removes.push(dayFilePath(date, oldText) as string);
  }
  for (let i = 0; i < after.length; i++) {
    const entry = after[i] as Entry;
    const aligned = before[i];
    if (aligned !== undefined && aligned[0] === entry[0]) continue;
    if (prev.has(entry[0])) continue;
    const path = dayFilePath(entry[0], entry[1]);
    if (path !== undefined) writes[path] = entry[1];
  }
}

/**
 * Notebooks are few, so they are mapped whole; their keys may in principle normalise onto
 * one file, which a per-key walk would get wrong.
 */
function notebookFiles(map: TextMap): Map<string, string> {
  const files = new Map<string, string>();
  map.forEach((text, slug) => {
    const path = notebookFilePath(slug);
    if (path !== undefined) files.set(path, text);
  });
  return files;
}

function changedNotebooks(prev: TextMap, next: TextMap, writes: FileMap, removes: string[]): void {
  if (prev === next) return;
  const before = notebookFiles(prev);
  const after = notebookFiles(next);
  for (const [path, text] of after) if (before.get(path) !== text) writes[path] = text;
  for (const path of before.keys()) if (!after.has(path)) removes.push(path);
}

export function diffFiles(prev: JournalState, next: JournalState, options: DiffOptions = {}): FileDiff {
  const writes: FileMap = {};
  const removes: string[] = [];
  const sidecarChanged = prev.keywords !== next.keywords || prev.filed !== next.filed;
  if (options.alwaysSidecar || sidecarChanged) {
    const text = sidecarText(next.keywords, next.filed);
    if (options.alwaysSidecar || text !== sidecarText(prev.keywords, prev.filed)) writes[SIDECAR_NAME] = text;
  }
  changedDays(prev.journals, next.journals, writes, removes);
  changedNotebooks(prev.notebooks, next.notebooks, writes, removes);
  return { writes, removes };
}
