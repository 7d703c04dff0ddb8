/** The journal model: pure functions over immutable values (no DOM, no storage). */
export * from "./whitespace";
export { compareStrings } from "./btree";
export * from "./slugs";
export * from "./keywords";
export * from "./filedList";
export * from "./clips";
export * from "./journalState";
export * from "./dates";
export * from "./logEntries";
export * from "./filing";
export * from "./fold";
export * from "./search";
export * from "./searchIndex";
export * from "./onThisDay";
export * from "./wordCount";
export * from "./wordTally";
export * from "./streaks";
export * from "./monthGrid";
