// The page in Chromium as the desktop app runs it: a stand-in host object, injected before the
// page's scripts, keeps a journal folder in the page's memory and answers the folder commands
// the way the host does (writes compared with what they expect). Another program's write is a
// change of that folder followed by the watcher's event, as the host delivers it.
import type { BrowserContext, Page } from "playwright-core";

export const STAND_IN_FOLDER = "/stand-in/journal";

/** Plain script text: it runs in the page before any of the page's own code. */
function hostScript(folder: string, files: Record<string, string>): string {
  return String.raw`
(() => {
  const root = ${JSON.stringify(folder)};
  const files = new Map(Object.entries(${JSON.stringify(files)}));
  const listeners = new Set();
  const pick = (paths) => Object.fromEntries(paths.filter((p) => files.has(p)).map((p) => [p, files.get(p)]));
  const unchanged = (expected) => Object.keys(expected).filter((p) => (files.get(p) ?? null) !== expected[p]);
  const commands = {
    load_settings: () => ({ dataDir: root }),
    read_tree: () => ({ files: Object.fromEntries(files), missing: false, unreadable: {} }),
    read_files: ({ paths }) => ({ files: pick(paths), unreadable: {}, absent: paths.filter((p) => !files.has(p)) }),
    write_files: ({ files: written, expected }) => {
      const changed = expected === undefined ? [] : unchanged(expected);
      for (const [path, text] of Object.entries(written)) if (!changed.includes(path)) files.set(path, text);
      return { changed };
    },
    remove_files: ({ paths, expected }) => {
      const changed = expected === undefined ? [] : unchanged(expected);
      for (const path of paths) if (!changed.includes(path)) files.delete(path);
      return { changed };
    },
  };
  window.__tarnvaleHost = {
    invoke: (cmd, args) => Promise.resolve(commands[cmd] ? commands[cmd](args ?? {}) : null),
    onCloseRequested: () => () => {},
    onFolderChanged: (listener) => {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    destroy: () => Promise.resolve(),
  };
  window.__standInFolder = {
    read: (path) => files.get(path) ?? null,
    writeOutside: (path, text) => {
      files.set(path, text);
      for (const listener of listeners) listener({ root, paths: [path] });
    },
  };
})();
`;
}

/** Opens the page in the context on a stand-in host whose folder holds the files. */
export async function openOnStandInHost(context: BrowserContext, url: string, files: Record<string, string>): Promise<Page> {
  await context.addInitScript({ content: hostScript(STAND_IN_FOLDER, files) });
  const page = await context.newPage();
  await page.goto(url);
  return page;
}

/** Another program writes the file; the watcher reports it. */
export async function writeOutside(page: Page, path: string, text: string): Promise<void> {
  await page.evaluate(
    ([p, t]) => (window as unknown as { __standInFolder: { writeOutside(p: string, t: string): void } }).__standInFolder.writeOutside(p, t),
    [path, text] as const,
  );
}

/** The file's text in the stand-in folder, or null. */
export async function folderText(page: Page, path: string): Promise<string | null> {
  return page.evaluate((p) => (window as unknown as { __standInFolder: { read(p: string): string | null } }).__standInFolder.read(p), path);
}
