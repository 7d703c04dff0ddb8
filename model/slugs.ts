/**
 * Keyword slugs: syntax, normalisation and display.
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
