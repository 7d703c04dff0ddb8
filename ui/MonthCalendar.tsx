// The rail's month calendar: the month of the open day, its written days shaded by their words,
// the month before and after a button away, and the journal's counts under it.
import { memo, useMemo, useState } from "react";
import { addMonths, currentStreak, longestStreak, monthName } from "../model/index";
import { MonthGrid } from "./MonthGrid";
import { useChosenDay } from "./useChosenDay";
import { localeFirstWeekday } from "./weekStart";
import { useMonthCounts, type WordTallySource } from "./wordTallySource";
import { daysText, wordsText } from "./wordsText";

export interface MonthCalendarProps {
  tallySource: WordTallySource;
  writtenDays: readonly string[];
  today: string;
  shownDay: string | null;
  /** False while the rail is out of sight: the counts stop re-rendering it. */
  live: boolean;
  onOpen: (day: string) => void;
  onShowYear: (year: number) => void;
}

export const MonthCalendar = memo(function MonthCalendar({ tallySource, writtenDays, today, shownDay, live, onOpen, onShowYear }: MonthCalendarProps) {
  const written = useMemo(() => new Set(writtenDays), [writtenDays]);
  const firstWeekday = useMemo(() => localeFirstWeekday(), []);
  const [chosen, choose, setChosen, container] = useChosenDay(shownDay ?? today);

  // The calendar follows the day the desk opens, and today's month past midnight.
  const followed = shownDay ?? today;
  const [lastFollowed, setLastFollowed] = useState(followed);
  if (lastFollowed !== followed) {
    setLastFollowed(followed);
    setChosen(followed);
  }

  const year = Number(chosen.slice(0, 4));
  const month = Number(chosen.slice(5, 7));
  const title = `${monthName(month)} ${year}`;
  const counts = useMonthCounts(tallySource, live, chosen.slice(0, 7), today);
  return (
    <div className="month-calendar" ref={container}>
      <div className="calendar-head">
        <button type="button" className="ghost tiny calendar-step" aria-label="Previous month" onClick={() => setChosen(addMonths(chosen, -1))}>
          ‹
        </button>
        <button type="button" className="calendar-title" aria-label={`${title}, show the year`} onClick={() => onShowYear(year)}>
          {title}
        </button>
        <button type="button" className="ghost tiny calendar-step" aria-label="Next month" onClick={() => setChosen(addMonths(chosen, 1))}>
          ›
        </button>
      </div>
      <MonthGrid
        year={year}
        month={month}
        label={title}
        firstWeekday={firstWeekday}
        words={counts.days}
        written={written}
        today={today}
        shownDay={shownDay}
        chosen={chosen}
        onChoose={choose}
        onOpen={onOpen}
      />
      <JournalCounts writtenDays={writtenDays} today={today} todayWords={counts.today} monthWords={counts.thisMonth} total={counts.total} />
    </div>
  );
});

/** The counts in two quiet lines: the streaks, then today's, this month's and the journal's words. */
function JournalCounts({ writtenDays, today, todayWords, monthWords, total }: { writtenDays: readonly string[]; today: string; todayWords: number; monthWords: number; total: number | null }) {
  const current = useMemo(() => currentStreak(writtenDays, today), [writtenDays, today]);
  const longest = useMemo(() => longestStreak(writtenDays), [writtenDays]);
  return (
    <div className="journal-counts">
      <p>
        {current === 0 ? "No streak today" : `${current}-day streak`} · longest {daysText(longest)}
      </p>
      <p>
        {wordsText(todayWords)} today · {monthWords.toLocaleString("en-US")} this month · {daysText(writtenDays.length)},{" "}
        {total === null ? "counting words…" : wordsText(total)}
      </p>
    </div>
  );
}
