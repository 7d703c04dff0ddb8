// The open day's words, under its date in the header.
import { dayWords } from "../model/index";
import { useWordTally, type WordTallySource } from "./wordTallySource";
import { wordsText } from "./wordsText";

export function DayWordCount({ source, date }: { source: WordTallySource; date: string }) {
  const { tally, complete } = useWordTally(source);
  const words = dayWords(tally, date) ?? (complete ? 0 : undefined);
  return <p className="day-words">{words === undefined ? " " : wordsText(words)}</p>;
}
