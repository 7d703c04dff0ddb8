// The rail's look back: the days of earlier years on today's date, each opening its day.
import { memo } from "react";
import { yearsAgoLabel, type OnThisDayLine } from "../model/index";
import "./styles/search.css";

export interface OnThisDayProps {
  lines: readonly OnThisDayLine[];
  /** The day the desk shows, if any, to mark it. */
  shownDay: string | null;
  onOpen: (day: string) => void;
}

export const OnThisDay = memo(function OnThisDay({ lines, shownDay, onOpen }: OnThisDayProps) {
  if (lines.length === 0) return null;
  return (
    <section className="on-this-day" aria-labelledby="on-this-day-heading">
      <h3 id="on-this-day-heading">On this day</h3>
      <ul>
        {lines.map((line) => (
          <li key={line.day}>
            <button type="button" className={line.day === shownDay ? "nav-item on" : "nav-item"} onClick={() => onOpen(line.day)}>
              {yearsAgoLabel(line.yearsAgo)}
              <span>{line.firstWords}</span>
            </button>
          </li>
        ))}
      </ul>
    </section>
  );
});
