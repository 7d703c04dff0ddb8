// One month as an ARIA grid: a cell per day, named with its date and words, shaded by its length.
// The grid has one tab stop, the chosen day; its owner moves the choice and the focus.
import { memo, type KeyboardEvent } from "react";
import { fullDateLabel, isFutureDay, monthWeeks, movedDay, shadeStep, WEEKDAY_NAMES } from "../model/index";
import { wordsText } from "./wordsText";
import "./styles/calendar.css";

export interface MonthGridProps {
  year: number;
  month: number;
  /** The grid's accessible name. */
  label: string;
  firstWeekday: number;
  /** The words of each day of the month, from the 1st; null for a day not counted. */
  words: ReadonlyArray<number | null | undefined>;
  /** The written days (text not blank), as the rail lists them. */
  written: ReadonlySet<string>;
  today: string;
  /** The day the desk shows, if any. */
  shownDay: string | null;
  /** The tab stop, when it is in this month; else the first day is. */
  chosen: string | null;
  /** Sets the chosen day (in any month) and takes the focus there. */
  onChoose: (day: string) => void;
  onOpen: (day: string) => void;
  /** Smaller cells without day numbers, as in the year view. */
  compact?: boolean;
}

/** "March 4, 2025, 312 words"; an unwritten day, or one not counted yet, is named by its date alone. */
export function dayCellName(day: string, words: number | null | undefined): string {
  const date = fullDateLabel(day);
  return words === undefined || words === null ? date : `${date}, ${wordsText(words)}`;
}

export const MonthGrid = memo(function MonthGrid(props: MonthGridProps) {
  const { year, month, firstWeekday, written, today, shownDay, onChoose, onOpen } = props;
  const weeks = monthWeeks(year, month, firstWeekday);
  const first = weeks.flat().find((day) => day !== null) as string;
  const tabStop = props.chosen ?? first;

  const onKeyDown = (event: KeyboardEvent<HTMLTableElement>) => {
    const day = event.target instanceof HTMLElement ? event.target.dataset.day : undefined;
    if (day === undefined || event.altKey || event.ctrlKey || event.metaKey) return;
    if (event.key === "Enter" || event.key === " ") {
      event.preventDefault();
      if (!isFutureDay(day, today)) onOpen(day);
      return;
    }
    const next = movedDay(day, event.key, firstWeekday);
    if (next === null) return;
    event.preventDefault();
    onChoose(next);
  };

  const weekdays = Array.from({ length: 7 }, (_, i) => WEEKDAY_NAMES[(firstWeekday + i) % 7] as string);
  return (
    <table role="grid" aria-label={props.label} className={props.compact ? "month-grid compact" : "month-grid"} onKeyDown={onKeyDown}>
      <thead>
        <tr>
          {weekdays.map((name) => (
            <th key={name} scope="col" abbr={name}>
              {props.compact ? name.slice(0, 1) : name.slice(0, 2)}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {weeks.map((week, w) => (
          <tr key={w}>
            {week.map((day, d) => {
              if (day === null) return <td key={d} className="month-blank" />;
              const words = props.words[Number(day.slice(8)) - 1];
              const step = written.has(day) ? Math.max(1, shadeStep(words ?? 0)) : 0;
              const future = isFutureDay(day, today);
              return (
                <td
                  key={d}
                  role="gridcell"
                  data-day={day}
                  data-step={step}
                  className={day === today ? "month-day today" : "month-day"}
                  tabIndex={day === tabStop ? 0 : -1}
                  aria-label={dayCellName(day, step > 0 ? words : undefined)}
                  aria-current={day === today ? "date" : undefined}
                  aria-selected={day === shownDay}
                  aria-disabled={future || undefined}
                  onClick={() => {
                    onChoose(day);
                    if (!future) onOpen(day);
                  }}
                >
                  <span className="day-mark" aria-hidden="true" />
                  {!props.compact && <span className="day-number" aria-hidden="true">{Number(day.slice(8))}</span>}
                </td>
              );
            })}
          </tr>
        ))}
      </tbody>
    </table>
  );
});
