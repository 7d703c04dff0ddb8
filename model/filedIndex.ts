/**
 * An index over a `filed` list, so that the filing steps find a day's records without
 * scanning the whole list on every keystroke.
 *
 * The `filed` list of a state is a frozen array. For each such array the index maps the
 * first line of every record (its day, for a well-formed record) to the ascending
 * positions of the records that start with it. Indexes live in a WeakMap beside their
 * arrays; they are built once per array on first use (O(n)) and carried over to the
 * arrays that `changeFiled` derives from it by a few O(log n) updates. Unfrozen arrays
 * (handed in by other callers) are never indexed: they could change behind the cache.
 */
import { compareStrings, treeFromSorted, treeGet, treeSet, type Tree } from "./btree";

type SegmentIndex = Tree<string, readonly number[]>;

const indexes = new WeakMap<ReadonlyArray<string>, SegmentIndex>();

/** The record's first line: everything before its first line break (the whole record when there is none). */
function firstSegment(record: string): string {
  const i = record.indexOf("\n");
  return i < 0 ? record : record.slice(0, i);
}

function buildIndex(filed: ReadonlyArray<string>): SegmentIndex {
  const groups = new Map<string, number[]>();
  // Plain loops: on frozen arrays V8's forEach, filter and slice take a slow path.
  for (let position = 0; position < filed.length; position++) {
    const segment = firstSegment(filed[position] as string);
    const list = groups.get(segment);
    if (list === undefined) groups.set(segment, [position]);
    else list.push(position);
  }
  const keys = [...groups.keys()].sort(compareStrings);
  return treeFromSorted(
    keys,
    keys.map((k) => groups.get(k) as number[]),
  );
}

function indexOf(filed: ReadonlyArray<string>): SegmentIndex | null {
  const known = indexes.get(filed);
  if (known !== undefined) return known;
  if (!Object.isFrozen(filed)) return null;
  const built = buildIndex(filed);
  indexes.set(filed, built);
  return built;
}

/** Builds the index of a frozen list now (at load) rather than at the first keystroke. */
export function prepareFiledIndex(filed: ReadonlyArray<string>): void {
  if (filed.length > 0) indexOf(filed);
}

/** Positions, ascending, of the records that begin with `day` followed by a line break. */
export function dayRecordPositions(filed: ReadonlyArray<string>, day: string): number[] {
  const prefix = day + "\n";
  const index = indexOf(filed);
  const out: number[] = [];
  if (index === null) {
    filed.forEach((record, position) => {
      if (typeof record === "string" && record.startsWith(prefix)) out.push(position);
    });
    return out;
  }
  for (const position of treeGet(index, firstSegment(day), compareStrings) ?? []) {
    if ((filed[position] as string).startsWith(prefix)) out.push(position);
  }
  return out;
}

function insertSorted(list: readonly number[], position: number): readonly number[] {
  const out = list.slice();
  let i = out.length;
  while (i > 0 && (out[i - 1] as number) > position) i--;
  out.splice(i, 0, position);
  return out;
}

/**
 * A new frozen `filed` list: `filed` with the records at the given positions replaced and
 * `appended` added at the end. The same list when nothing changes. The index of the old
 * list, if it has one, is carried over to the new one.
 */
export function changeFiled(
  filed: ReadonlyArray<string>,
  replacements: ReadonlyMap<number, string>,
  appended: readonly string[],
): ReadonlyArray<string> {
  let changed = appended.length > 0;
  for (const [position, record] of replacements) if (filed[position] !== record) changed = true;
  if (!changed) return filed;
  const next = [...filed, ...appended]; // spread: slice() of a frozen array is slow in V8
  for (const [position, record] of replacements) next[position] = record;
  Object.freeze(next);
  const oldIndex = indexes.get(filed);
  if (oldIndex !== undefined) {
    let index = oldIndex;
    const move = (segment: string, update: (list: readonly number[]) => readonly number[]): void => {
      index = treeSet(index, segment, update(treeGet(index, segment, compareStrings) ?? []), compareStrings);
    };
    for (const [position, record] of replacements) {
      const before = firstSegment(filed[position] as string);
      const after = firstSegment(record);
      if (before === after) continue;
      move(before, (list) => list.filter((p) => p !== position));
      move(after, (list) => insertSorted(list, position));
    }
    appended.forEach((record, i) => move(firstSegment(record), (list) => [...list, filed.length + i]));
    indexes.set(next, index);
  }
  return next;
}
