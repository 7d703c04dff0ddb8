// The page's one store and its actions, wired to the real host bridge and the page itself.
// Importing this module creates the store from local storage.
import * as bridge from "../host/bridge/bridge";
import { destroy, onCloseRequested } from "../host/bridge/lazyWindow";
import { pageStorage } from "./browserPersistence";
import { pageRecords } from "./browserRecords";
import { confirmInPage, createMarkdownActions, downloadInBrowser, pickMarkdownFileInBrowser } from "./markdownActions";
import { readAhead } from "./readAhead";
import { createStartup } from "./startup";
import { JournalStore } from "./store";

const desktop = bridge.isDesktop();

// Without IndexedDB the page still works, in memory.
const records = desktop ? null : pageRecords();
export const journalStore = new JournalStore({ desktop, host: bridge, records });

export const { boot, loadAtStartup, openFolder, changeFolder, finalFlush, retrySave } = createStartup({
  desktop,
  store: journalStore,
  // The journal is on its way while the views' modules are still being evaluated.
  host: desktop ? readAhead(bridge) : bridge,
  window: { onCloseRequested, destroy },
  page: {
    addEventListener: (type, listener) => window.addEventListener(type, listener),
    isHidden: () => document.visibilityState === "hidden",
    // A frame's work, then its paint, then this.
    painted: () => new Promise((resolve) => requestAnimationFrame(() => setTimeout(resolve, 0))),
    onBeforeUnload: (ask) =>
      window.addEventListener("beforeunload", (event) => {
        if (ask()) event.preventDefault();
      }),
  },
  browser: { records, storage: desktop ? null : pageStorage(), limits: desktop ? null : (navigator.storage ?? null) },
});

export const { exportMarkdown, importMarkdownFile } = createMarkdownActions({
  desktop,
  store: journalStore,
  host: bridge,
  browser: { download: downloadInBrowser, pickText: pickMarkdownFileInBrowser },
  confirm: confirmInPage,
});
