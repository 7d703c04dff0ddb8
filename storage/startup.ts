// The moments the journal folder itself is in play: loading it at start-up, "Open folder",
// "Change folder", and filing and flushing when the page goes away.
import type { Settings, Tree } from "../host/bridge/bridge";
import { emptyJournalState, todayKey } from "../model/index";
import { BROWSER_STORAGE_FAILED_TEXT, readLocalJournal, type StorageLike } from "./browserPersistence";
import { failureText } from "./failureText";
import { DiskRecord } from "./diskRecord";
import { journalPreview } from "./journalPreview";
import { watchStorageLimits, type StorageLimits } from "./storageQuota";
import { filesToState, folderDecision, looksLikeJournalTree, type SidecarStatus } from "./layout";
import type { TreePreview } from "./readAhead";
import type { JournalStore } from "./store";

export const CLOSE_DEADLINE_MS = 1500;

export const FOLDER_UNREADABLE_TEXT = "The journal folder is missing or unreadable. Use Change folder.";
export const REMEMBER_FAILED_TEXT = "Could not remember the journal folder.";
export const SIDECAR_DAMAGED_TEXT =
  "tarnvale.json is damaged. Days and notebooks were loaded; keywords and filed clips may be incomplete.";
export const SIDECAR_MISSING_TEXT =
  "tarnvale.json is missing. Days and notebooks were loaded; keywords and filed clips may be incomplete.";
export const OPEN_FOLDER_FAILED_TEXT = "Could not open the journal folder.";
export const PICK_FOLDER_FAILED_TEXT = "Could not open a folder.";
export const CHANGE_FOLDER_FAILED_TEXT = "Could not change the journal folder.";
// Start-up without a known folder: nothing is saved until the user chooses one.
export const SETTINGS_UNREADABLE_TEXT = "Could not read the settings. Use Change folder to choose the journal folder.";
export const NO_DEFAULT_FOLDER_TEXT = "Could not find the documents folder. Use Change folder to choose the journal folder.";
// Changes typed while no folder could take them.
export const HELD_CHANGES_TEXT =
  "The journal folder can be read again, but the changes on screen would overwrite it. Use Change folder to keep them in an empty folder.";
export const UNSAVED_CHANGES_TEXT =
  "The changes on screen are not saved in any folder. Choose an empty folder to keep them.";

export interface StartupHost {
  loadSettings(): Promise<Settings>;
  saveSettings(dataDir: string): Promise<unknown>;
  defaultDataDir(): Promise<string>;
  pickFolder(): Promise<string | null>;
  readTree(root: string): Promise<Tree>;
  /** What the host sent of a large journal's first frame ahead of its whole tree, once; null for none. */
  startupPreview?(root: string): Promise<TreePreview | null>;
  /** Shows the journal folder the host has open; rejects with a message for the person. */
  openDataDir(): Promise<unknown>;
  /** Watches one folder for other programs' changes ("" stops). */
  watchFolder(root: string): Promise<unknown>;
  onFolderChanged(listener: (event: { root: string; paths: string[] }) => void): () => void;
}

export interface HostWindow {
  onCloseRequested(handler: () => void): unknown;
  destroy(): Promise<void>;
}

/** Where the page's visibility and page-hide events arrive. */
export interface PageEvents {
  addEventListener(type: "visibilitychange" | "pagehide", listener: () => void): void;
  isHidden(): boolean;
  /** Settles once what was rendered before it is on screen. */
  painted(): Promise<void>;
  /** Before the page is left: `ask` says whether the person should be asked first. */
  onBeforeUnload?(ask: () => boolean): void;
}

/** A browser's journal records (see browserRecords). */
export interface BrowserJournal {
  /** Moves the local-storage journal in where it is still there. */
  moveIn(local: StorageLike | null): Promise<void>;
  /** A large journal's first frame, or null. */
  readAhead(today: string): Promise<TreePreview | null>;
  /** Every record. */
  readAll(): Promise<Record<string, string>>;
  onOtherTab(listener: (paths: string[]) => void): void;
}

export interface StartupDeps {
  desktop: boolean;
  store: JournalStore;
  host: StartupHost;
  window: HostWindow;
  page: PageEvents;
  /**
   * In a browser: the journal's records (null where the page cannot keep any), local storage for
   * the move, and the browser's storage limits (`navigator.storage`).
   */
  browser?: { records: BrowserJournal | null; storage: StorageLike | null; limits?: StorageLimits | null };
}

/** Waits for the task at most `limit` ms (its failure swallowed), then runs the follow-up. */
export async function runWithDeadline(
  task: () => unknown,
  followUp: () => unknown,
  limit: number = CLOSE_DEADLINE_MS,
): Promise<void> {
  const finished = Promise.resolve()
    .then(task)
    .then(
      () => undefined,
      () => undefined,
    );
  let timer: ReturnType<typeof setTimeout> | undefined;
  const deadline = new Promise<void>((resolve) => (timer = setTimeout(resolve, limit)));
  await Promise.race([finished, deadline]);
  clearTimeout(timer);
  await followUp();
}

function sidecarWarning(status: SidecarStatus): string | null {
  if (status === "corrupt") return SIDECAR_DAMAGED_TEXT;
  if (status === "missing") return SIDECAR_MISSING_TEXT;
  return null;
}

export function createStartup({ desktop, store, host, window, page, browser }: StartupDeps) {
  /** The folder whose read failed at start-up: "Retry save" reads it again. */
  let held: { folder: string; remembered: boolean } | null = null;
  /** Settles once the folder start-up opened is remembered (or could not be). */
  let remembering: Promise<void> = Promise.resolve();

  /** Other programs' changes to the folder the journal is kept in reach the store. */
  async function watch(folder: string | null): Promise<void> {
    try {
      await host.watchFolder(folder ?? "");
    } catch {
      // Without a watcher the folder is still safe: every save compares before it replaces.
    }
  }

  /** Adopts what was read from the folder as the journal. */
  function adoptFiles(tree: Tree): SidecarStatus {
    const loaded = filesToState(tree.files);
    store.replaceState(loaded.state, DiskRecord.fromTree(tree));
    held = null;
    void watch(store.getDataDir());
    return loaded.sidecar;
  }
  /** The journal starts empty and without a folder, so no save can write anywhere. */
  function startWithoutFolder(message: string): void {
    store.replaceState(emptyJournalState());
    store.setPersistError(message);
  }

  /**
   * Adopts a successful read of the start-up folder. A folder not yet remembered is remembered
   * meanwhile: the journal is shown without waiting for it, and `remembering` settles once it is.
   */
  function adoptTree(folder: string, tree: Tree, remembered: boolean): void {
    if (tree.missing && remembered) {
      store.replaceState(emptyJournalState());
      store.setPersistError(FOLDER_UNREADABLE_TEXT);
      return;
    }
    const sidecar = adoptFiles(tree);
    const warning = sidecarWarning(sidecar);
    const journalFiles = sidecar !== "missing" || looksLikeJournalTree(Object.keys(tree.files));
    store.setPersistError(journalFiles ? warning : null);
    if (!remembered) remembering = remember(folder);
  }

  async function remember(folder: string): Promise<void> {
    try {
      await host.saveSettings(folder);
    } catch (failure) {
      store.setPersistError(failureText(failure, REMEMBER_FAILED_TEXT));
    }
  }

  /**
   * A folder that exists but could not be read is held: its files were never read, so no
   * save may replace one. "Retry save" reads it again and adopts it when nothing was typed
   * meanwhile; otherwise the changes stay on screen for an empty folder.
   */
  async function readStartupFolder(folder: string, remembered: boolean): Promise<void> {
    let tree: Tree;
    try {
      tree = await host.readTree(folder);
    } catch (failure) {
      store.replaceState(emptyJournalState());
      store.holdSaving(folder);
      held = { folder, remembered };
      store.setPersistError(failureText(failure, FOLDER_UNREADABLE_TEXT));
      return;
    }
    adoptTree(folder, tree, remembered);
  }

  async function retryRead(folder: string, remembered: boolean): Promise<void> {
    let tree: Tree;
    try {
      tree = await host.readTree(folder);
    } catch (failure) {
      if (store.getDataDir() === folder) store.setPersistError(failureText(failure, FOLDER_UNREADABLE_TEXT));
      return;
    }
    if (store.getDataDir() !== folder) return;
    if (store.hasUnsavedChanges()) {
      store.setPersistError(HELD_CHANGES_TEXT);
      return;
    }
    adoptTree(folder, tree, remembered);
    await remembering;
  }

  /**
   * A large journal's first frame, shown (`render`) while the rest is read. Nothing is saved from
   * it: the store's journal takes no change until the whole read is adopted or refused.
   */
  async function showPreview(read: Promise<TreePreview | null> | undefined, render: () => void): Promise<void> {
    const sent = await read?.catch(() => null);
    const preview = sent ? journalPreview(sent, todayKey()) : null;
    if (preview === null) return;
    performance.mark("tarnvale:preview"); // for the start-up benchmark and the desktop tests
    store.showPreview(preview);
    render();
    // The whole journal is asked for only then: its reading would take the page's thread first.
    await page.painted();
  }

  /** Opens the start-up folder; the journal can be shown once this settles, a preview of it where `render` is called before. */
  async function openAtStartup(render: () => void = () => {}): Promise<void> {
    let settings: Settings;
    try {
      settings = await host.loadSettings();
    } catch (failure) {
      startWithoutFolder(failureText(failure, SETTINGS_UNREADABLE_TEXT));
      return;
    }
    const remembered = typeof settings.dataDir === "string";
    let folder: string;
    try {
      folder = remembered ? (settings.dataDir as string) : await host.defaultDataDir();
    } catch (failure) {
      startWithoutFolder(failureText(failure, NO_DEFAULT_FOLDER_TEXT));
      return;
    }
    store.setDataDir(folder);
    await showPreview(host.startupPreview?.(folder), render);
    await readStartupFolder(folder, remembered);
    performance.mark("tarnvale:whole"); // the whole journal is in the store: for the start-up benchmark
  }

  /**
   * The browser's records become the journal. What another tab commits while they are read is
   * taken in right after, so nothing it saved meanwhile is missed. Where the records cannot be
   * read, the local-storage journal (if any) is shown and kept in memory, with the message.
   */
  async function openInBrowser(render: () => void): Promise<void> {
    const records = browser?.records ?? null;
    const early: string[] = [];
    let adopted = false;
    records?.onOtherTab((paths) => {
      if (adopted) void store.otherTabChanged(paths);
      else early.push(...paths);
    });
    try {
      if (records === null) throw new Error(BROWSER_STORAGE_FAILED_TEXT);
      await records.moveIn(browser?.storage ?? null);
      await showPreview(records.readAhead(todayKey()), render);
      const files = await records.readAll();
      store.replaceState(filesToState(files).state, DiskRecord.fromTree({ files }));
    } catch {
      store.replaceState(readLocalJournal(browser?.storage ?? null) ?? emptyJournalState());
      store.setPersistError(BROWSER_STORAGE_FAILED_TEXT);
    }
    adopted = true;
    if (early.length > 0) void store.otherTabChanged(early);
    if (records !== null) {
      const limits = watchStorageLimits(browser?.limits ?? null, (note) => store.setStorageNote(note));
      limits.check();
      store.subscribe(limits.check);
    }
    performance.mark("tarnvale:whole"); // the whole journal is in the store: for the start-up benchmark
  }

  async function loadAtStartup(): Promise<void> {
    await openAtStartup();
    await remembering;
  }

  /** "Retry save": a held folder is read again; otherwise the store writes what the folder lacks. */
  function retrySave(): void {
    if (held !== null && store.isHeld() && held.folder === store.getDataDir()) void retryRead(held.folder, held.remembered);
    else store.retrySave();
  }

  async function finalFlush(): Promise<void> {
    store.commitAllDays();
    await store.flush();
  }

  async function boot(render: () => void): Promise<void> {
    let rendered = false;
    const renderOnce = () => {
      if (!rendered) render();
      rendered = true;
    };
    if (desktop) await openAtStartup(renderOnce);
    else await openInBrowser(renderOnce);
    renderOnce();
    await remembering;
    page.addEventListener("visibilitychange", () => {
      if (page.isHidden()) void store.flush();
    });
    page.addEventListener("pagehide", () => void finalFlush());
    // A refused save, or one still running, would lose text with the page: ask first.
    if (!desktop) page.onBeforeUnload?.(() => store.hasUnsavedChanges());
    if (desktop) {
      host.onFolderChanged((event) => void store.externalChange(event.root, event.paths));
      await window.onCloseRequested(() => void runWithDeadline(finalFlush, () => window.destroy(), CLOSE_DEADLINE_MS));
    }
  }

  async function openFolder(): Promise<void> {
    if (!desktop || store.getDataDir() === null) return;
    try {
      await host.openDataDir();
    } catch (failure) {
      // The host says why (a folder not made yet is not a fault); its text is the one to show.
      store.setPersistError(typeof failure === "string" && failure !== "" ? failure : failureText(failure, OPEN_FOLDER_FAILED_TEXT));
    }
  }

  async function changeFolder(): Promise<void> {
    if (!desktop) return;
    let picked: string | null;
    try {
      picked = await host.pickFolder();
    } catch (failure) {
      store.setPersistError(failureText(failure, PICK_FOLDER_FAILED_TEXT));
      return;
    }
    if (picked === null) return;

    let suspended = false;
    const resume = () => {
      if (suspended) store.resumeSaving();
      suspended = false;
    };
    try {
      // While the last save is failing the folder is not changed; its message stays.
      if (!(await store.flush())) return;
      store.suspendSaving();
      suspended = true;
      const tree = await host.readTree(picked);
      const decision = folderDecision(store.getDataDir(), picked, Object.keys(tree.files));
      if (decision === "same") {
        resume();
        return;
      }
      if (decision === "load") {
        // Loading would drop changes that no folder has taken.
        if (store.hasChangesWithoutFolder()) {
          resume();
          store.setPersistError(UNSAVED_CHANGES_TEXT);
          return;
        }
        await host.saveSettings(picked);
        store.setDataDir(picked);
        const sidecar = adoptFiles(tree);
        resume();
        store.setPersistError(sidecarWarning(sidecar));
        return;
      }
      const previous = store.getDataDir();
      store.setDataDir(picked);
      store.sawFolder(DiskRecord.fromTree(tree));
      store.forceFullRewrite();
      if (await store.flush(true)) {
        await host.saveSettings(picked);
        held = null;
        void watch(picked);
        store.setPersistError(null);
      } else if (previous !== null) {
        store.setDataDir(previous);
      }
      resume();
    } catch (failure) {
      resume();
      store.setPersistError(failureText(failure, CHANGE_FOLDER_FAILED_TEXT));
    }
  }

  return { boot, loadAtStartup, openFolder, changeFolder, finalFlush, retrySave };
}

export type Startup = ReturnType<typeof createStartup>;
