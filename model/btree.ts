/**
 * A small persistent (immutable) B+ tree: the building block of `TextMap` and of the
 * index over the `filed` list. Every update copies only the nodes on one root-to-leaf
 * path (a few arrays of at most `MAX` entries) and shares everything else with the tree
 * it came from, so an update costs O(log n) whatever the size of the map.
 *
 * Internal to the model: no other module sees the nodes.
 */

export type Compare<K> = (a: K, b: K) => number;

/** Leaf: `keys` with their `vals`. Branch: `keys[i]` is the largest key under `kids[i]`. */
interface Node<K, V> {
  readonly keys: readonly K[];
  readonly vals: readonly V[] | null;
  readonly kids: readonly Node<K, V>[] | null;
}

export interface Tree<K, V> {
  readonly root: Node<K, V> | null;
  readonly size: number;
}

const MAX = 32;
const MIN = 8;

const EMPTY: Tree<never, never> = Object.freeze({ root: null, size: 0 });

export function emptyTree<K, V>(): Tree<K, V> {
  return EMPTY;
}

export const compareStrings: Compare<string> = (a, b) => (a < b ? -1 : a > b ? 1 : 0);
export const compareNumbers: Compare<number> = (a, b) => a - b;

function leaf<K, V>(keys: readonly K[], vals: readonly V[]): Node<K, V> {
  return { keys, vals, kids: null };
}

function branch<K, V>(keys: readonly K[], kids: readonly Node<K, V>[]): Node<K, V> {
  return { keys, vals: null, kids };
}

function maxKey<K, V>(node: Node<K, V>): K {
  return node.keys[node.keys.length - 1] as K;
}

/** First index whose key is not smaller than `key` (the length when there is none). */
function lowerBound<K>(keys: readonly K[], key: K, cmp: Compare<K>): number {
  let lo = 0;
  let hi = keys.length;
  while (lo < hi) {
    const mid = (lo + hi) >>> 1;
    if (cmp(keys[mid] as K, key) < 0) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

function replaceAt<T>(items: readonly T[], i: number, item: T): T[] {
  const out = items.slice();
  out[i] = item;
  return out;
}

function insertAt<T>(items: readonly T[], i: number, item: T): T[] {
  const out = items.slice(0, i);
  out.push(item);
  for (let j = i; j < items.length; j++) out.push(items[j] as T);
  return out;
}

function spliceOut<T>(items: readonly T[], i: number, count: number, ...add: T[]): T[] {
  const out = items.slice();
  out.splice(i, count, ...add);
  return out;
}

export function treeGet<K, V>(tree: Tree<K, V>, key: K, cmp: Compare<K>): V | undefined {
  let node = tree.root;
  while (node !== null) {
    const i = lowerBound(node.keys, key, cmp);
    if (i === node.keys.length) return undefined;
    if (node.kids === null) {
      return cmp(node.keys[i] as K, key) === 0 ? (node.vals as readonly V[])[i] : undefined;
    }
    node = node.kids[i] as Node<K, V>;
  }
  return undefined;
}

export function treeHas<K, V>(tree: Tree<K, V>, key: K, cmp: Compare<K>): boolean {
  let node = tree.root;
  while (node !== null) {
    const i = lowerBound(node.keys, key, cmp);
    if (i === node.keys.length) return false;
    if (node.kids === null) return cmp(node.keys[i] as K, key) === 0;
    node = node.kids[i] as Node<K, V>;
  }
  return false;
}

interface Grown<K, V> {
  readonly a: Node<K, V>;
  readonly b: Node<K, V> | null;
  readonly added: boolean;
}

function splitLeaf<K, V>(keys: K[], vals: V[], added: boolean): Grown<K, V> {
  if (keys.length <= MAX) return { a: leaf(keys, vals), b: null, added };
  const h = keys.length >>> 1;
  return { a: leaf(keys.slice(0, h), vals.slice(0, h)), b: leaf(keys.slice(h), vals.slice(h)), added };
}

function splitBranch<K, V>(keys: K[], kids: Node<K, V>[], added: boolean): Grown<K, V> {
  if (keys.length <= MAX) return { a: branch(keys, kids), b: null, added };
  const h = keys.length >>> 1;
  return { a: branch(keys.slice(0, h), kids.slice(0, h)), b: branch(keys.slice(h), kids.slice(h)), added };
}

function setIn<K, V>(node: Node<K, V>, key: K, value: V, cmp: Compare<K>): Grown<K, V> | null {
  const keys = node.keys;
  if (node.kids === null) {
    const vals = node.vals as readonly V[];
    const i = lowerBound(keys, key, cmp);
    if (i < keys.length && cmp(keys[i] as K, key) === 0) {
      if (Object.is(vals[i], value)) return null;
      return { a: leaf(keys, replaceAt(vals, i, value)), b: null, added: false };
    }
    return splitLeaf(insertAt(keys, i, key), insertAt(vals, i, value), true);
  }
  let i = lowerBound(keys, key, cmp);
  if (i === keys.length) i--;
  const grown = setIn(node.kids[i] as Node<K, V>, key, value, cmp);
  if (grown === null) return null;
  if (grown.b === null) {
    const newKeys = cmp(keys[i] as K, maxKey(grown.a)) === 0 ? keys : replaceAt(keys, i, maxKey(grown.a));
    return { a: branch(newKeys, replaceAt(node.kids, i, grown.a)), b: null, added: grown.added };
  }
  return splitBranch(
    spliceOut(keys, i, 1, maxKey(grown.a), maxKey(grown.b)),
    spliceOut(node.kids, i, 1, grown.a, grown.b),
    grown.added,
  );
}

/** The tree with `key` set to `value`; the same tree when it already held that value. */
export function treeSet<K, V>(tree: Tree<K, V>, key: K, value: V, cmp: Compare<K>): Tree<K, V> {
  if (tree.root === null) return { root: leaf([key], [value]), size: 1 };
  const grown = setIn(tree.root, key, value, cmp);
  if (grown === null) return tree;
  const root = grown.b === null ? grown.a : branch([maxKey(grown.a), maxKey(grown.b)], [grown.a, grown.b]);
  return { root, size: tree.size + (grown.added ? 1 : 0) };
}

const UNCHANGED = Symbol("unchanged");

function mergeNodes<K, V>(left: Node<K, V>, right: Node<K, V>): Node<K, V>[] {
  const keys = left.keys.concat(right.keys);
  if (left.kids === null) {
    const vals = (left.vals as readonly V[]).concat(right.vals as readonly V[]);
    const g = splitLeaf(keys, vals, false);
    return g.b === null ? [g.a] : [g.a, g.b];
  }
  const g = splitBranch(keys, left.kids.concat(right.kids as readonly Node<K, V>[]), false);
  return g.b === null ? [g.a] : [g.a, g.b];
}

function deleteIn<K, V>(node: Node<K, V>, key: K, cmp: Compare<K>): Node<K, V> | null | typeof UNCHANGED {
  const keys = node.keys;
  const i = lowerBound(keys, key, cmp);
  if (i === keys.length) return UNCHANGED;
  if (node.kids === null) {
    if (cmp(keys[i] as K, key) !== 0) return UNCHANGED;
    if (keys.length === 1) return null;
    return leaf(spliceOut(keys, i, 1), spliceOut(node.vals as readonly V[], i, 1));
  }
  const kids = node.kids;
  const child = deleteIn(kids[i] as Node<K, V>, key, cmp);
  if (child === UNCHANGED) return UNCHANGED;
  if (child === null) {
    if (kids.length === 1) return null;
    return branch(spliceOut(keys, i, 1), spliceOut(kids, i, 1));
  }
  if (child.keys.length < MIN && kids.length > 1) {
    const lo = i > 0 ? i - 1 : i;
    const pair = lo === i ? [child, kids[i + 1] as Node<K, V>] : [kids[i - 1] as Node<K, V>, child];
    const merged = mergeNodes(pair[0] as Node<K, V>, pair[1] as Node<K, V>);
    return branch(spliceOut(keys, lo, 2, ...merged.map((n) => maxKey(n))), spliceOut(kids, lo, 2, ...merged));
  }
  return branch(replaceAt(keys, i, maxKey(child)), replaceAt(kids, i, child));
}

/** The tree without `key`; the same tree when it did not hold the key. */
export function treeDelete<K, V>(tree: Tree<K, V>, key: K, cmp: Compare<K>): Tree<K, V> {
  if (tree.root === null) return tree;
  const result = deleteIn(tree.root, key, cmp);
  if (result === UNCHANGED) return tree;
  let root = result;
  while (root !== null && root.kids !== null && root.kids.length === 1) root = root.kids[0] as Node<K, V>;
  return root === null ? EMPTY : { root, size: tree.size - 1 };
}

function chunk<T>(items: readonly T[]): T[][] {
  const count = Math.ceil(items.length / MAX);
  const out: T[][] = [];
  for (let c = 0; c < count; c++) {
    out.push(items.slice(Math.floor((c * items.length) / count), Math.floor(((c + 1) * items.length) / count)));
  }
  return out;
}

/** Builds a tree from keys in strictly ascending order and their values, in O(n). */
export function treeFromSorted<K, V>(keys: readonly K[], vals: readonly V[]): Tree<K, V> {
  if (keys.length === 0) return EMPTY;
  const valChunks = chunk(vals);
  let level: Node<K, V>[] = chunk(keys).map((ks, c) => leaf(ks, valChunks[c] as V[]));
  while (level.length > 1) {
    level = chunk(level).map((kids) => branch(kids.map((n) => maxKey(n)), kids));
  }
  return { root: level[0] as Node<K, V>, size: keys.length };
}

function walk<K, V>(node: Node<K, V>, fn: (value: V, key: K) => void): void {
  if (node.kids === null) {
    const vals = node.vals as readonly V[];
    for (let i = 0; i < node.keys.length; i++) fn(vals[i] as V, node.keys[i] as K);
    return;
  }
  for (const kid of node.kids) walk(kid, fn);
}

/** Calls `fn` for every entry in ascending key order. */
export function treeForEach<K, V>(tree: Tree<K, V>, fn: (value: V, key: K) => void): void {
  if (tree.root !== null) walk(tree.root, fn);
}

/** The largest key, or undefined for an empty tree. */
export function treeMaxKey<K, V>(tree: Tree<K, V>): K | undefined {
  return tree.root === null ? undefined : maxKey(tree.root);
}

/** Checks the structural invariants (for tests): sorted keys, bounds, equal leaf depth. */
export function treeCheck<K, V>(tree: Tree<K, V>, cmp: Compare<K>): string | null {
  if (tree.root === null) return tree.size === 0 ? null : "size of empty tree";
  let count = 0;
  let leafDepth = -1;
  let last: K | undefined;
  let first = true;
  const visit = (node: Node<K, V>, depth: number, isRoot: boolean): string | null => {
    if (node.keys.length === 0 || node.keys.length > MAX) return "node size";
    if (!isRoot && node.keys.length < 1) return "empty node";
    if (node.kids === null) {
      if (leafDepth === -1) leafDepth = depth;
      else if (leafDepth !== depth) return "leaf depth";
      for (const k of node.keys) {
        if (!first && cmp(last as K, k) >= 0) return "order";
        first = false;
        last = k;
        count++;
      }
      return null;
    }
    if (node.kids.length !== node.keys.length) return "branch arity";
    for (let i = 0; i < node.kids.length; i++) {
      const kid = node.kids[i] as Node<K, V>;
      if (cmp(maxKey(kid), node.keys[i] as K) !== 0) return "branch key";
      const bad = visit(kid, depth + 1, false);
      if (bad !== null) return bad;
    }
    return null;
  };
  const bad = visit(tree.root, 0, true);
  if (bad !== null) return bad;
  return count === tree.size ? null : "size";
}

/**
 * Calls `fn` for every key whose value differs between `a` and `b` (by identity; undefined where
 * a tree lacks the key). Subtrees the two share are skipped, so after a few updates the cost is
 * that of the paths they copied, not of the whole tree.
 */
export function treeDiff<K, V>(a: Tree<K, V>, b: Tree<K, V>, cmp: Compare<K>, fn: (key: K, before: V | undefined, after: V | undefined) => void): void {
  diffNodes(a.root, b.root, cmp, fn);
}

function diffNodes<K, V>(a: Node<K, V> | null, b: Node<K, V> | null, cmp: Compare<K>, fn: (key: K, before: V | undefined, after: V | undefined) => void): void {
  if (a === b) return;
  // Branches whose kids cover the same ranges (all bounds but the open last one alike) pair up.
  if (a !== null && b !== null && a.kids !== null && b.kids !== null && a.kids.length === b.kids.length) {
    let aligned = true;
    for (let i = 0; i < a.keys.length - 1 && aligned; i++) aligned = cmp(a.keys[i] as K, b.keys[i] as K) === 0;
    if (aligned) {
      for (let i = 0; i < a.kids.length; i++) diffNodes(a.kids[i] as Node<K, V>, b.kids[i] as Node<K, V>, cmp, fn);
      return;
    }
  }
  const before = entriesOf(a);
  const after = entriesOf(b);
  let i = 0;
  let j = 0;
  while (i < before.length || j < after.length) {
    const x = before[i];
    const y = after[j];
    const order = x === undefined ? 1 : y === undefined ? -1 : cmp(x[0], y[0]);
    if (order < 0) {
      fn((x as [K, V])[0], (x as [K, V])[1], undefined);
      i++;
    } else if (order > 0) {
      fn((y as [K, V])[0], undefined, (y as [K, V])[1]);
      j++;
    } else {
      if ((x as [K, V])[1] !== (y as [K, V])[1]) fn((x as [K, V])[0], (x as [K, V])[1], (y as [K, V])[1]);
      i++;
      j++;
    }
  }
}

function entriesOf<K, V>(node: Node<K, V> | null): Array<[K, V]> {
  const out: Array<[K, V]> = [];
  if (node !== null) walk(node, (value, key) => out.push([key, value]));
  return out;
}
