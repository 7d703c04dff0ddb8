// Real journal folders for desktop tests: written before the app starts, read back after.
import fs from "node:fs";
import path from "node:path";
import { expect } from "vitest";
import { compareStrings } from "../../model/index";
import { makeSandbox, type DesktopApp, type Sandbox } from "./desktop";

export function settingsPath(sandbox: Sandbox): string {
  return path.join(sandbox.env.XDG_CONFIG_HOME as string, "com.fenwold.tarnvale", "settings.json");
}

/** The folder the app opens when it remembers none (unless a test gives the sandbox a user-dirs.dirs). */
export function defaultFolder(sandbox: Sandbox): string {
  return path.join(sandbox.home, "Documents", "Tarnvale");
}

/** Remembers `dataDir` as the journal folder, as the app's settings file does. */
export function rememberFolder(sandbox: Sandbox, dataDir: string): void {
  fs.mkdirSync(path.dirname(settingsPath(sandbox)), { recursive: true });
  fs.writeFileSync(settingsPath(sandbox), JSON.stringify({ dataDir }));
}

export function sidecarText(keywords: readonly string[], filed: readonly string[] = []): string {
  return `${JSON.stringify({ version: 2, keywords, filed }, null, 2)}\n`;
}

/** Writes the files (folder-relative paths) under the folder. */
export function writeFolder(folder: string, files: Record<string, string>): void {
  for (const [file, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, file)), { recursive: true });
    fs.writeFileSync(path.join(folder, file), text);
  }
}

/** Every file under a folder, by folder-relative path with forward slashes. */
export function readFolder(folder: string): Record<string, string> {
  if (!fs.existsSync(folder)) return {};
  const files: Record<string, string> = {};
  for (const entry of fs.readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const full = path.join(entry.parentPath, entry.name);
    files[path.relative(folder, full).split(path.sep).join("/")] = fs.readFileSync(full, "utf8");
  }
  return files;
}

/** A sandbox that remembers `dataDir` (as written there) and whose folder holds the files. */
export function sandboxWithJournal(
  files: Record<string, string>,
  dataDir?: (folder: string) => string,
  options?: Parameters<typeof makeSandbox>[1],
) {
  const sandbox = makeSandbox(undefined, options);
  const folder = path.join(sandbox.root, "Journal");
  writeFolder(folder, files);
  rememberFolder(sandbox, dataDir ? dataDir(folder) : folder);
  return { sandbox, folder };
}

/** Waits until the folder holds exactly these files. */
export async function untilFolder(folder: string, expected: Record<string, string>, ms = 20_000): Promise<void> {
  const deadline = Date.now() + ms;
  while (JSON.stringify(sorted(readFolder(folder))) !== JSON.stringify(sorted(expected))) {
    if (Date.now() > deadline) {
      expect(readFolder(folder)).toEqual(expected);
      return;
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

function sorted(files: Record<string, string>): Array<[string, string]> {
  return Object.entries(files).sort(([a], [b]) => compareStrings(a, b));
}

export async function quitApp(app: DesktopApp): Promise<void> {
  await app.quit().catch(() => app.sandbox.remove());
}

/** Waits for the page's frame to be shown. */
export async function untilFrame(app: DesktopApp): Promise<void> {
  // A large journal's first frame takes no input until the whole journal is read.
  await (await app.browser.$('.app:not([aria-busy="true"]) aside.rail')).waitForExist({ timeout: 30_000 });
}
