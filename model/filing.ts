/**
 * Clip filing: filed records, matching of clips, locking, and the three
 * reconciliations (`applyDayEdit`, `commitDay`, `fileAllDays`) with their steps.
 * Every function is pure; nothing here removes a notebook entry or a filed record.
 */
import { completeClips, findClips, openClips, type Clip } from "./clips";
import { filedKeyOf, type FiledList, type FiledRecord } from "./filedList";
import { makeJournalState, withDayText, withNotebookText, type JournalState } from "./journalState";
import { appendLogEntry, hasLogEntry, replaceLastLogEntry, reviseLogEntry } from "./logEntries";
import { isBlank } from "./whitespace";

/** A previous clip and the current clip that replaces it (same slug, different text). */
export interface EditPair {
  readonly from: Clip;
  readonly to: Clip;
}

export interface MatchResult {
  readonly fresh: readonly Clip[];
  readonly edits: readonly EditPair[];
}

export interface Updated {
  readonly state: JournalState;
  readonly updated: boolean;
}

export interface Appended {
  readonly state: JournalState;
  readonly appended: boolean;
}

export interface Committed {
  readonly state: JournalState;
  readonly filedNew: boolean;
}

/** The clip's slug and text only (what filed records and matching compare). */
type SlugAndText = Pick<Clip, "slug" | "text">;

// ---- records --------------------------------------------------------------------------

/** The day, a line break, the slug, a line break, the clip text: a record as the sidecar writes it. */
export function makeFiledKey(day: string, slug: string, text: string): string {
  return filedKeyOf({ day, slug, text });
}

/** The records of that day as slug-and-text clips (all positions 0), in list order. */
export function filedClipsOfDay(filed: FiledList, day: string): Clip[] {
  return filed.recordsOf(day).map((record) =>
    Object.freeze({ slug: record.slug, text: record.text, tokenStart: 0, tokenEnd: 0, contentStart: 0, contentEnd: 0 }),
  );
}

/** A count per slug and text: how many records, clips or claims there are of each within one day. */
class ClipCounts {
  // By slug, then by text: no key is made up per lookup, and a record's text hashes once.
  readonly #counts = new Map<string, Map<string, number>>();

  get(clip: SlugAndText): number {
    return this.#counts.get(clip.slug)?.get(clip.text) ?? 0;
  }

  add(clip: SlugAndText, n = 1): void {
    let texts = this.#counts.get(clip.slug);
    if (texts === undefined) {
      texts = new Map();
      this.#counts.set(clip.slug, texts);
    }
    texts.set(clip.text, (texts.get(clip.text) ?? 0) + n);
  }

  copy(): ClipCounts {
    const copy = new ClipCounts();
    for (const [slug, texts] of this.#counts) copy.#counts.set(slug, new Map(texts));
    return copy;
  }
}

/** How often each record of the day occurs in the list. */
function dayRecordCounts(filed: FiledList, day: string): ClipCounts {
  const counts = new ClipCounts();
  for (const record of filed.recordsOf(day)) counts.add(record);
  return counts;
}

/** The state with its filed list changed (the same state when nothing changes). */
function withFiled(state: JournalState, replacements: ReadonlyMap<number, FiledRecord>, appended: readonly FiledRecord[]): JournalState {
  const filed = state.filed.changed(replacements, appended);
  if (filed === state.filed) return state;
  return makeJournalState(state.journals, state.keywords, state.notebooks, filed);
}

/**
 * Replaces the day's records of `from` by records of `to`: the occurrences after the first
 * `skip` ones, all of them or (`limit` 1) only the first such occurrence.
 */
function replaceRecords(state: JournalState, day: string, from: SlugAndText, to: SlugAndText, skip = 0, limit = Infinity): JournalState {
  if (sameClip(from, to)) return state;
  const replacements = new Map<number, FiledRecord>();
  let seen = 0;
  for (const record of state.filed.recordsOf(day)) {
    if (!sameClip(record, from) || seen++ < skip) continue;
    replacements.set(record.position, { day, slug: to.slug, text: to.text });
    if (replacements.size >= limit) break;
  }
  return withFiled(state, replacements, []);
}

/** How many complete clips of the text there are of each slug and text: each claims one equal record of the day. */
function claimsOf(text: string, keywords: Iterable<string>): ClipCounts {
  const claims = new ClipCounts();
  for (const clip of completeClips(text, keywords)) claims.add(clip);
  return claims;
}

/**
 * The day's records that the text's open clip may own: every record except one equal
 * record for each complete clip of the text (the earliest ones, which were filed first).
 * Without this an open clip that grows from the text of an identical complete clip would
 * take over that clip's entry and record.
 */
function unclaimedRecords(filed: FiledList, day: string, claims: ClipCounts): Clip[] {
  const left = claims.copy();
  return filedClipsOfDay(filed, day).filter((record) => {
    if (left.get(record) === 0) return true;
    left.add(record, -1);
    return false;
  });
}

/** The texts of the day's records of the clip's notebook, one record equal to the clip left out. */
function otherRecordTexts(state: JournalState, day: string, clip: SlugAndText): string[] {
  let skipped = false;
  const texts: string[] = [];
  for (const record of state.filed.recordsOf(day)) {
    if (record.slug !== clip.slug) continue;
    if (!skipped && record.text === clip.text) skipped = true;
    else texts.push(record.text);
  }
  return texts;
}

function notebookOf(state: JournalState, slug: string): string {
  return state.notebooks.get(slug) ?? "";
}

/** A extends B when A equals B or begins with B followed by a line break. */
function extendsText(a: string, b: string): boolean {
  return a === b || (a.length > b.length && a.charCodeAt(b.length) === 0x0a && a.startsWith(b));
}

function sameClip(a: SlugAndText, b: SlugAndText): boolean {
  return a.slug === b.slug && a.text === b.text;
}

// ---- matching and locking ----------------------------------------------------------------

/** Positions in the pool, in order, and how many of them have been passed. */
interface Queue {
  readonly at: number[];
  next: number;
}

/**
 * Clips to be taken one by one, each time the earliest one left that is equal (same slug and
 * text) to a given clip, or of a given slug. Indexed, so that a day of thousands of clips is
 * matched in one pass instead of a search of the whole list per clip.
 */
class ClipPool {
  readonly #clips: Array<Clip | null>;
  readonly #bySlug = new Map<string, { readonly all: Queue; readonly byText: Map<string, Queue> }>();

  constructor(clips: readonly Clip[]) {
    this.#clips = clips.slice();
    clips.forEach((clip, i) => {
      let slug = this.#bySlug.get(clip.slug);
      if (slug === undefined) {
        slug = { all: { at: [], next: 0 }, byText: new Map() };
        this.#bySlug.set(clip.slug, slug);
      }
      slug.all.at.push(i);
      let same = slug.byText.get(clip.text);
      if (same === undefined) {
        same = { at: [], next: 0 };
        slug.byText.set(clip.text, same);
      }
      same.at.push(i);
    });
  }

  /** Takes the earliest clip left in `queue`, passing over those another queue took. */
  #take(queue: Queue | undefined): Clip | undefined {
    if (queue === undefined) return undefined;
    while (queue.next < queue.at.length && this.#clips[queue.at[queue.next] as number] === null) queue.next++;
    if (queue.next >= queue.at.length) return undefined;
    const i = queue.at[queue.next++] as number;
    const clip = this.#clips[i] as Clip;
    this.#clips[i] = null;
    return clip;
  }

  /** Takes the earliest clip left that equals `clip`; false when there is none. */
  takeSame(clip: SlugAndText): boolean {
    return this.#take(this.#bySlug.get(clip.slug)?.byText.get(clip.text)) !== undefined;
  }

  /** Takes the earliest clip left of that slug. */
  takeSlug(slug: string): Clip | undefined {
    return this.#take(this.#bySlug.get(slug)?.all);
  }

  /** The clips not taken, in their order. */
  left(): Clip[] {
    return this.#clips.filter((clip): clip is Clip => clip !== null);
  }
}

/** Exact matches first, then edits pairing clips of the same slug in order; the rest is fresh. */
export function matchClips(previous: readonly Clip[], current: readonly Clip[]): MatchResult {
  const pool = new ClipPool(previous);
  const leftOver = current.filter((clip) => !pool.takeSame(clip));
  const fresh: Clip[] = [];
  const edits: EditPair[] = [];
  for (const clip of leftOver) {
    const from = pool.takeSlug(clip.slug);
    if (from === undefined) fresh.push(clip);
    else edits.push(Object.freeze({ from, to: clip }));
  }
  return Object.freeze({ fresh, edits });
}

/** The `tokenStart` of every clip that a filed record locks; each record locks at most one clip, in text order. */
export function lockedClipStarts(day: string, clips: readonly Clip[], filed: FiledList): ReadonlySet<number> {
  const pool = dayRecordCounts(filed, day);
  const starts = new Set<number>();
  for (const clip of clips) {
    if (isBlank(clip.text) || pool.get(clip) === 0) continue;
    pool.add(clip, -1);
    starts.add(clip.tokenStart);
  }
  return starts;
}

/** The locked clips, except the clip in editing (given by its `tokenStart`). */
export function lockedClips(
  day: string,
  clips: readonly Clip[],
  filed: FiledList,
  editingStart?: number | null,
): Clip[] {
  return clipsAtStarts(clips, lockedClipStarts(day, clips, filed), editingStart);
}

/** The clips starting at `starts` (as `lockedClipStarts` gives them), except the clip in editing. */
export function clipsAtStarts(clips: readonly Clip[], starts: ReadonlySet<number>, editingStart?: number | null): Clip[] {
  return clips.filter((clip) => starts.has(clip.tokenStart) && clip.tokenStart !== editingStart);
}

/**
 * The day's records that the text's open clip (same slug) extends: the filed versions of
 * the clip being written. Records claimed by the text's complete clips are not among them.
 */
export function continuedFiledClips(text: string, keywords: Iterable<string>, filed: FiledList, day: string): Clip[] {
  const open = openClips(text, keywords);
  if (open.length === 0) return [];
  return unclaimedRecords(filed, day, claimsOf(text, keywords)).filter((record) =>
    open.some((clip) => clip.slug === record.slug && extendsText(clip.text, record.text)),
  );
}

/** A, followed by the clips of B that are not matched (same slug and text) by a clip of A. */
export function mergePreviousClips(a: readonly Clip[], b: readonly Clip[]): Clip[] {
  if (b.length === 0) return a.slice();
  const pool = new ClipPool(b);
  for (const clip of a) pool.takeSame(clip);
  return [...a, ...pool.left()];
}

// ---- reconciliation steps ------------------------------------------------------------

/**
 * An open clip that has grown by whole lines beyond a filed version of it: rewrite that
 * entry and the version's records (not those claimed by the text's complete clips).
 */
export function extendFiledClips(state: JournalState, day: string, text: string): Updated {
  let s = state;
  let updated = false;
  const open = openClips(text, state.keywords);
  if (open.length === 0) return { state, updated };
  const claims = claimsOf(text, state.keywords);
  for (const clip of open) {
    const records = unclaimedRecords(s.filed, day, claims);
    let record: Clip | undefined;
    for (let i = records.length - 1; i >= 0; i--) {
      const r = records[i] as Clip;
      if (r.slug === clip.slug && r.text !== clip.text && extendsText(clip.text, r.text)) {
        record = r;
        break;
      }
    }
    if (record === undefined) continue;
    s = withNotebookText(s, clip.slug, replaceLastLogEntry(notebookOf(s, clip.slug), day, record.text, clip.text));
    s = replaceRecords(s, day, record, clip, claims.get(record));
    updated = true;
  }
  return { state: s, updated };
}

/**
 * A filed open clip changed in place (same position and slug): rewrite its entry and its
 * record. The record must be its own, not one claimed by a complete clip of the previous
 * text.
 */
export function reviseOpenClips(state: JournalState, day: string, previousText: string, text: string): Updated {
  if (previousText === text) return { state, updated: false };
  let s = state;
  let updated = false;
  const before = openClips(previousText, state.keywords);
  if (before.length === 0) return { state, updated };
  const claims = claimsOf(previousText, state.keywords);
  for (const clip of openClips(text, state.keywords)) {
    const old = before.find((p) => p.tokenStart === clip.tokenStart && p.slug === clip.slug);
    if (old === undefined || old.text === clip.text) continue;
    const claimed = claims.get(old);
    if (dayRecordCounts(s.filed, day).get(old) <= claimed) continue;
    s = withNotebookText(s, clip.slug, replaceLastLogEntry(notebookOf(s, clip.slug), day, old.text, clip.text));
    s = replaceRecords(s, day, old, clip, claimed, 1);
    updated = true;
  }
  return { state: s, updated };
}

/** Each edit pair revises its entry (`reviseLogEntry`) and rewrites every record of the old text. */
export function applyClipEdits(state: JournalState, day: string, edits: readonly EditPair[]): Updated {
  let s = state;
  let updated = false;
  for (const { from, to } of edits) {
    const notebook = notebookOf(s, to.slug);
    // A notebook removed since the clip was filed is made again with the revised entry, as for a new clip.
    const gone = s.notebooks.get(to.slug) === undefined;
    const revised = gone ? appendLogEntry("", day, to.text) : reviseLogEntry(notebook, day, from.text, to.text, otherRecordTexts(s, day, from));
    if (revised !== notebook) {
      s = withNotebookText(s, to.slug, revised);
      updated = true;
    }
    s = replaceRecords(s, day, from, to);
  }
  return { state: s, updated };
}

/** Files each fresh clip that lacks a record; with `recordAll`, also records (without entries) every current clip. */
export function fileFreshClips(
  state: JournalState,
  day: string,
  current: readonly Clip[],
  fresh: readonly Clip[],
  recordAll: boolean,
): Appended {
  const counts = dayRecordCounts(state.filed, day);
  const needs = new ClipCounts();
  for (const clip of current) needs.add(clip);
  const added: FiledRecord[] = [];
  const add = (clip: Clip): void => {
    added.push({ day, slug: clip.slug, text: clip.text });
    counts.add(clip);
  };
  let s = state;
  let appended = false;
  for (const clip of fresh) {
    if (counts.get(clip) >= needs.get(clip)) continue;
    add(clip);
    s = withNotebookText(s, clip.slug, appendLogEntry(notebookOf(s, clip.slug), day, clip.text));
    appended = true;
  }
  if (recordAll) {
    for (const clip of current) {
      while (counts.get(clip) < needs.get(clip)) {
        added.push({ day, slug: clip.slug, text: clip.text, awaitsEntry: true });
        counts.add(clip);
      }
    }
  }
  return { state: withFiled(s, new Map(), added), appended };
}

/**
 * Appends the entries that were never written to notebooks that are not blank: a clip that lacks a
 * record, or one recorded without its entry. An entry written when its clip was filed and missing
 * now was reworded or removed in the notebook (here or by another program), and stays as it was left.
 */
export function refileMissingEntries(state: JournalState, day: string, clips: readonly Clip[]): Appended {
  const counts = dayRecordCounts(state.filed, day);
  const awaiting = state.filed.recordsOf(day).filter((record) => record.awaitsEntry === true);
  const added: FiledRecord[] = [];
  const written = new Map<number, FiledRecord>();
  let s = state;
  let appended = false;
  for (const clip of clips) {
    const notebook = notebookOf(s, clip.slug);
    if (isBlank(notebook) || hasLogEntry(notebook, day, clip.text)) continue;
    const waiting = awaiting.find((record) => !written.has(record.position) && sameClip(record, clip));
    if (waiting === undefined && counts.get(clip) > 0) continue;
    s = withNotebookText(s, clip.slug, appendLogEntry(notebook, day, clip.text));
    if (waiting !== undefined) {
      written.set(waiting.position, { day, slug: clip.slug, text: clip.text });
    } else {
      added.push({ day, slug: clip.slug, text: clip.text });
      counts.add(clip);
    }
    appended = true;
  }
  return { state: appended ? withFiled(s, written, added) : state, appended };
}

// ---- the three reconciliations ----------------------------------------------------------

/** A change of a day's text: store it, revise filed open clips, apply edits of filed clips, file completed clips. */
export function applyDayEdit(state: JournalState, day: string, previousText: string, text: string): JournalState {
  const s1 = withDayText(state, day, text);
  const s2 = reviseOpenClips(s1, day, previousText, text).state;
  const s3 = extendFiledClips(s2, day, text).state;
  const current = completeClips(text, s3.keywords);
  const previous = mergePreviousClips(
    completeClips(previousText, state.keywords),
    continuedFiledClips(previousText, state.keywords, s3.filed, day),
  );
  const { fresh, edits } = matchClips(previous, current);
  const s4 = applyClipEdits(s3, day, edits).state;
  return fileFreshClips(s4, day, current, fresh, true).state;
}

/** Leaving a day: file its open clip and re-append entries missing from notebooks that are not blank. */
export function commitDay(state: JournalState, day: string, text: string): Committed {
  const { state: s1, updated: u1 } = extendFiledClips(state, day, text);
  const current = findClips(text, s1.keywords).filter((clip) => !isBlank(clip.text));
  const previous = mergePreviousClips(
    completeClips(text, s1.keywords),
    continuedFiledClips(text, s1.keywords, s1.filed, day),
  );
  const { fresh, edits } = matchClips(previous, current);
  const { state: s2, updated: u2 } = applyClipEdits(s1, day, edits);
  const { state: s3, appended: a1 } = fileFreshClips(s2, day, current, fresh, false);
  const { state: s4, appended: a2 } = refileMissingEntries(s3, day, current);
  return { state: s4, filedNew: a1 || u1 || u2 || a2 };
}

/** `commitDay` for every day with text, in ascending order of the day keys. */
export function fileAllDays(state: JournalState): Committed {
  let s = state;
  let filedNew = false;
  for (const day of state.journals.keyList().sort()) {
    const text = s.journals.get(day) ?? "";
    if (text === "") continue;
    const result = commitDay(s, day, text);
    s = result.state;
    filedNew = filedNew || result.filedNew;
  }
  return { state: s, filedNew };
}
