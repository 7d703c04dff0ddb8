// The one filed clip that a double click opened for editing, followed by its position.
import { useCallback, useRef, useState } from "react";
import { findClips, type Clip } from "../model/index";
import { mapPosition, type TextChange, type TextSelection } from "./textChange";
import { useLatest } from "./useLatest";

/** The clip that starts at `start`, or else the first that holds it. */
function clipOf(clips: readonly Clip[], start: number): Clip | undefined {
  return clips.find((clip) => clip.tokenStart === start) ?? clips.find((clip) => clip.tokenStart <= start && start <= clip.contentEnd);
}

/**
 * Where the clip in editing starts after a change, or null when no clip of the new text
 * can be it: where the change carried its start, when a clip of its keyword stands there;
 * else the nearest clip of the same keyword (any clip when none has it).
 */
export function reanchorEditingClip(
  previousText: string,
  newText: string,
  keywords: Iterable<string>,
  editingStart: number,
  change?: TextChange,
): number | null {
  const fresh = findClips(newText, keywords);
  if (fresh.length === 0) return null;
  const old = clipOf(findClips(previousText, keywords), editingStart);
  if (old === undefined) {
    return fresh.find((clip) => clip.tokenStart <= editingStart && editingStart <= clip.contentEnd)?.tokenStart ?? null;
  }
  if (change !== undefined) {
    const carried = mapPosition(old.tokenStart, change, "after");
    if (fresh.some((clip) => clip.tokenStart === carried && clip.slug === old.slug)) return carried;
  }
  const sameSlug = fresh.filter((clip) => clip.slug === old.slug);
  const candidates = sameSlug.length > 0 ? sameSlug : fresh;
  let best = candidates[0] as Clip;
  for (const clip of candidates) {
    if (Math.abs(clip.tokenStart - old.tokenStart) < Math.abs(best.tokenStart - old.tokenStart)) best = clip;
  }
  return best.tokenStart;
}

/** Whether the selection still meets the clip in editing; editing ends when it does not. */
export function selectionTouchesEditingClip(
  text: string,
  keywords: Iterable<string>,
  editingStart: number,
  selectionStart: number,
  selectionEnd: number,
): boolean {
  const clip = clipOf(findClips(text, keywords), editingStart);
  if (clip === undefined) return false;
  return Math.min(selectionStart, selectionEnd) <= clip.contentEnd && Math.max(selectionStart, selectionEnd) >= clip.tokenStart;
}

// ---- the hook --------------------------------------------------------------------------

interface EditingClip {
  /** the day it was opened on: under another day it counts as closed */
  readonly date: string;
  readonly start: number;
}

export interface EditingClipMode {
  /** `tokenStart` of the clip in editing, or null */
  readonly start: number | null;
  /** Opens the clip that starts there. */
  open(start: number): void;
  /** Moves the clip in editing along with a change; ends editing when no clip can be it. */
  carry(previous: string, next: string, change: TextChange): void;
  /** Ends editing once the selection has left the clip in editing (in the editor's newest text). */
  follow(text: string, selection: TextSelection): void;
}

export function useEditingClip(date: string, keywords: Iterable<string>): EditingClipMode {
  const [editing, setEditingState] = useState<EditingClip | null>(null);
  // Callbacks that run later (animation frames, native listeners) read the clip in editing here,
  // so that a change made in the same event is already seen.
  const current = useRef<EditingClip | null>(null);
  const latest = useLatest({ date, keywords });
  const set = useCallback((next: EditingClip | null) => {
    current.current = next;
    setEditingState(next);
  }, []);
  const startNow = (): number | null => {
    const clip = current.current;
    return clip !== null && clip.date === latest.current.date ? clip.start : null;
  };
  return {
    start: editing !== null && editing.date === date ? editing.start : null,
    open: (start) => set({ date, start }),
    carry: (previous, next, change) => {
      const start = startNow();
      if (start === null) return;
      const moved = reanchorEditingClip(previous, next, latest.current.keywords, start, change);
      if (moved === null) set(null);
      else if (moved !== start) set({ date: latest.current.date, start: moved });
    },
    follow: (text, selection) => {
      const start = startNow();
      if (start !== null && !selectionTouchesEditingClip(text, latest.current.keywords, start, selection.start, selection.end)) set(null);
    },
  };
}
