// Journal states built in code, for tests and benchmarks.
import { FiledList, makeJournalState, TextMap, type JournalState } from "../model/index";

/** Texts by key: a record, or entries where their order must be exactly as written. */
export type Texts = Readonly<Record<string, string>> | ReadonlyArray<readonly [string, string]>;

function textMap(texts: Texts): TextMap {
  return TextMap.fromEntries(Array.isArray(texts) ? texts : Object.entries(texts));
}

/** A state of these days, keywords, notebooks and filed records (as the sidecar writes them), taken as they are. */
export function journal(days: Texts, keywords: readonly string[] = [], notebooks: Texts = {}, filed: readonly string[] = []): JournalState {
  return makeJournalState(textMap(days), keywords, textMap(notebooks), FiledList.fromKeys(filed));
}
