performance.mark("tarnvale:first-script"); // when the page's own code first runs, for the start-up benchmark

// First, so that the journal is asked for before React and the views are evaluated.
import { boot, changeFolder, exportMarkdown, importMarkdownFile, journalStore, openFolder, retrySave } from "../storage/app";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { AppFrame } from "./AppFrame";

const actions = { changeFolder, openFolder, exportMarkdown, importMarkdownFile, retrySave };

void boot(() => {
  const root = document.getElementById("root");
  if (root) {
    createRoot(root).render(
      <StrictMode>
        <AppFrame store={journalStore} actions={actions} />
      </StrictMode>,
    );
  }
});
