/**
 * Keyword slugs: syntax, normalisation, display and the keyword set.
 */
import { trim } from "./whitespace";

/** The longest slug: 48 characters. */
export const MAX_SLUG_LENGTH = 48;

const SLUG_PATTERN = /^[A-Za-z][A-Za-z0-9]*(?:-[A-Za-z0-9]+)*$/;

/** True when the string has 1 to 48 characters and fits the slug pattern. */
export function isValidSlug(name: string): boolean {
  return (
    typeof name === "string" && name.length >= 1 && name.length <= MAX_SLUG_LENGTH && SLUG_PATTERN.test(name)
  );
}

/**
 * Surrounding white space removed, lower-cased (Unicode mapping), every leading "/"
 * removed, in that order. Not tested for validity.
 */
export function normalizeSlug(name: string): string {
  const lower = trim(String(name)).toLowerCase();
  let i = 0;
  while (i < lower.length && lower.charCodeAt(i) === 0x2f) i++;
  return i === 0 ? lower : lower.slice(i);
}

/** The slug with every hyphen replaced by a space. */
export function displaySlug(slug: string): string {
  return slug.replaceAll("-", " ");
}

const keywordSetCache = new WeakMap<ReadonlyArray<string>, ReadonlySet<string>>();

function buildKeywordSet(keywords: Iterable<string>): ReadonlySet<string> {
  const set = new Set<string>();
  for (const keyword of keywords) {
    if (typeof keyword !== "string") continue;
    const slug = normalizeSlug(keyword);
    if (isValidSlug(slug)) set.add(slug);
  }
  return set;
}

/**
 * The set of `normalizeSlug` of each element that then passes `isValidSlug`.
 * Memoised for frozen lists (the keyword lists of journal states are frozen).
 */
export function keywordSet(keywords: Iterable<string>): ReadonlySet<string> {
  if (!Array.isArray(keywords) || !Object.isFrozen(keywords)) return buildKeywordSet(keywords);
  const list = keywords as ReadonlyArray<string>;
  let set = keywordSetCache.get(list);
  if (set === undefined) {
    set = buildKeywordSet(list);
    keywordSetCache.set(list, set);
  }
  return set;
}
