/**
 * `TextMap`: the one representation of the two maps of a `JournalState` (`journals`,
 * day key to text, and `notebooks`, slug to text).
 *
 * Why this representation:
 * - Immutable and persistent. An instance never changes after construction (it is frozen
 *   and its storage is private). `with` and `without` return a new map that shares all
 *   untouched structure with the old one, at O(log n) cost, so storing one day's text per
 *   keystroke never copies the journal map. A map an operation did not touch is the very
 *   same object in the new state.
 * - Safe for any key. Keys live in a B+ tree, never as object properties, so a stored key
 *   such as "__proto__" or "constructor" is ordinary data. `toJSON` builds a
 *   null-prototype object (`Object.create(null)`), on which even "__proto__" is an own
 *   data property.
 * - The JSON text is that of a plain object. Entries iterate in insertion order like the
 *   properties of an object (a later `with` of an existing key keeps its place, a removed
 *   and re-added key goes to the end), and `JSON.stringify` goes through `toJSON`, so
 *   `JSON.stringify(state)` gives exactly `{"version":2,"journals":{...},...}`, with the
 *   engine's own property order (integer-like keys first, as for any object).
 *
 * It implements `ReadonlyMap<string, string>` for reading; other modules should prefer the
 * read helpers of journalState.ts (`dayText`, `dayKeys`, ...).
 */
import {
  compareNumbers,
  compareStrings,
  emptyTree,
  treeDelete,
  treeDiff,
  treeForEach,
  treeFromSorted,
  treeGet,
  treeMaxKey,
  treeSet,
  type Tree,
} from "./btree";
import { isBlank } from "./whitespace";

type Entry = readonly [key: string, text: string];

export class TextMap implements ReadonlyMap<string, string> {
  /** key → insertion sequence number */
  readonly #index: Tree<string, number>;
  /** insertion sequence number → [key, text], in insertion order */
  readonly #order: Tree<number, Entry>;
  readonly size: number;
  /**
   * The keys whose text is not blank, once asked for. Typing changes one text of thousands and
   * almost never whether it is blank, so the next map takes the same list over.
   */
  #nonBlank: readonly string[] | null;

  private constructor(index: Tree<string, number>, order: Tree<number, Entry>, nonBlank: readonly string[] | null = null) {
    this.#index = index;
    this.#order = order;
    this.size = index.size;
    this.#nonBlank = nonBlank;
    Object.freeze(this);
  }

  static readonly EMPTY: TextMap = new TextMap(emptyTree(), emptyTree());

  /**
   * A map from entries in order, with the semantics of assigning them one by one to an
   * object: a repeated key keeps its first position and takes its last text.
   */
  static fromEntries(entries: Iterable<readonly [string, string]>): TextMap {
    const seen = new Map<string, string>();
    for (const [key, text] of entries) seen.set(key, text);
    if (seen.size === 0) return TextMap.EMPTY;
    const order: Entry[] = [];
    const seqOf = new Map<string, number>();
    for (const entry of seen) {
      seqOf.set(entry[0], order.length);
      order.push(Object.freeze(entry));
    }
    // The engine's own sort compares code units, as compareStrings does, with no call per comparison.
    const keys = [...seqOf.keys()].sort();
    return new TextMap(
      treeFromSorted(
        keys,
        keys.map((key) => seqOf.get(key) as number),
      ),
      treeFromSorted(
        order.map((_, i) => i),
        order,
      ),
    );
  }

  get(key: string): string | undefined {
    const seq = treeGet(this.#index, key, compareStrings);
    return seq === undefined ? undefined : (treeGet(this.#order, seq, compareNumbers) as Entry)[1];
  }

  has(key: string): boolean {
    return treeGet(this.#index, key, compareStrings) !== undefined;
  }

  /** The map with `key` set to `text`; this same map when it already holds that text. */
  with(key: string, text: string): TextMap {
    const seq = treeGet(this.#index, key, compareStrings);
    if (seq !== undefined) {
      const old = treeGet(this.#order, seq, compareNumbers) as Entry;
      if (old[1] === text) return this;
      const nonBlank = this.#nonBlank !== null && isBlank(old[1]) === isBlank(text) ? this.#nonBlank : null;
      return new TextMap(this.#index, treeSet(this.#order, seq, Object.freeze([key, text] as const), compareNumbers), nonBlank);
    }
    const next = (treeMaxKey(this.#order) ?? -1) + 1;
    return new TextMap(
      treeSet(this.#index, key, next, compareStrings),
      treeSet(this.#order, next, Object.freeze([key, text] as const), compareNumbers),
    );
  }

  /** The map without `key`; this same map when it has no such key. */
  without(key: string): TextMap {
    const seq = treeGet(this.#index, key, compareStrings);
    if (seq === undefined) return this;
    if (this.size === 1) return TextMap.EMPTY;
    return new TextMap(treeDelete(this.#index, key, compareStrings), treeDelete(this.#order, seq, compareNumbers));
  }

  forEach(fn: (text: string, key: string, map: ReadonlyMap<string, string>) => void, thisArg?: unknown): void {
    treeForEach(this.#order, (entry) => fn.call(thisArg, entry[1], entry[0], this));
  }

  /** The keys in insertion order, as an array. */
  keyList(): string[] {
    const out: string[] = [];
    treeForEach(this.#order, (entry) => out.push(entry[0]));
    return out;
  }

  /** The keys whose text is not blank, in insertion order. */
  nonBlankKeys(): readonly string[] {
    if (this.#nonBlank === null) {
      const out: string[] = [];
      treeForEach(this.#order, (entry) => {
        if (!isBlank(entry[1])) out.push(entry[0]);
      });
      this.#nonBlank = Object.freeze(out);
    }
    return this.#nonBlank;
  }

  /**
   * Calls `fn` once for each key whose text differs from `older`'s, with its text here (undefined
   * when this map lacks it). A map made from `older` by a few `with`s costs only their paths.
   */
  changesSince(older: TextMap, fn: (key: string, text: string | undefined) => void): void {
    if (older === this) return;
    const keys = new Set<string>();
    treeDiff(older.#order, this.#order, compareNumbers, (_, before, after) => {
      if (before !== undefined) keys.add(before[0]);
      if (after !== undefined) keys.add(after[0]);
    });
    for (const key of keys) {
      const text = this.get(key);
      if (text !== older.get(key)) fn(key, text);
    }
  }

  /** The entries in insertion order, as an array. */
  entryList(): Array<readonly [string, string]> {
    const out: Array<readonly [string, string]> = [];
    treeForEach(this.#order, (entry) => out.push(entry));
    return out;
  }

  *entries(): MapIterator<[string, string]> {
    for (const [key, text] of this.entryList()) yield [key, text];
  }

  *keys(): MapIterator<string> {
    yield* this.keyList();
  }

  *values(): MapIterator<string> {
    for (const entry of this.entryList()) yield entry[1];
  }

  [Symbol.iterator](): MapIterator<[string, string]> {
    return this.entries();
  }

  get [Symbol.toStringTag](): string {
    return "TextMap";
  }

  /** A null-prototype record of the entries: what `JSON.stringify` writes for the map. */
  toJSON(): Record<string, string> {
    const out = Object.create(null) as Record<string, string>;
    treeForEach(this.#order, (entry) => {
      out[entry[0]] = entry[1];
    });
    return out;
  }
}

/** The empty map. */
export const EMPTY_TEXT_MAP: TextMap = TextMap.EMPTY;
