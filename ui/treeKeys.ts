// The rail's year/month tree as a tree widget: the rows it shows, and what a key does among them.
import type { JournalYear } from "../model/index";

export interface TreeRow {
  /** the year ("2025"), the month ("2025-03") or the day ("2025-03-04") */
  readonly key: string;
  readonly parent: string | null;
  /** whether a year or month is open; null for a day */
  readonly expanded: boolean | null;
}

export type TreeAction =
  | { readonly kind: "focus"; readonly key: string }
  | { readonly kind: "expand"; readonly key: string }
  | { readonly kind: "collapse"; readonly key: string }
  | { readonly kind: "open"; readonly day: string };

/** The rows shown, in order: every year, the months of open years, the days of open months. */
export function visibleRows(tree: readonly JournalYear[], open: ReadonlySet<string>): TreeRow[] {
  const rows: TreeRow[] = [];
  for (const year of tree) {
    const yearKey = String(year.year);
    const yearOpen = open.has(yearKey);
    rows.push({ key: yearKey, parent: null, expanded: yearOpen });
    if (!yearOpen) continue;
    for (const month of year.months) {
      const monthOpen = open.has(month.key);
      rows.push({ key: month.key, parent: yearKey, expanded: monthOpen });
      if (monthOpen) for (const day of month.days) rows.push({ key: day, parent: month.key, expanded: null });
    }
  }
  return rows;
}

/** What a key pressed on the row `current` does, as a tree widget answers it; null when nothing. */
export function treeKeyAction(rows: readonly TreeRow[], current: string, key: string): TreeAction | null {
  const index = rows.findIndex((row) => row.key === current);
  const row = rows[index];
  if (row === undefined) return null;
  const focus = (to: TreeRow | undefined): TreeAction | null => (to === undefined ? null : { kind: "focus", key: to.key });
  switch (key) {
    case "ArrowDown":
      return focus(rows[index + 1]);
    case "ArrowUp":
      return focus(rows[index - 1]);
    case "Home":
      return focus(rows[0]);
    case "End":
      return focus(rows[rows.length - 1]);
    case "ArrowRight":
      if (row.expanded === false) return { kind: "expand", key: row.key };
      return row.expanded === true ? focus(rows[index + 1]) : null;
    case "ArrowLeft":
      if (row.expanded === true) return { kind: "collapse", key: row.key };
      return row.parent === null ? null : { kind: "focus", key: row.parent };
    case "Enter":
    case " ":
      if (row.expanded === null) return { kind: "open", day: row.key };
      return { kind: row.expanded ? "collapse" : "expand", key: row.key };
    default:
      return null;
  }
}
