// One conflict copy, read-only, beside the text the app holds for the same day or notebook, the
// lines that differ marked, with the three ways to settle it. Whatever a choice replaces goes
// to the desktop trash, so none of them loses anything.
import { useMemo, useState } from "react";
import type { ConflictChoice, ConflictCopy } from "../storage/store";
import { copySource } from "./ConflictsSection";
import { markDifferingLines, type MarkedLine } from "./conflictLines";
import "./styles/conflicts.css";

export interface ConflictViewProps {
  copy: ConflictCopy;
  /** The app's text of the copy's day or notebook. */
  ours: string;
  /** "day" or "notebook", for the buttons' words. */
  noun: string;
  onResolve: (choice: ConflictChoice) => Promise<boolean>;
  onClose: () => void;
}

export const CHANGED_MEANWHILE_TEXT = "The file changed while settling it. Look again, then choose.";

function Lines({ lines, label }: { lines: readonly MarkedLine[]; label: string }) {
  return (
    <div className="conflict-text" aria-label={label}>
      {lines.map((line, i) => (
        <div key={i} className={line.differs ? "conflict-line differs" : "conflict-line"}>
          {line.text === "" ? "\u200b" : line.text}
        </div>
      ))}
    </div>
  );
}

export function ConflictView({ copy, ours, noun, onResolve, onClose }: ConflictViewProps) {
  const theirs = copy.text;
  const marked = useMemo(() => markDifferingLines(ours, theirs ?? ""), [ours, theirs]);
  const [busy, setBusy] = useState(false);
  const [note, setNote] = useState<string | null>(null);

  const resolve = (choice: ConflictChoice) => {
    setBusy(true);
    setNote(null);
    void onResolve(choice).then(
      (settled) => {
        setBusy(false);
        if (!settled) setNote(CHANGED_MEANWHILE_TEXT);
      },
      () => {
        setBusy(false);
        setNote(CHANGED_MEANWHILE_TEXT);
      },
    );
  };

  return (
    <section className="conflict-view" aria-label="Conflicting copy">
      <div className="conflict-columns">
        <div className="conflict-column">
          <h2>In the journal</h2>
          <Lines lines={marked.ours} label="The app's text" />
        </div>
        <div className="conflict-column">
          <h2>{copySource(copy)}</h2>
          {theirs === undefined ? (
            <p className="conflict-note">{copy.copy} cannot be read, so it stays as it is.</p>
          ) : (
            <Lines lines={marked.theirs} label="The copy's text" />
          )}
        </div>
      </div>
      <p className="conflict-note">
        Lines marked differ between the two. Whichever you choose, what it replaces goes to the trash.
      </p>
      {note !== null && (
        <p className="conflict-note" role="alert">
          {note}
        </p>
      )}
      <div className="conflict-actions">
        <button type="button" className="ghost" disabled={busy || theirs === undefined} onClick={() => resolve("keep")}>
          Keep the journal's text
        </button>
        <button type="button" className="ghost" disabled={busy || theirs === undefined} onClick={() => resolve("take")}>
          Take the copy's text
        </button>
        <button type="button" className="ghost" disabled={busy || theirs === undefined} onClick={() => resolve("add")}>
          Add the copy's extra lines to the {noun}
        </button>
        <button type="button" className="ghost" onClick={onClose}>
          Close
        </button>
      </div>
    </section>
  );
}
