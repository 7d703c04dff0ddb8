/**
 * `KeywordList`: the journal's registered slugs in the order added, as one immutable value that
 * owns what is derived from it. Every search for clips needs the keyword set, and the filing
 * steps look for the clips of the same two texts several times per keystroke: the list keeps
 * its set and the clips it last found in a few texts, so neither is worked out again.
 *
 * It is a frozen array, because every reader takes it as the list it is (the rail, the slash
 * menu, the export, `JSON.stringify` of a state); what it derives is its own and can never go
 * stale, since the list cannot change.
 */
import type { Clip } from "./clips";
import { isValidSlug, normalizeSlug } from "./slugs";

/** A text and the clips found in it. */
export interface FoundClips {
  readonly text: string;
  readonly clips: readonly Clip[];
}

/** How many texts' clips a list remembers: the filing steps look at two texts, the editor at one. */
const REMEMBERED_TEXTS = 8;

export class KeywordList extends Array<string> {
  // Copies made by map, filter and the like are plain arrays, not keyword lists.
  static override get [Symbol.species](): ArrayConstructor {
    return Array;
  }

  static readonly EMPTY: KeywordList = new KeywordList([], new Set());

  readonly #set: ReadonlySet<string>;
  readonly #recent: FoundClips[] = [];
  #next = 0;

  private constructor(slugs: readonly string[], set: ReadonlySet<string>) {
    super();
    for (const slug of slugs) this.push(slug);
    this.#set = set;
    Object.freeze(this);
  }

  /** The list of these slugs, taken as they are (the journal record's rules are for data from outside). */
  static fromSlugs(slugs: Iterable<string>): KeywordList {
    if (slugs instanceof KeywordList) return slugs;
    const list = [...slugs];
    return list.length === 0 ? KeywordList.EMPTY : new KeywordList(list, keywordSetOf(list));
  }

  /** The set of `normalizeSlug` of each element that then passes `isValidSlug`. */
  get set(): ReadonlySet<string> {
    return this.#set;
  }

  /**
   * The clips of a text under these keywords: found by `find` once, then remembered for a while.
   * `find` is handed the text found last, which is most often the same text one keystroke ago.
   */
  clipsOf(text: string, find: (keywords: ReadonlySet<string>, earlier: FoundClips | null) => readonly Clip[]): readonly Clip[] {
    for (const entry of this.#recent) if (entry.text === text) return entry.clips;
    const last = this.#recent[(this.#next + REMEMBERED_TEXTS - 1) % REMEMBERED_TEXTS] ?? null;
    const clips = find(this.#set, last);
    this.#recent[this.#next] = { text, clips };
    this.#next = (this.#next + 1) % REMEMBERED_TEXTS;
    return clips;
  }

  /** The slugs as a plain array, as they are written into the sidecar. */
  toJSON(): string[] {
    return [...this];
  }
}

function keywordSetOf(keywords: Iterable<unknown>): ReadonlySet<string> {
  const set = new Set<string>();
  for (const keyword of keywords) {
    if (typeof keyword !== "string") continue;
    const slug = normalizeSlug(keyword);
    if (isValidSlug(slug)) set.add(slug);
  }
  return set;
}

/** The set of `normalizeSlug` of each element that then passes `isValidSlug`; a keyword list's own. */
export function keywordSet(keywords: Iterable<string>): ReadonlySet<string> {
  return keywords instanceof KeywordList ? keywords.set : keywordSetOf(keywords);
}
