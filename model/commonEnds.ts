/**
 * How far two texts agree from either end. Most texts compared here are one keystroke apart and
 * a megabyte long: whole chunks are compared by the engine's own string equality, which is many
 * times faster than a loop over code units, and only the chunk that differs is walked.
 */

const CHUNK = 4096;

/** The length of the longest common prefix of `a` and `b`. */
export function commonPrefixLength(a: string, b: string): number {
  const limit = Math.min(a.length, b.length);
  let i = 0;
  while (i + CHUNK <= limit && a.slice(i, i + CHUNK) === b.slice(i, i + CHUNK)) i += CHUNK;
  while (i < limit && a.charCodeAt(i) === b.charCodeAt(i)) i++;
  return i;
}

/** The length of the longest common suffix of `a` and `b`, at most `limit` code units. */
export function commonSuffixLength(a: string, b: string, limit = Math.min(a.length, b.length)): number {
  const most = Math.min(limit, a.length, b.length);
  let i = 0;
  while (i + CHUNK <= most && a.slice(a.length - i - CHUNK, a.length - i) === b.slice(b.length - i - CHUNK, b.length - i)) i += CHUNK;
  while (i < most && a.charCodeAt(a.length - 1 - i) === b.charCodeAt(b.length - 1 - i)) i++;
  return i;
}
