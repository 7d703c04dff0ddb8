// The rail's list of conflict copies in the journal folder (a sync service's, when a day or a
// notebook changed on two computers before either saw the other's change), by day or notebook.
import { memo, useMemo } from "react";
import { dayLabel } from "../model/index";
import type { ConflictCopy } from "../storage/store";
import { conflictCopyView } from "./conflictCopyView";
import "./styles/conflicts.css";

export interface ConflictsSectionProps {
  copies: readonly ConflictCopy[];
  /** The copy shown on the desk, if any. */
  shown: string | null;
  onOpen: (copy: string) => void;
  /** Where the other versions came from: other computers sharing the folder, or other tabs of a browser. */
  from?: "computers" | "tabs";
}

export function conflictCountText(n: number, from: "computers" | "tabs" = "computers"): string {
  return `${n} conflicting ${n === 1 ? "copy" : "copies"} from your other ${from}`;
}

/** What the copy's name says of where it came from. */
export function copySource(copy: ConflictCopy): string {
  const from =
    copy.madeBy === "syncthing" && copy.device !== null
      ? `From device ${copy.device}`
      : copy.madeBy === "app"
        ? "Kept by Tarnvale"
        : "From your sync service";
  return copy.at === null ? from : `${from}, ${copy.at}`;
}

function groupLabel(path: string): string {
  const view = conflictCopyView(path);
  if (view === null) return path;
  return view.kind === "journal" ? dayLabel(view.date) : `${view.slug} notebook`;
}

export const ConflictsSection = memo(function ConflictsSection({ copies, shown, onOpen, from }: ConflictsSectionProps) {
  const groups = useMemo(() => {
    const byFile = new Map<string, ConflictCopy[]>();
    for (const copy of copies) byFile.set(copy.path, [...(byFile.get(copy.path) ?? []), copy]);
    return [...byFile].sort(([a], [b]) => (a < b ? 1 : a > b ? -1 : 0));
  }, [copies]);
  if (copies.length === 0) return null;
  return (
    <section className="rail-section rail-conflicts" aria-label="Conflicting copies">
      <h2>Conflicts</h2>
      <p className="rail-conflict-count" role="status">
        {conflictCountText(copies.length, from)}
      </p>
      <ul>
        {groups.map(([path, list]) => (
          <li key={path} className="conflict-group">
            <p className="conflict-of">{groupLabel(path)}</p>
            <ul>
              {list.map((copy) => (
                <li key={copy.copy}>
                  <button
                    type="button"
                    className={shown === copy.copy ? "nav-item on" : "nav-item"}
                    title={copy.copy}
                    onClick={() => onOpen(copy.copy)}
                  >
                    {copySource(copy)}
                    <span>{copy.copy.slice(copy.copy.indexOf("/") + 1)}</span>
                  </button>
                </li>
              ))}
            </ul>
          </li>
        ))}
      </ul>
    </section>
  );
});
