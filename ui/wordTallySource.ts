// The journal's word counts as a tiny external store. Counting waits until the frame a change drew
// is on screen, so a keystroke's frame never pays for it; counting a whole journal from nothing
// runs in slices between frames, newest days first.
import { useMemo, useSyncExternalStore } from "react";
import { countLineWords, countWords, dayWords, EMPTY_TALLY, isTallied, monthDayWords, monthWords, tallyJournal, TextMap, type WordTally } from "../model/index";
import { afterPaint } from "./afterPaint";

export interface TallySnapshot {
  readonly tally: WordTally;
  /** False while some days are still to be counted. */
  readonly complete: boolean;
}

/** About half a frame: typing during a first count still gets the other half. */
const SLICE_MS = 8;
/** Lines remembered with their counts: an edit in a long day segments only its own line. */
const REMEMBERED_LINES = 20_000;

export class WordTallySource {
  #snapshot: TallySnapshot = { tally: EMPTY_TALLY, complete: true };
  #journals = TextMap.EMPTY;
  #keywords: readonly string[] = [];
  #listeners = new Set<() => void>();
  #cancel: (() => void) | null = null;
  #lines = new Map<string, number>();
  #linesFor = "";

  subscribe = (listener: () => void): (() => void) => {
    this.#listeners.add(listener);
    return () => this.#listeners.delete(listener);
  };

  getSnapshot = (): TallySnapshot => this.#snapshot;

  /** Takes the journal as the store published it; the counts follow after the next frame. */
  update(journals: TextMap, keywords: readonly string[]): void {
    this.#journals = journals;
    this.#keywords = keywords;
    if (this.#cancel === null && !(isTallied(this.#snapshot.tally, journals) && this.#snapshot.tally.keywords === keywords.join(" "))) {
      this.#cancel = afterPaint(this.#run);
    }
  }

  /** Stops counting; the listeners unsubscribe themselves. */
  dispose(): void {
    this.#cancel?.();
    this.#cancel = null;
  }

  #run = (): void => {
    this.#cancel = null;
    const deadline = performance.now() + SLICE_MS;
    const tally = tallyJournal(this.#snapshot.tally, this.#journals, this.#keywords, {
      more: () => performance.now() < deadline,
      count: this.#count,
    });
    const complete = isTallied(tally, this.#journals);
    if (tally !== this.#snapshot.tally || complete !== this.#snapshot.complete) {
      this.#snapshot = { tally, complete };
      for (const listener of this.#listeners) listener();
    }
    if (!complete) {
      const timer = setTimeout(this.#run, 0);
      this.#cancel = () => clearTimeout(timer);
    }
  };

  #count = (text: string, keywords: ReadonlySet<string>): number => {
    const key = [...keywords].join(" ");
    if (key !== this.#linesFor || this.#lines.size > REMEMBERED_LINES) {
      this.#lines.clear();
      this.#linesFor = key;
    }
    return countWords(text, keywords, (line) => {
      let words = this.#lines.get(line);
      if (words === undefined) {
        words = countLineWords(line, keywords);
        this.#lines.set(line, words);
      }
      return words;
    });
  };
}

const never = () => () => {};

/** The counts, re-rendering on each change while `live`; a part out of sight can stop listening. */
export function useWordTally(source: WordTallySource, live = true): TallySnapshot {
  return useSyncExternalStore(live ? source.subscribe : never, source.getSnapshot);
}

/** What the rail's calendar shows of the counts: a month's days, today's and the month's words, the total. */
export interface MonthCounts {
  /** From the 1st; null for a day not counted. */
  readonly days: ReadonlyArray<number | null>;
  readonly today: number;
  /** This month's words (the month of today). */
  readonly thisMonth: number;
  /** Null until every day is counted. */
  readonly total: number | null;
}

/**
 * The calendar's counts, as a value that keeps its identity while they stay the same: most keys
 * typed change no count, and then nothing renders. Compared as JSON text, parsed back on change.
 */
export function useMonthCounts(source: WordTallySource, live: boolean, month: string, today: string): MonthCounts {
  const text = useSyncExternalStore(live ? source.subscribe : never, () => {
    const { tally, complete } = source.getSnapshot();
    const counts: MonthCounts = {
      days: monthDayWords(tally, month).map((words) => words ?? null),
      today: dayWords(tally, today) ?? 0,
      thisMonth: monthWords(tally, today.slice(0, 7)),
      total: complete ? tally.total : null,
    };
    return JSON.stringify(counts);
  });
  return useMemo(() => JSON.parse(text) as MonthCounts, [text]);
}

/** One day's words, rendering only when the number changes; undefined until it is counted. */
export function useDayWords(source: WordTallySource, day: string): number | undefined {
  return useSyncExternalStore(source.subscribe, () => {
    const { tally, complete } = source.getSnapshot();
    return dayWords(tally, day) ?? (complete ? 0 : undefined);
  });
}
