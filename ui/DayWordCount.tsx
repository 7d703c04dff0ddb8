// The open day's words, under its date in the header.
import { useDayWords, type WordTallySource } from "./wordTallySource";
import { wordsText } from "./wordsText";

export function DayWordCount({ source, date }: { source: WordTallySource; date: string }) {
  const words = useDayWords(source, date);
  return <p className="day-words">{words === undefined ? " " : wordsText(words)}</p>;
}
