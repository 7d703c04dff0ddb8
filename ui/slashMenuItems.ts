// The slash menu's pure rules: which keywords it offers, its active item, where it sits and
// the text a pick or Escape leaves behind.
import { displaySlug, normalizeSlug, type SlashTrigger, type TextEdit } from "../model/index";

/** The keywords matching the query, in the journal's order. */
export function filterKeywords(query: string, keywords: Iterable<string>): string[] {
  const q = normalizeSlug(query);
  return [...keywords].filter((slug) => q === "" || slug.startsWith(q) || displaySlug(slug).includes(q));
}

/** Identifies one trigger: a moved slash or a changed query makes a new one. */
export function triggerKey(trigger: SlashTrigger): string {
  return `${trigger.slashIndex}:${trigger.query}`;
}

export interface MenuSelection {
  readonly key: string;
  readonly index: number;
}

/** The active item: the chosen index while the trigger is the one it was chosen for, else the first. */
export function activeItem(selection: MenuSelection, trigger: SlashTrigger): number {
  return selection.key === triggerKey(trigger) ? selection.index : 0;
}

export const MENU_WIDTH_ROOM = 320;
export const MENU_HEIGHT_ROOM = 240;
const MENU_GAP = 6;
const MENU_LEFT_MARGIN = 12;

export interface MenuPosition {
  readonly top: number;
  readonly left: number;
}

/** Just below the slash's line, pushed up and left so that the menu's room stays inside the window. */
export function menuPlacement(
  slash: { top: number; left: number; height: number },
  innerWidth: number,
  innerHeight: number,
): MenuPosition {
  return {
    top: Math.min(slash.top + slash.height + MENU_GAP, innerHeight - MENU_HEIGHT_ROOM),
    left: Math.min(Math.max(MENU_LEFT_MARGIN, slash.left), innerWidth - MENU_WIDTH_ROOM),
  };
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
