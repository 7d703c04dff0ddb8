/**
 * The journal's word counts, kept level with the journal a change at a time: bringing a tally up
 * to a newer journal recounts only the days whose text changed (found through the maps' shared
 * structure), so a keystroke costs one day's count, not the journal's.
 */
import { compareStrings, emptyTree, treeDelete, treeGet, treeSet, type Tree } from "./btree";
import { isValidDayKey } from "./dates";
import { TextMap } from "./textMap";
import { countWords } from "./wordCount";

interface DayWords {
  readonly text: string;
  readonly words: number;
}

export interface WordTally {
  /** The journal every day of which is counted here; an unfinished tally keeps the one before. */
  readonly journals: TextMap;
  /** The registered keywords the counts leave out, joined by spaces. */
  readonly keywords: string;
  readonly days: Tree<string, DayWords>;
  /** The words of every day counted. */
  readonly total: number;
}

export const EMPTY_TALLY: WordTally = Object.freeze({ journals: TextMap.EMPTY, keywords: "", days: emptyTree<string, DayWords>(), total: 0 });

export interface TallyOptions {
  /** Asked before each day is counted; false leaves the rest for a later call. */
  more?: () => boolean;
  /** A day's count, for a caller that remembers lines; `countWords` by default. */
  count?: (text: string, keywords: ReadonlySet<string>) => number;
}

/** The tally brought level with `journals`, newest days first; the same tally when nothing changed. */
export function tallyJournal(tally: WordTally, journals: TextMap, keywords: readonly string[], options: TallyOptions = {}): WordTally {
  const joined = keywords.join(" ");
  // Registering a keyword changes what a token is in every day.
  if (joined !== tally.keywords) tally = { ...EMPTY_TALLY, keywords: joined };
  if (tally.journals === journals) return tally;
  const changed: Array<[string, string | undefined]> = [];
  journals.changesSince(tally.journals, (day, text) => {
    if (isValidDayKey(day) && treeGet(tally.days, day, compareStrings)?.text !== text) changed.push([day, text]);
  });
  changed.sort((a, b) => compareStrings(b[0], a[0]));
  const keywordSet = new Set(keywords);
  const count = options.count ?? countWords;
  let { days, total } = tally;
  let finished = true;
  for (const [day, text] of changed) {
    const old = treeGet(days, day, compareStrings);
    if (text === undefined) {
      if (old !== undefined) days = treeDelete(days, day, compareStrings);
    } else {
      if (options.more !== undefined && !options.more()) {
        finished = false;
        break;
      }
      days = treeSet(days, day, { text, words: count(text, keywordSet) }, compareStrings);
    }
    total += (text === undefined ? 0 : (treeGet(days, day, compareStrings) as DayWords).words) - (old?.words ?? 0);
  }
  if (finished && days === tally.days) return { ...tally, journals };
  return { journals: finished ? journals : tally.journals, keywords: joined, days, total };
}

/** True when every day of `journals` is counted. */
export function isTallied(tally: WordTally, journals: TextMap): boolean {
  return tally.journals === journals;
}

/** A day's words; undefined for a day not (yet) counted. */
export function dayWords(tally: WordTally, day: string): number | undefined {
  return treeGet(tally.days, day, compareStrings)?.words;
}

/** The words of each day of a month ("2025-03"), from the 1st; undefined for a day not counted. */
export function monthDayWords(tally: WordTally, month: string): Array<number | undefined> {
  return Array.from({ length: 31 }, (_, i) => dayWords(tally, `${month}-${i < 9 ? "0" : ""}${i + 1}`));
}

/** The words of a month's days ("2025-03"). */
export function monthWords(tally: WordTally, month: string): number {
  return monthDayWords(tally, month).reduce<number>((sum, words) => sum + (words ?? 0), 0);
}
