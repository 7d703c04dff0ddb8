/**
 * `FiledList`: the journal's `filed` list, one record per filed clip in filing order (duplicates
 * meaningful), as one immutable value that owns its index.
 *
 * Records are held as their parts (day, slug, text); the `FiledKey` text that joins them is the
 * sidecar's form alone (`keys`, `toJSON`). An element of the sidecar's list that is not a record
 * (fewer than two line breaks) is kept as it was read, so that it is written back unchanged, and
 * takes part in nothing else.
 *
 * A record is held as its `FiledKey` reads: the day up to the first line break, the slug up to
 * the second. A day key that holds a line break itself (never a valid one) is read the other way
 * round, from its records' texts, when its records are asked for.
 *
 * The index maps each day to the ascending positions of its records, so that the filing steps
 * find a day's records without going through the whole list on every keystroke. It is built
 * once when a list is read and carried over, by a few O(log n) updates, to every list derived
 * from it.
 */
import { compareStrings, emptyTree, treeFromSorted, treeGet, treeSet, type Tree } from "./btree";

/** One filed clip. */
export interface FiledRecord {
  readonly day: string;
  readonly slug: string;
  readonly text: string;
  /**
   * Recorded without its notebook entry (a clip typed before its keyword was registered): leaving
   * its day writes the entry. Every other record's entry was written when it was filed, so one
   * missing from its notebook was reworded or removed there and stays so. Held in memory only: a
   * record read from a sidecar counts as written.
   */
  readonly awaitsEntry?: true;
}

/** One record of a day, where it stands in the list. */
export interface DayRecord {
  readonly position: number;
  readonly slug: string;
  readonly text: string;
  readonly awaitsEntry?: true;
}

type DayIndex = Tree<string, readonly number[]>;

/** The record of a `FiledKey` text, or null when it is not one. */
function recordOf(key: string): FiledRecord | null {
  const dayEnd = key.indexOf("\n");
  const slugEnd = dayEnd < 0 ? -1 : key.indexOf("\n", dayEnd + 1);
  if (slugEnd < 0) return null;
  return Object.freeze({ day: key.slice(0, dayEnd), slug: key.slice(dayEnd + 1, slugEnd), text: key.slice(slugEnd + 1) });
}

/** The day, a line break, the slug, a line break, the clip text. */
export function filedKeyOf(record: FiledRecord): string {
  return `${record.day}\n${record.slug}\n${record.text}`;
}

/** The record as its `FiledKey` reads back. */
function canonical(record: FiledRecord): FiledRecord {
  const read = !record.day.includes("\n") && !record.slug.includes("\n") ? { day: record.day, slug: record.slug, text: record.text } : (recordOf(filedKeyOf(record)) as FiledRecord);
  return Object.freeze(record.awaitsEntry === true ? { ...read, awaitsEntry: true as const } : read);
}

function insertSorted(list: readonly number[], position: number): readonly number[] {
  const out = list.slice();
  let i = out.length;
  while (i > 0 && (out[i - 1] as number) > position) i--;
  out.splice(i, 0, position);
  return out;
}

export class FiledList implements Iterable<FiledRecord> {
  /** in filing order; a string only where the sidecar held something that is not a record */
  readonly #entries: ReadonlyArray<FiledRecord | string>;
  /** day → ascending positions of its records */
  readonly #byDay: DayIndex;
  #keys: readonly string[] | null = null;
  #json: string | null = null;
  readonly length: number;

  private constructor(entries: ReadonlyArray<FiledRecord | string>, byDay: DayIndex) {
    this.#entries = entries;
    this.#byDay = byDay;
    this.length = entries.length;
    Object.freeze(this);
  }

  static readonly EMPTY: FiledList = new FiledList(Object.freeze([]), emptyTree());

  /** The list of the sidecar's `FiledKey` texts, in order. */
  static fromKeys(keys: Iterable<string>): FiledList {
    const entries: Array<FiledRecord | string> = [];
    for (const key of keys) entries.push(recordOf(key) ?? key);
    if (entries.length === 0) return FiledList.EMPTY;
    const groups = new Map<string, number[]>();
    // Plain loops: the list can hold tens of thousands of records.
    for (let position = 0; position < entries.length; position++) {
      const entry = entries[position] as FiledRecord | string;
      if (typeof entry === "string") continue;
      const list = groups.get(entry.day);
      if (list === undefined) groups.set(entry.day, [position]);
      else list.push(position);
    }
    const days = [...groups.keys()].sort();
    return new FiledList(
      Object.freeze(entries),
      treeFromSorted(
        days,
        days.map((day) => groups.get(day) as number[]),
      ),
    );
  }

  /** The list of these records, in order. */
  static of(records: Iterable<FiledRecord>): FiledList {
    return FiledList.EMPTY.changed(new Map(), [...records]);
  }

  /** The day's records, in list order: those whose `FiledKey` begins with the day and a line break, and has a slug after it. */
  recordsOf(day: string): DayRecord[] {
    const cut = day.indexOf("\n");
    const positions = treeGet(this.#byDay, cut < 0 ? day : day.slice(0, cut), compareStrings) ?? [];
    const out: DayRecord[] = [];
    if (cut < 0) {
      for (const position of positions) {
        const record = this.#entries[position] as FiledRecord;
        out.push(record.awaitsEntry === true ? { position, slug: record.slug, text: record.text, awaitsEntry: true } : { position, slug: record.slug, text: record.text });
      }
      return out;
    }
    const prefix = `${day}\n`;
    for (const position of positions) {
      const key = filedKeyOf(this.#entries[position] as FiledRecord);
      const slugEnd = key.indexOf("\n", prefix.length);
      if (key.startsWith(prefix) && slugEnd >= 0) out.push({ position, slug: key.slice(prefix.length, slugEnd), text: key.slice(slugEnd + 1) });
    }
    return out;
  }

  /**
   * This list with the records at the given positions replaced and `appended` added at the end,
   * its index carried over; this same list when nothing changes.
   */
  changed(replacements: ReadonlyMap<number, FiledRecord>, appended: readonly FiledRecord[]): FiledList {
    let changes = appended.length > 0;
    for (const [position, record] of replacements) if (!sameRecord(this.#entries[position], record)) changes = true;
    if (!changes) return this;
    const entries = [...this.#entries, ...appended.map(canonical)];
    let byDay = this.#byDay;
    const move = (day: string, update: (list: readonly number[]) => readonly number[]): void => {
      byDay = treeSet(byDay, day, update(treeGet(byDay, day, compareStrings) ?? []), compareStrings);
    };
    for (const [position, given] of replacements) {
      const before = this.#entries[position];
      const record = canonical(given);
      entries[position] = record;
      const beforeDay = typeof before === "object" ? before.day : null;
      if (beforeDay === record.day) continue;
      if (beforeDay !== null) move(beforeDay, (list) => list.filter((p) => p !== position));
      move(record.day, (list) => insertSorted(list, position));
    }
    for (let i = 0; i < appended.length; i++) {
      const position = this.length + i;
      move((entries[position] as FiledRecord).day, (list) => [...list, position]);
    }
    return new FiledList(Object.freeze(entries), byDay);
  }

  /** The records this list added to `earlier`, when it came from it by appending alone; else none. */
  appendedTo(earlier: FiledList): FiledRecord[] {
    if (this.length <= earlier.length) return [];
    // Derived lists share the records they keep, so one that only appended holds the very same ones first.
    for (let i = 0; i < earlier.length; i++) if (this.#entries[i] !== earlier.#entries[i]) return [];
    return this.#entries.slice(earlier.length).filter((entry): entry is FiledRecord => typeof entry === "object");
  }

  *[Symbol.iterator](): Iterator<FiledRecord> {
    for (const entry of this.#entries) if (typeof entry === "object") yield entry;
  }

  /** The sidecar's form: every element as its `FiledKey` text (or as read), in order. */
  keys(): readonly string[] {
    this.#keys ??= Object.freeze(this.#entries.map((entry) => (typeof entry === "string" ? entry : filedKeyOf(entry))));
    return this.#keys;
  }

  toJSON(): readonly string[] {
    return this.keys();
  }

  /** `JSON.stringify(list, null, 2)`, worked out once: a save compares sidecars without writing the records again. */
  prettyJson(): string {
    this.#json ??= JSON.stringify(this.keys(), null, 2);
    return this.#json;
  }
}

function sameRecord(entry: FiledRecord | string | undefined, record: FiledRecord): boolean {
  return typeof entry === "object" && filedKeyOf(entry) === filedKeyOf(record) && entry.awaitsEntry === record.awaitsEntry;
}
