// Marks when the page's own code first runs, for the start-up benchmark.
performance.mark("tarnvale:first-script");

import { StrictMode, useSyncExternalStore } from "react";
import { createRoot } from "react-dom/client";
import { dayKeys, dayText, todayKey } from "../model/index";
import { boot, journalStore } from "../storage/app";

// A stand-in until the views arrive: the journal's size, the error area and today's text.
function Placeholder() {
  const { state, persistError } = useSyncExternalStore(journalStore.subscribe, journalStore.getSnapshot);
  const today = todayKey();
  return (
    <main className="placeholder">
      <h1>Tarnvale</h1>
      <p className="journal-counts" data-days={dayKeys(state).length} data-keywords={state.keywords.length}>
        {dayKeys(state).length} days, {state.keywords.length} keywords
      </p>
      {persistError !== null && (
        <p className="rail-error" role="alert">
          {persistError} <button onClick={() => journalStore.retrySave()}>Retry save</button>
        </p>
      )}
      <textarea
        aria-label={today}
        className="today"
        value={dayText(state, today) ?? ""}
        onChange={(event) => journalStore.setBody(today, event.target.value)}
        onBlur={() => journalStore.commitBody(today)}
      />
    </main>
  );
}

void boot(() => {
  const root = document.getElementById("root");
  if (root) {
    createRoot(root).render(
      <StrictMode>
        <Placeholder />
      </StrictMode>,
    );
  }
});
