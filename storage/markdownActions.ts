// "Export markdown" and "Import markdown": native dialogs and single files in the desktop
// host, a download and a file chooser in a browser.
import { dayKeys, isBlank, notebookSlugs, type JournalState } from "../model/index";
import { buildExportDocument, exportFileName, parseExportDocument } from "./exportDocument";
import { failureText } from "./failureText";
import { UNSAVED_CHANGES_TEXT } from "./startup";

export const EXPORT_FAILED_TEXT = "Could not export markdown.";
export const IMPORT_FAILED_TEXT = "Could not import markdown.";
export const NOT_AN_EXPORT_TEXT = "That file is not a Tarnvale export.";
export const EMPTY_EXPORT_TEXT = "That document holds no days, notebooks or keywords. The journal was left as it is.";
export const REPLACE_BUTTON_TEXT = "Replace";

/** The question asked before an import replaces a journal that holds text. */
export function replaceQuestion(days: number, notebooks: number): string {
  const count = (n: number, one: string, many: string) => `${n} ${n === 1 ? one : many}`;
  return `Importing replaces this journal's ${count(days, "day", "days")} and ${count(notebooks, "notebook", "notebooks")}. What is replaced goes to the trash.`;
}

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
  hasChangesWithoutFolder(): boolean;
}

export interface MarkdownDeps {
  desktop: boolean;
  store: MarkdownStore;
  host: MarkdownHost;
  browser: BrowserFiles;
  /** Asks the user; true only for the confirming answer (Cancel is the default). */
  confirm: (question: string, confirmLabel: string) => Promise<boolean>;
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

/** A modal question in the page itself, the same in a browser and the desktop app; Cancel has the focus. */
export function confirmInPage(question: string, confirmLabel: string): Promise<boolean> {
  return new Promise((resolve) => {
    const dialog = document.createElement("dialog");
    dialog.className = "confirm-dialog";
    const text = document.createElement("p");
    text.textContent = question;
    // The question names the dialog, for a screen reader that lands on Cancel.
    text.id = "confirm-question";
    dialog.setAttribute("aria-labelledby", text.id);
    const buttons = document.createElement("div");
    buttons.className = "confirm-buttons";
    const cancel = document.createElement("button");
    cancel.type = "button";
    cancel.className = "ghost";
    cancel.textContent = "Cancel";
    const confirm = document.createElement("button");
    confirm.type = "button";
    confirm.className = "ghost";
    confirm.textContent = confirmLabel;
    buttons.append(cancel, confirm);
    dialog.append(text, buttons);
    const finish = (answer: boolean) => {
      dialog.close();
      dialog.remove();
      resolve(answer);
    };
    cancel.addEventListener("click", () => finish(false));
    confirm.addEventListener("click", () => finish(true));
    // Escape closes a modal dialog: that is a cancel.
    dialog.addEventListener("cancel", (event) => {
      event.preventDefault();
      finish(false);
    });
    document.body.append(dialog);
    dialog.showModal();
    cancel.focus();
  });
}

function holdsText(state: JournalState): { days: number; notebooks: number } {
  const days = dayKeys(state).filter((day) => !isBlank(state.journals.get(day) ?? "")).length;
  const notebooks = notebookSlugs(state).filter((slug) => !isBlank(state.notebooks.get(slug) ?? "")).length;
  return { days, notebooks };
}

export function createMarkdownActions({ desktop, store, host, browser, confirm, now = () => new Date() }: MarkdownDeps) {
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
      if (dayKeys(state).length === 0 && notebookSlugs(state).length === 0 && state.keywords.length === 0) {
        store.setPersistError(EMPTY_EXPORT_TEXT);
        return;
      }
      const current = holdsText(store.getState());
      if (current.days + current.notebooks > 0 && !(await confirm(replaceQuestion(current.days, current.notebooks), REPLACE_BUTTON_TEXT))) return;
      store.importState(state);
      // Imported text that no folder can take must not look saved.
      store.setPersistError(store.hasChangesWithoutFolder() ? UNSAVED_CHANGES_TEXT : null);
    } catch (failure) {
      store.setPersistError(failureText(failure, IMPORT_FAILED_TEXT));
    }
  }

  return { exportMarkdown, importMarkdownFile };
}
