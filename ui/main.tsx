performance.mark("tarnvale:first-script"); // when the page's own code first runs, for the start-up benchmark

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { boot, changeFolder, exportMarkdown, importMarkdownFile, journalStore, openFolder, retrySave } from "../storage/app";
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
