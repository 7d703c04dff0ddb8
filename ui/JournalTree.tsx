// The rail's year/month tree of written days as a tree widget: one tab stop, the arrow keys move
// among its rows and open or close years and months, Enter opens a day. A year or month renders
// its rows only while open: a long journal has thousands of days.
import { memo, useMemo, useState, type FocusEvent, type KeyboardEvent, type MouseEvent, type ReactNode } from "react";
import { dayLabel, type JournalYear } from "../model/index";
import { treeKeyAction, visibleRows } from "./treeKeys";

export interface JournalTreeProps {
  tree: readonly JournalYear[];
  /** The day the desk shows, if any. */
  shownDay: string | null;
  today: string;
  onOpen: (day: string) => void;
}

function rowOf(target: EventTarget): HTMLElement | null {
  return target instanceof Element ? target.closest<HTMLElement>("[data-key]") : null;
}

export const JournalTree = memo(function JournalTree({ tree, shownDay, today, onOpen }: JournalTreeProps) {
  // Kept for as long as the year or month stays in the tree.
  const [open, setOpen] = useState<ReadonlySet<string>>(() => new Set());
  const [focused, setFocused] = useState<string | null>(null);
  const rows = useMemo(() => visibleRows(tree, open), [tree, open]);

  // The tab stop: the row last focused while it is shown, else the day shown, else the first row.
  const isShown = (key: string | null) => key !== null && rows.some((row) => row.key === key);
  const tabStop = isShown(focused) ? focused : isShown(shownDay) ? shownDay : (rows[0]?.key ?? null);

  const toggle = (key: string, expand: boolean) =>
    setOpen((current) => {
      const next = new Set(current);
      if (expand) next.add(key);
      else next.delete(key);
      return next;
    });

  const onKeyDown = (event: KeyboardEvent<HTMLUListElement>) => {
    const key = rowOf(event.target)?.dataset.key;
    if (key === undefined || event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const action = treeKeyAction(rows, key, event.key);
    if (action === null) return;
    event.preventDefault();
    if (action.kind === "focus") event.currentTarget.querySelector<HTMLElement>(`[data-key="${action.key}"]`)?.focus();
    else if (action.kind === "open") onOpen(action.day);
    else toggle(action.key, action.kind === "expand");
  };

  const onClick = (event: MouseEvent<HTMLUListElement>) => {
    const key = rowOf(event.target)?.dataset.key;
    const row = rows.find((r) => r.key === key);
    if (row === undefined) return;
    if (row.expanded === null) onOpen(row.key);
    else toggle(row.key, !row.expanded);
  };

  const onFocus = (event: FocusEvent<HTMLUListElement>) => setFocused(rowOf(event.target)?.dataset.key ?? null);

  const item = (key: string, level: number) => ({ "data-key": key, role: "treeitem", "aria-level": level, tabIndex: key === tabStop ? 0 : -1 });
  // A year or month is the row alone, owning the group of its rows: named by its own text, not theirs.
  const branch = (key: string, level: number, label: ReactNode, name: string, children: () => ReactNode) => {
    const expanded = open.has(key);
    const group = `journal-tree-${key}`;
    return (
      <li key={key} role="presentation">
        <span {...item(key, level)} className="tree-row" aria-label={name} aria-expanded={expanded} aria-owns={expanded ? group : undefined}>
          {label}
        </span>
        {expanded && (
          <ul role="group" id={group} aria-label={name}>
            {children()}
          </ul>
        )}
      </li>
    );
  };
  return (
    <ul className="journal-tree" role="tree" aria-label="All days by year and month" onKeyDown={onKeyDown} onClick={onClick} onFocus={onFocus}>
      {tree.map((year) =>
        branch(String(year.year), 1, year.year, String(year.year), () =>
          year.months.map((month) =>
            branch(month.key, 2, month.label, `${month.label} ${year.year}`, () =>
              month.days.map((day) => (
                <li
                  key={day}
                  {...item(day, 3)}
                  className={day === shownDay ? "nav-item on" : "nav-item"}
                  aria-current={day === shownDay ? "page" : undefined}
                >
                  {dayLabel(day)}
                  {day === today && <span>today</span>}
                </li>
              )),
            ),
          ),
        ),
      )}
    </ul>
  );
});
