// "Export markdown" and "Import markdown": native dialogs and single files in the desktop
// host, a download and a file chooser in a browser.
import type { JournalState } from "../model/index";
import { buildExportDocument, exportFileName, parseExportDocument } from "./exportDocument";
import { failureText } from "./failureText";

export const EXPORT_FAILED_TEXT = "Could not export markdown.";
export const IMPORT_FAILED_TEXT = "Could not import markdown.";
export const NOT_AN_EXPORT_TEXT = "That file is not a Tarnvale export.";

export interface MarkdownHost {
  pickSaveFile(defaultName: string): Promise<string | null>;
  writeTextFile(path: string, contents: string): Promise<unknown>;
  pickOpenFile(): Promise<string | null>;
  readTextFile(path: string): Promise<string>;
}

export interface BrowserFiles {
  download(name: string, text: string): void;
  /** The chosen file's text, or null when none was chosen. */
  pickText(): Promise<string | null>;
}

export interface MarkdownStore {
  getState(): JournalState;
  importState(state: JournalState): void;
  setPersistError(text: string | null): void;
}

export interface MarkdownDeps {
  desktop: boolean;
  store: MarkdownStore;
  host: MarkdownHost;
  browser: BrowserFiles;
  now?: () => Date;
}

export function downloadInBrowser(name: string, text: string): void {
  const url = URL.createObjectURL(new Blob([text], { type: "text/markdown" }));
  const link = document.createElement("a");
  link.href = url;
  link.download = name;
  link.click();
  URL.revokeObjectURL(url);
}

export function pickMarkdownFileInBrowser(): Promise<string | null> {
  return new Promise((resolve, reject) => {
    const input = document.createElement("input");
    input.type = "file";
    input.accept = ".md,text/markdown";
    input.addEventListener("change", () => {
      const file = input.files?.[0];
      if (file === undefined) resolve(null);
      else file.text().then(resolve, reject);
    });
    input.addEventListener("cancel", () => resolve(null));
    input.click();
  });
}

export function createMarkdownActions({ desktop, store, host, browser, now = () => new Date() }: MarkdownDeps) {
  /** A success leaves an earlier message in place: it is not about the export. */
  async function exportMarkdown(): Promise<void> {
    try {
      const document = buildExportDocument(store.getState());
      const name = exportFileName(now());
      if (!desktop) {
        browser.download(name, document);
        return;
      }
      const path = await host.pickSaveFile(name);
      if (path === null) return;
      await host.writeTextFile(path, document);
    } catch (failure) {
      store.setPersistError(failureText(failure, EXPORT_FAILED_TEXT));
    }
  }

  /** Replaces the whole journal with the document's; the journal is unchanged unless it is one. */
  async function importMarkdownFile(): Promise<void> {
    try {
      let text: string | null;
      if (desktop) {
        const path = await host.pickOpenFile();
        if (path === null) return;
        text = await host.readTextFile(path);
      } else {
        text = await browser.pickText();
        if (text === null) return;
      }
      const state = parseExportDocument(text);
      if (state === null) {
        store.setPersistError(NOT_AN_EXPORT_TEXT);
        return;
      }
      store.importState(state);
      store.setPersistError(null);
    } catch (failure) {
      store.setPersistError(failureText(failure, IMPORT_FAILED_TEXT));
    }
  }

  return { exportMarkdown, importMarkdownFile };
}
