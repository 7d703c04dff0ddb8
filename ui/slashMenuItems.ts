// The slash menu's pure rules: which keywords it offers, its active item, where it sits and
// the text a pick or Escape leaves behind.
import { displaySlug, isValidSlug, normalizeSlug, type SlashTrigger, type TextEdit } from "../model/index";

/** The keywords matching the query, in the journal's order. */
export function filterKeywords(query: string, keywords: Iterable<string>): string[] {
  const q = normalizeSlug(query);
  return [...keywords].filter((slug) => q === "" || slug.startsWith(q) || displaySlug(slug).includes(q));
}

/** The keyword the query would make: its slug when it is a valid one not yet registered, else null. */
export function newKeyword(query: string, keywords: Iterable<string>): string | null {
  const slug = normalizeSlug(query);
  if (!isValidSlug(slug)) return null;
  for (const known of keywords) if (known === slug) return null;
  return slug;
}

/** Identifies one trigger: a moved slash or a changed query makes a new one. */
export function triggerKey(trigger: SlashTrigger): string {
  return `${trigger.slashIndex}:${trigger.query}`;
}

export interface MenuSelection {
  readonly key: string;
  readonly index: number;
}

/** No item active: Enter and Tab are not the menu's. */
export const NO_ITEM = -1;

/**
 * The active item: the chosen index while the trigger is the one it was chosen for, else the
 * first registered match; with none, no item, so that adding a keyword is never Enter's doing.
 */
export function activeItem(selection: MenuSelection, trigger: SlashTrigger, matches: number): number {
  if (selection.key === triggerKey(trigger)) return selection.index;
  return matches > 0 ? 0 : NO_ITEM;
}

/** The item an arrow makes active, wrapping around; from no item, Down goes to the first and Up to the last. */
export function stepItem(active: number, count: number, step: 1 | -1): number {
  if (active === NO_ITEM) return step === 1 ? 0 : count - 1;
  return (active + step + count) % count;
}

export const MENU_WIDTH_ROOM = 320;
/** Below the line while this much room is left there; else on the side with more. */
export const MENU_HEIGHT_ROOM = 240;
const MENU_GAP = 6;
const MENU_LEFT_MARGIN = 12;
/** What the menu keeps clear of the window's top and bottom edges. */
const MENU_EDGE = 8;

/** Viewport pixels; `top` when the menu hangs below the line, `bottom` (from the window's bottom edge) when it stands above it. */
export interface MenuPosition {
  readonly top?: number;
  readonly bottom?: number;
  readonly left: number;
  readonly maxHeight: number;
}

/**
 * Just below the slash's line, or just above it when there is more room there and too little
 * below; never taller than the room on its side, never over the line itself; pushed left so that
 * its width stays inside the window.
 */
export function menuPlacement(
  slash: { top: number; left: number; height: number },
  innerWidth: number,
  innerHeight: number,
): MenuPosition {
  const left = Math.min(Math.max(MENU_LEFT_MARGIN, slash.left), innerWidth - MENU_WIDTH_ROOM);
  const below = slash.top + slash.height + MENU_GAP;
  const roomBelow = innerHeight - MENU_EDGE - below;
  const roomAbove = slash.top - MENU_GAP - MENU_EDGE;
  if (roomBelow >= MENU_HEIGHT_ROOM || roomBelow >= roomAbove) return { top: below, left, maxHeight: Math.max(0, roomBelow) };
  return { bottom: innerHeight - (slash.top - MENU_GAP), left, maxHeight: roomAbove };
}

export function samePosition(a: MenuPosition, b: MenuPosition): boolean {
  return a.top === b.top && a.bottom === b.bottom && a.left === b.left && a.maxHeight === b.maxHeight;
}

/** The typed "/query" replaced by "/slug " on a line of its own. */
export function pickKeyword(text: string, trigger: SlashTrigger, caret: number, slug: string): TextEdit {
  const { slashIndex } = trigger;
  const atLineStart = slashIndex === 0 || text.charAt(slashIndex - 1) === "\n";
  const inserted = `${atLineStart ? "" : "\n"}/${slug} `;
  return { body: text.slice(0, slashIndex) + inserted + text.slice(caret), caret: slashIndex + inserted.length };
}

/** The typed "/query" removed, the caret where the slash was. */
export function dismissTrigger(text: string, trigger: SlashTrigger, caret: number): TextEdit {
  return { body: text.slice(0, trigger.slashIndex) + text.slice(caret), caret: trigger.slashIndex };
}
