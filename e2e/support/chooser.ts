// The real GTK file choosers of the app, answered with key presses through xdotool. No window
// manager runs under Xvfb, so the chooser is found among the app's windows and focused by hand.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import type { DesktopApp, Sandbox } from "./desktop";

/** The choosers' own setting: start in a folder, not in "Recent", where a typed location goes nowhere. */
export function withChooserSettings(sandbox: Sandbox): Sandbox {
  sandbox.env.GSETTINGS_BACKEND = "keyfile";
  const settings = path.join(sandbox.env.XDG_CONFIG_HOME!, "glib-2.0/settings");
  fs.mkdirSync(settings, { recursive: true });
  fs.writeFileSync(path.join(settings, "keyfile"), "[org/gtk/settings/file-chooser]\nstartup-mode='cwd'\n");
  return sandbox;
}

const pause = (ms: number) => new Promise((r) => setTimeout(r, ms));

export function choosers(app: DesktopApp) {
  const xdotool = (...args: string[]) =>
    execFileSync("xdotool", args, { env: app.sandbox.env, encoding: "utf8", timeout: 20_000 }).trim();
  // A window that goes away during a search makes xdotool fail (BadWindow): ask again.
  const visibleWindows = (): string[] => {
    for (let attempt = 0; ; attempt++) {
      try {
        return xdotool("search", "--onlyvisible", "--pid", String(app.pid()), "").split("\n").filter(Boolean);
      } catch (error) {
        if (attempt >= 5) throw error;
      }
    }
  };
  const windowName = (id: string) => {
    try {
      return xdotool("getwindowname", id);
    } catch {
      return ""; // gone already
    }
  };
  const isOpen = (id: string) => visibleWindows().includes(id);

  /** The chooser's window: a named visible window of the app that was not there before. */
  async function chooserWindow(before: readonly string[]): Promise<string> {
    for (let i = 0; i < 400; i++) {
      // GTK also maps 1 × 1 helper windows without a name; the chooser's toplevel has one.
      const fresh = visibleWindows().find((id) => !before.includes(id) && windowName(id) !== "");
      if (fresh) {
        // Mapped is not yet ready for keys: let it finish showing and settle its own focus.
        await pause(1000);
        return fresh;
      }
      await pause(50);
    }
    throw new Error("no file chooser appeared");
  }

  /** Presses Return until the chooser has gone: the first may only take the entry's completion. */
  async function confirm(id: string) {
    for (let i = 0; i < 3 && isOpen(id); i++) {
      xdotool("key", "Return");
      for (let j = 0; j < 20 && isOpen(id); j++) await pause(100);
    }
    if (isOpen(id)) throw new Error("the file chooser did not take the answer");
  }

  return {
    /**
     * Starts `open` (which shows a chooser and may wait for it), types the path into the
     * chooser's location (or, for a save dialog, its name field) and confirms.
     */
    async answer(open: () => Promise<unknown>, target: string, kind: "folder" | "open" | "save"): Promise<void> {
      const before = visibleWindows();
      const opening = open();
      const id = await chooserWindow(before);
      xdotool("windowfocus", "--sync", id);
      if (kind === "save") xdotool("key", "ctrl+a");
      else xdotool("key", "ctrl+l");
      xdotool("type", "--delay", "20", target);
      await pause(300);
      await confirm(id);
      await opening;
    },
  };
}
