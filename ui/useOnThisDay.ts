// The "On this day" lines for the rail, as a value that keeps its identity while typing changes
// the journal but not the first words of those days.
import { useMemo } from "react";
import { onThisDayKeys, onThisDayLines, type OnThisDayLine, type TextMap } from "../model/index";

export function useOnThisDay(journals: TextMap, writtenDays: readonly string[], today: string): readonly OnThisDayLine[] {
  const days = useMemo(() => onThisDayKeys(writtenDays, today), [writtenDays, today]);
  const linesText = useMemo(() => JSON.stringify(onThisDayLines(days, today, (day) => journals.get(day) ?? "")), [days, today, journals]);
  return useMemo(() => JSON.parse(linesText) as OnThisDayLine[], [linesText]);
}
