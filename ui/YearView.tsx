// A year at a glance on the desk: twelve small months shaded as the rail's calendar is, each day
// a key or click away. The arrow keys run on across the months; Escape goes back to the writing.
import { useLayoutEffect, useMemo, useState, type KeyboardEvent } from "react";
import { monthDayWords, monthName } from "../model/index";
import { MonthGrid } from "./MonthGrid";
import { useChosenDay } from "./useChosenDay";
import { localeFirstWeekday } from "./weekStart";
import { useWordTally, type WordTallySource } from "./wordTallySource";

export interface YearViewProps {
  year: number;
  tallySource: WordTallySource;
  writtenDays: readonly string[];
  today: string;
  shownDay: string | null;
  onOpen: (day: string) => void;
  onClose: () => void;
}

/** The header's part for the year view. */
export function YearMast({ year }: { year: number }) {
  return (
    <div className="when">
      <p className="kicker">Year</p>
      <h1>{year}</h1>
    </div>
  );
}

const MONTHS = Array.from({ length: 12 }, (_, i) => i + 1);

export function YearView({ year, tallySource, writtenDays, today, shownDay, onOpen, onClose }: YearViewProps) {
  const { tally } = useWordTally(tallySource);
  const written = useMemo(() => new Set(writtenDays), [writtenDays]);
  const firstWeekday = useMemo(() => localeFirstWeekday(), []);
  const start = shownDay !== null && shownDay.startsWith(`${year}-`) ? shownDay : today.startsWith(`${year}-`) ? today : `${year}-01-01`;
  const [chosen, choose, , container] = useChosenDay(start);
  // Shown from the calendar's heading, the year takes the focus on its chosen day.
  const [opening] = useState(start);
  useLayoutEffect(() => {
    container.current?.querySelector<HTMLElement>(`[data-day="${opening}"]`)?.focus();
  }, [container, opening]);
  // The keys stay within the year shown.
  const chooseInYear = (day: string) => {
    if (day.startsWith(`${year}-`)) choose(day);
  };

  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== "Escape" || event.defaultPrevented) return;
    event.preventDefault();
    onClose();
  };

  return (
    <div className="year-view" ref={container} onKeyDown={onKeyDown}>
      <div className="year-months">
        {MONTHS.map((month) => {
          const key = `${year}-${month < 10 ? "0" : ""}${month}`;
          const label = `${monthName(month)} ${year}`;
          return (
            <section key={month} aria-label={label}>
              <h2 aria-hidden="true">{monthName(month)}</h2>
              <MonthGrid
                year={year}
                month={month}
                label={label}
                firstWeekday={firstWeekday}
                words={monthDayWords(tally, key)}
                written={written}
                today={today}
                shownDay={shownDay}
                chosen={chosen.startsWith(key) ? chosen : null}
                onChoose={chooseInYear}
                onOpen={onOpen}
                compact
              />
            </section>
          );
        })}
      </div>
    </div>
  );
}
