// Script in the page gets no path on trust: in the real app every command that acts on a folder
// or a file refuses one the person did not choose, and "Open folder" shows only the journal
// folder, whatever the page sends with it.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { hostCall, launchDesktop, makeSandbox, type DesktopApp } from "../support/desktop";
import { defaultFolder, quitApp, readFolder, settingsPath, untilFrame, writeFolder } from "../support/journalFolder";

const NOT_THE_JOURNAL_FOLDER = "This folder is not the journal folder.";
const NOT_A_CHOSEN_FILE = "This file was not chosen in a file dialog.";
const NOT_MADE_YET = "The journal folder does not exist yet: it is made when you first write.";
const OTHER_JOURNAL = { "journals/2024-01-01.md": "not the page's to read\n", "tarnvale.json": "{}\n" };

let app: DesktopApp;
let journal = ""; // the default folder, where the page keeps its journal
let other = ""; // another journal in the same home
let opened = ""; // the stand-in opener's record: its argument count and first argument, a line per start

const home = (...parts: string[]) => path.join(app.sandbox.home, ...parts);

function openerStarts(): string[] {
  return fs.existsSync(opened) ? fs.readFileSync(opened, "utf8").split("\n").filter(Boolean) : [];
}

async function railButton(text: string) {
  return app.browser.$(`//aside[contains(@class,'rail')]//button[normalize-space()='${text}']`);
}

async function until(check: () => boolean, what: string, ms = 15_000) {
  const deadline = Date.now() + ms;
  while (!check()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

beforeAll(async () => {
  const sandbox = makeSandbox();
  // A stand-in xdg-open first on the app's PATH.
  const bin = path.join(sandbox.root, "bin");
  opened = path.join(sandbox.root, "opened");
  fs.mkdirSync(bin);
  fs.writeFileSync(path.join(bin, "xdg-open"), `#!/bin/sh\nprintf '%s %s\\n' "$#" "$1" >> '${opened}'\n`, { mode: 0o755 });
  sandbox.env.PATH = `${bin}:${sandbox.env.PATH}`;
  journal = defaultFolder(sandbox);
  other = path.join(sandbox.home, "Other journal");
  writeFolder(other, OTHER_JOURNAL);
  writeFolder(path.join(sandbox.home, ".ssh"), { id_ed25519: "private key\n" });
  app = await launchDesktop(sandbox);
  await untilFrame(app);
});

afterAll(async () => {
  if (app) await quitApp(app);
});

describe("what the page may name", () => {
  it("Open folder says the journal folder is not made yet, and makes nothing", async () => {
    await (await railButton("Open folder")).click();
    const error = await app.browser.$(".rail-error p");
    await error.waitForExist({ timeout: 10_000 });
    expect(await error.getText()).toBe(NOT_MADE_YET);
    expect(fs.existsSync(journal)).toBe(false);
    expect(openerStarts()).toEqual([]);
  });

  it("refuses every file and folder command outside the journal folder and the files chosen in a dialog", async () => {
    const settingsBefore = fs.readFileSync(settingsPath(app.sandbox), "utf8");
    const secret = home(".ssh", "id_ed25519");
    const autostart = home(".config", "autostart", "x.desktop");
    const planted = { "journals/2024-01-02.md": "planted\n" };
    const cases: Array<[string, Record<string, unknown>, string]> = [
      ["read_text_file", { path: secret }, NOT_A_CHOSEN_FILE],
      ["write_text_file", { path: autostart, contents: "[Desktop Entry]\nExec=touch /tmp/ran\n" }, NOT_A_CHOSEN_FILE],
      ["read_tree", { root: other }, NOT_THE_JOURNAL_FOLDER],
      ["read_tree", { root: path.join(journal, "..", "..", "Other journal") }, NOT_THE_JOURNAL_FOLDER],
      ["read_tree", { root: home(".ssh") }, NOT_THE_JOURNAL_FOLDER],
      ["read_files", { root: other, paths: ["journals/2024-01-01.md"] }, NOT_THE_JOURNAL_FOLDER],
      ["write_files", { root: other, files: planted }, NOT_THE_JOURNAL_FOLDER],
      ["write_files", { root: other, files: planted, expected: { "journals/2024-01-02.md": null } }, NOT_THE_JOURNAL_FOLDER],
      ["write_files", { root: home(".config", "autostart"), files: planted }, NOT_THE_JOURNAL_FOLDER],
      ["remove_files", { root: other, paths: ["journals/2024-01-01.md"] }, NOT_THE_JOURNAL_FOLDER],
      ["remove_files", { root: other, paths: ["tarnvale.json"], expected: { "tarnvale.json": "{}\n" } }, NOT_THE_JOURNAL_FOLDER],
      ["watch_folder", { root: other }, NOT_THE_JOURNAL_FOLDER],
      ["save_settings", { dataDir: other }, NOT_THE_JOURNAL_FOLDER],
    ];
    for (const [cmd, args, error] of cases) {
      expect({ cmd, args, answer: await hostCall(app.browser, cmd, args) }).toEqual({ cmd, args, answer: { rejected: error, isError: false } });
    }
    expect(readFolder(other)).toEqual(OTHER_JOURNAL);
    expect(fs.readFileSync(secret, "utf8")).toBe("private key\n");
    expect(fs.existsSync(home(".config", "autostart"))).toBe(false);
    expect(fs.readFileSync(settingsPath(app.sandbox), "utf8")).toBe(settingsBefore);
    expect(fs.existsSync(home(".local", "share", "Trash", "files"))).toBe(false);
  });

  it("Open folder opens the journal folder as its file URI, whatever the page sends", async () => {
    // The first save makes the folder.
    await (await app.browser.$("textarea.editor-face")).addValue("Written here.");
    await until(() => fs.existsSync(path.join(journal, "journals", `${todayKey()}.md`)), "the first save");
    const sent = [{ path: "https://example.com/" }, { path: "file:///etc/passwd" }, { path: "smb://host/share" }, { path: "mailto:a@example.com" }, { path: "-x" }, { path: "https:" }, undefined];
    for (const args of sent) expect(await hostCall(app.browser, "open_data_dir", args)).toEqual({ value: null });
    await (await railButton("Open folder")).click();
    // The sandbox's temporary name needs no escaping in a URI.
    const uri = `file://${journal}`;
    await until(() => openerStarts().length >= sent.length + 1, "every start of the opener");
    expect(openerStarts()).toEqual(Array.from({ length: sent.length + 1 }, () => `1 ${uri}`));
    // Nothing named after what the page sent was made where the app runs.
    const cwd = fs.readlinkSync(`/proc/${app.pid()}/cwd`);
    expect(fs.existsSync(path.join(cwd, "https:"))).toBe(false);
    expect(fs.existsSync(path.join(cwd, "-x"))).toBe(false);
  });
});
