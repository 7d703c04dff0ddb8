/**
 * Generators (and a deep freeze) shared by the model's property tests.
 */
import fc from "fast-check";

/** Pieces that make clip grammar likely: tokens, indentation, line ends of every kind, odd characters. */
const PIECES = [
  "/idea", "/plan", "/Idea", "/other", "/idea-two", "/x", "/", "-", "--", " ", "  ", "\t", "\n", "\n\n", "\r", "\r\n",
  "foo", "bar", "X", "é", "\u0000", "\ud800", "\udc00", "\ud83d\ude00", "\u00a0", "\u3000", "_", ".", "9", "a".repeat(49),
  "2025-03-04", " \u2014 ",
];

/** Text built from grammar-relevant pieces, plus arbitrary strings of any code units, plus long lines. */
export const journalText: fc.Arbitrary<string> = fc.oneof(
  { weight: 6, arbitrary: fc.array(fc.constantFrom(...PIECES), { maxLength: 40 }).map((parts) => parts.join("")) },
  { weight: 2, arbitrary: fc.string({ unit: "binary", maxLength: 60 }) },
  { weight: 1, arbitrary: fc.string({ unit: fc.constantFrom("/", "i", "d", "e", "a", " ", "\t", "\n", "\r", "\u0000", "\ud800"), maxLength: 80 }) },
  {
    weight: 1,
    arbitrary: fc
      .tuple(fc.constantFrom("/idea ", "  ", ""), fc.integer({ min: 100, max: 5000 }), fc.constantFrom("", "\n", "\n\n", "\n  more"))
      .map(([head, n, tail]) => head + "w".repeat(n) + tail),
  },
);

/** Keyword lists, valid or not. */
export const keywordList: fc.Arbitrary<string[]> = fc.array(
  fc.oneof(fc.constantFrom("idea", "plan", "Idea", "/plan", "x", "idea-two", "bad slug", "a".repeat(49)), fc.string({ maxLength: 6 })),
  { maxLength: 4 },
);

/** Freezes a value and everything reachable from it (objects and arrays). */
export function deepFreeze<T>(value: T): T {
  if (typeof value === "object" && value !== null && !Object.isFrozen(value)) {
    Object.freeze(value);
    for (const key of Reflect.ownKeys(value)) deepFreeze((value as Record<PropertyKey, unknown>)[key]);
  }
  return value;
}
