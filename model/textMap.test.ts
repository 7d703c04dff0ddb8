import { describe, expect, it } from "vitest";
import fc from "fast-check";
import { compareNumbers, compareStrings, emptyTree, treeCheck, treeDelete, treeForEach, treeFromSorted, treeGet, treeSet, type Tree } from "./btree";
import { TextMap } from "./textMap";

type Op = { kind: "set"; key: string; text: string } | { kind: "delete"; key: string };

const keyArb = fc.oneof(
  fc.constantFrom("__proto__", "constructor", "toString", "hasOwnProperty", "0", "1", "10", "-1", "01", "", "2025-03-04"),
  fc.string({ maxLength: 3 }),
  fc.integer({ min: 0, max: 400 }).map(String),
);
const opArb: fc.Arbitrary<Op> = fc.oneof(
  { weight: 3, arbitrary: fc.record({ kind: fc.constant("set" as const), key: keyArb, text: fc.string({ maxLength: 3 }) }) },
  { weight: 1, arbitrary: fc.record({ kind: fc.constant("delete" as const), key: keyArb }) },
);

describe("persistent B+ tree", () => {
  it("agrees with a sorted native Map through random sets and deletes, and keeps its invariants", () => {
    fc.assert(
      fc.property(fc.array(fc.tuple(fc.boolean(), fc.integer({ min: 0, max: 300 })), { maxLength: 600 }), (ops) => {
        let tree: Tree<number, number> = emptyTree();
        const model = new Map<number, number>();
        for (const [isSet, key] of ops) {
          const before = tree;
          if (isSet) {
            tree = treeSet(tree, key, key * 2, compareNumbers);
            model.set(key, key * 2);
          } else {
            tree = treeDelete(tree, key, compareNumbers);
            model.delete(key);
          }
          expect(treeCheck(before, compareNumbers)).toBeNull();
        }
        expect(treeCheck(tree, compareNumbers)).toBeNull();
        const seen: number[] = [];
        treeForEach(tree, (_, k) => seen.push(k));
        expect(seen).toEqual([...model.keys()].sort((a, b) => a - b));
        for (const [k, v] of model) expect(treeGet(tree, k, compareNumbers)).toBe(v);
        expect(tree.size).toBe(model.size);
      }),
      { numRuns: 200 },
    );
  });

  it("bulk-builds valid trees of any size", () => {
    for (const n of [0, 1, 31, 32, 33, 1000, 5000]) {
      const keys = Array.from({ length: n }, (_, i) => `k${String(i).padStart(5, "0")}`);
      const tree = treeFromSorted(keys, keys);
      expect(treeCheck(tree, compareStrings)).toBeNull();
      expect(tree.size).toBe(n);
    }
  });

  it("shares untouched nodes and returns the same tree for a no-op", () => {
    const keys = Array.from({ length: 1000 }, (_, i) => i);
    const tree = treeFromSorted(keys, keys);
    expect(treeSet(tree, 5, 5, compareNumbers)).toBe(tree);
    expect(treeDelete(tree, 5000, compareNumbers)).toBe(tree);
    const next = treeSet(tree, 5, 6, compareNumbers);
    expect(treeGet(tree, 5, compareNumbers)).toBe(5);
    expect(treeGet(next, 5, compareNumbers)).toBe(6);
  });
});

describe("TextMap", () => {
  it("behaves like a null-prototype object under assignment and delete, JSON included", () => {
    fc.assert(
      fc.property(fc.array(opArb, { maxLength: 80 }), (ops) => {
        let map = TextMap.EMPTY;
        const model = Object.create(null) as Record<string, string>;
        for (const op of ops) {
          const before = map;
          const beforeJson = JSON.stringify(before);
          if (op.kind === "set") {
            map = map.with(op.key, op.text);
            model[op.key] = op.text;
          } else {
            map = map.without(op.key);
            delete model[op.key];
          }
          expect(JSON.stringify(before)).toBe(beforeJson); // the old map is unchanged
        }
        expect(JSON.stringify(map)).toBe(JSON.stringify(model));
        expect(map.size).toBe(Object.keys(model).length);
        for (const key of Object.keys(model)) {
          expect(map.get(key)).toBe(model[key]);
          expect(map.has(key)).toBe(true);
        }
        expect(new Set(map.keyList())).toEqual(new Set(Object.keys(model)));
      }),
      { numRuns: 300 },
    );
  });

  it("lists the keys whose text is not blank, asked for after any series of changes, the texts turning blank and back", () => {
    const textArb = fc.constantFrom("", " ", "\n", "x", " x", "y\n");
    const changeArb = fc.oneof(
      fc.record({ kind: fc.constant("set" as const), key: fc.constantFrom("a", "b", "c", "d"), text: textArb }),
      fc.record({ kind: fc.constant("delete" as const), key: fc.constantFrom("a", "b", "c", "d") }),
    );
    fc.assert(
      fc.property(fc.array(fc.tuple(changeArb, fc.boolean()), { maxLength: 30 }), (changes) => {
        let map = TextMap.EMPTY;
        for (const [change, ask] of changes) {
          map = change.kind === "set" ? map.with(change.key, change.text) : map.without(change.key);
          if (ask) expect(map.nonBlankKeys()).toEqual(map.entryList().filter(([, text]) => text.trim() !== "").map(([key]) => key));
        }
        expect(map.nonBlankKeys()).toEqual(map.entryList().filter(([, text]) => text.trim() !== "").map(([key]) => key));
      }),
      { numRuns: 500 },
    );
  });

  it("carries keys such as __proto__ and constructor as ordinary data", () => {
    const parsed = JSON.parse('{"__proto__":"a","constructor":"b","toString":"c"}') as Record<string, string>;
    const map = TextMap.fromEntries(Object.entries(parsed));
    expect(map.get("__proto__")).toBe("a");
    expect(map.get("constructor")).toBe("b");
    expect(map.has("hasOwnProperty")).toBe(false);
    expect(map.get("valueOf")).toBeUndefined();
    const json = map.toJSON();
    expect(Object.getPrototypeOf(json)).toBeNull();
    expect(Object.keys(json)).toEqual(["__proto__", "constructor", "toString"]);
    expect(JSON.stringify(map)).toBe('{"__proto__":"a","constructor":"b","toString":"c"}');
    expect(JSON.stringify(map.with("__proto__", "z"))).toBe('{"__proto__":"z","constructor":"b","toString":"c"}');
  });

  it("keeps a key's first position, takes its last text, and puts a re-added key at the end", () => {
    const map = TextMap.fromEntries([["b", "1"], ["a", "2"], ["b", "3"]]);
    expect(map.entryList()).toEqual([["b", "3"], ["a", "2"]]);
    expect(map.without("b").with("b", "4").keyList()).toEqual(["a", "b"]);
    expect(map.with("b", "5").keyList()).toEqual(["b", "a"]);
  });

  it("is frozen, returns itself for no-ops, and reads like a ReadonlyMap", () => {
    const map = TextMap.fromEntries([["x", "1"]]);
    expect(Object.isFrozen(map)).toBe(true);
    expect(map.with("x", "1")).toBe(map);
    expect(map.without("y")).toBe(map);
    expect(map.without("x")).toBe(TextMap.EMPTY);
    expect([...map]).toEqual([["x", "1"]]);
    expect([...map.keys()]).toEqual(["x"]);
    expect([...map.values()]).toEqual(["1"]);
    expect(Object.prototype.toString.call(map)).toBe("[object TextMap]");
    const seen: string[] = [];
    map.forEach((text, key) => seen.push(key + text));
    expect(seen).toEqual(["x1"]);
  });
});

describe("TextMap.changesSince", () => {
  it("names exactly the keys whose text differs, for maps made from each other by any edits", () => {
    fc.assert(
      fc.property(
        fc.array(fc.tuple(fc.integer({ min: 0, max: 200 }), fc.option(fc.constantFrom("a", "b", ""), { nil: undefined })), { maxLength: 300 }),
        fc.array(fc.tuple(fc.integer({ min: 0, max: 220 }), fc.option(fc.constantFrom("a", "c"), { nil: undefined })), { maxLength: 40 }),
        (setup, edits) => {
          const apply = (map: TextMap, ops: Array<[number, string | undefined]>) =>
            ops.reduce((m, [k, t]) => (t === undefined ? m.without(String(k)) : m.with(String(k), t)), map);
          const older = apply(TextMap.EMPTY, setup);
          const newer = apply(older, edits);
          const seen = new Map<string, string | undefined>();
          newer.changesSince(older, (key, text) => seen.set(key, text));
          const expected = new Map<string, string | undefined>();
          for (const key of new Set([...older.keys(), ...newer.keys()])) if (older.get(key) !== newer.get(key)) expected.set(key, newer.get(key));
          expect(seen).toEqual(expected);
        },
      ),
    );
  });
});
