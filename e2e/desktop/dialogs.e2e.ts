// The native file choosers of the real app, opened from the page and answered with real key presses.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostCall, launchDesktop, makeSandbox, type DesktopApp } from "../support/desktop";

let app: DesktopApp;

function xdotool(...args: string[]): string {
  return execFileSync("xdotool", args, { env: app.sandbox.env, encoding: "utf8", timeout: 20_000 }).trim();
}

function visibleWindows(): string[] {
  return xdotool("search", "--onlyvisible", "--pid", String(app.pid()), "").split("\n").filter(Boolean);
}

/** The chooser's X window: a named visible window of the app that was not there before it opened. */
async function chooserWindow(before: readonly string[]): Promise<string> {
  for (let i = 0; i < 200; i++) {
    // GTK also maps 1 × 1 helper windows without a name; the chooser's toplevel has one.
    const fresh = visibleWindows().find((id) => !before.includes(id) && xdotool("getwindowname", id) !== "");
    if (fresh) {
      // Mapped is not yet ready for keys: let the chooser finish showing and settle its own focus.
      await new Promise((r) => setTimeout(r, 1000));
      return fresh;
    }
    await new Promise((r) => setTimeout(r, 50));
  }
  throw new Error("no file chooser appeared");
}

/** Opens a chooser through the page and gives it the keyboard focus (no window manager runs under Xvfb). */
async function openChooser(cmd: string, args?: unknown) {
  const before = visibleWindows();
  const answer = hostCall(app.browser, cmd, args);
  xdotool("windowfocus", "--sync", await chooserWindow(before));
  // Wrapped, so that awaiting the chooser does not also wait for its answer.
  return { answer };
}

function press(...keys: string[]) {
  xdotool("key", "--delay", "50", ...keys);
}

/** The text the chooser's focused entry shows, read through the accessibility-free route: the clipboard. */
async function selectedNameText(): Promise<string> {
  xdotool("key", "ctrl+a", "ctrl+c");
  await new Promise((r) => setTimeout(r, 200));
  return execFileSync("xclip", ["-o", "-selection", "clipboard"], { env: app.sandbox.env, encoding: "utf8" });
}

describe("native dialogs", () => {
  beforeAll(async () => {
    // The chooser's own setting: start in a folder, not in "Recent", where a typed location goes nowhere.
    const sandbox = makeSandbox();
    sandbox.env.GSETTINGS_BACKEND = "keyfile";
    const settings = path.join(sandbox.env.XDG_CONFIG_HOME!, "glib-2.0/settings");
    fs.mkdirSync(settings, { recursive: true });
    fs.writeFileSync(path.join(settings, "keyfile"), "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
    app = await launchDesktop(sandbox);
    await app.browser.waitUntil(async () => (await app.browser.execute(() => document.readyState)) === "complete");
  });
  afterAll(async () => app?.quit());

  it.each([
    ["pick_folder", undefined],
    ["pick_open_file", undefined],
    ["pick_save_file", { defaultName: "tarnvale-2026-12-15.md" }],
  ])("%s cancelled with Escape resolves null", async (cmd, args) => {
    const { answer } = await openChooser(cmd, args);
    press("Escape");
    expect(await answer).toEqual({ value: null });
  });

  it("the save dialog holds the default name in its name field", async () => {
    const { answer } = await openChooser("pick_save_file", { defaultName: "tarnvale-2026-12-15.md" });
    const shown = await selectedNameText();
    press("Escape");
    expect(shown).toBe("tarnvale-2026-12-15.md");
    expect(await answer).toEqual({ value: null });
  });

  it("a folder typed into the folder chooser comes back as its absolute path, which the host then acts in", async () => {
    const folder = path.join(app.sandbox.root, "chosen journal");
    fs.mkdirSync(folder);
    fs.writeFileSync(path.join(folder, "tarnvale.json"), "{}");
    const read = () => hostCall(app.browser, "read_tree", { root: folder });
    expect(await read()).toEqual({ rejected: "This folder is not the journal folder.", isError: false });
    const { answer } = await openChooser("pick_folder");
    press("ctrl+l");
    xdotool("type", "--delay", "20", folder);
    await new Promise((r) => setTimeout(r, 300));
    // The first Return takes the entry's completion, the second confirms the dialog.
    xdotool("key", "Return");
    await new Promise((r) => setTimeout(r, 300));
    xdotool("key", "Return");
    expect(await answer).toEqual({ value: folder });
    expect(await read()).toEqual({ value: { files: { "tarnvale.json": "{}" }, missing: false, unreadable: {} } });
  });
});
