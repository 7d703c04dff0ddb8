// "Change folder", "Export markdown" and "Import markdown" in the real app, each answered in
// the real GTK chooser with typed paths, against real folders.
import fs from "node:fs";
import path from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { dayLabel, todayKey } from "../../model/index";
import { choosers, withChooserSettings } from "../support/chooser";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import {
  quitApp,
  readFolder,
  sandboxWithJournal,
  settingsPath,
  sidecarText,
  untilFolder,
  untilFrame,
  writeFolder,
} from "../support/journalFolder";

const JOURNAL = {
  "journals/2025-03-04.md": "Morning.\n/idea foo\n\nmore\n",
  "journals/2025-03-01.md": "An older day.\n",
  "notebooks/idea.md": "2025-03-04 — foo\n\n",
  "tarnvale.json": sidecarText(["idea"], ["2025-03-04\nidea\nfoo"]),
};

let app: DesktopApp | undefined;
afterEach(async () => {
  if (app) await quitApp(app);
  app = undefined;
});

async function start(dataDir?: (folder: string) => string) {
  const { sandbox, folder } = sandboxWithJournal(JOURNAL, dataDir);
  withChooserSettings(sandbox);
  app = await launchDesktop(sandbox);
  await untilFrame(app);
  return { app, folder, root: sandbox.root };
}

async function railButton(app: DesktopApp, text: string) {
  return app.browser.$(`//aside[contains(@class,'rail')]//button[normalize-space()='${text}']`);
}

async function railTexts(app: DesktopApp, selector: string): Promise<string[]> {
  return app.browser.execute((sel) => [...document.querySelectorAll(sel)].map((el) => (el.textContent ?? "").trim()), selector);
}

describe("Change folder", () => {
  it("to an empty folder writes the whole journal there, and later edits go there", async () => {
    const { app, folder, root } = await start();
    const target = path.join(root, "Empty folder");
    fs.mkdirSync(target);
    await choosers(app).answer(async () => (await railButton(app, "Change folder")).click(), target, "folder");

    await untilFolder(target, JOURNAL);
    await app.browser.waitUntil(async () => (await railTexts(app, ".rail-path")).join() === target, { timeout: 20_000 });
    expect(await railTexts(app, ".rail-files .rail-static")).toEqual(["Empty folder"]);
    expect(JSON.parse(fs.readFileSync(settingsPath(app.sandbox), "utf8"))).toEqual({ dataDir: target });
    expect(await railTexts(app, ".rail-error")).toEqual([]);

    const field = await app.browser.$("textarea.editor-face");
    await field.addValue("Written after the switch.");
    await untilFolder(target, { ...JOURNAL, [`journals/${todayKey()}.md`]: "Written after the switch." });
    expect(readFolder(folder)).toEqual(JOURNAL);
  });

  it("to a folder holding another journal loads it and leaves the old one as it was", async () => {
    const { app, folder, root } = await start();
    const other = path.join(root, "Other");
    const otherJournal = {
      "journals/2024-07-09.md": "Elsewhere.\n",
      "notebooks/plan.md": "2024-07-09 — x\n\n",
      "tarnvale.json": sidecarText(["plan"]),
    };
    writeFolder(other, otherJournal);
    await choosers(app).answer(async () => (await railButton(app, "Change folder")).click(), other, "folder");

    await app.browser.waitUntil(async () => (await railTexts(app, ".keyword-row")).join() === "/plan", { timeout: 20_000 });
    expect(await railTexts(app, ".rail-section:nth-of-type(1) > ul .nav-item")).toContain(dayLabel("2024-07-09"));
    expect(await railTexts(app, ".rail-files .rail-static")).toEqual(["Other"]);
    expect(JSON.parse(fs.readFileSync(settingsPath(app.sandbox), "utf8"))).toEqual({ dataDir: other });
    expect(readFolder(other)).toEqual(otherJournal);
    expect(readFolder(folder)).toEqual(JOURNAL);
  });

  it("to the same folder written differently changes nothing", async () => {
    const { app, folder } = await start((dir) => `${dir}//`);
    const settingsBefore = fs.readFileSync(settingsPath(app.sandbox), "utf8");
    const old = new Date("2020-01-01T00:00:00Z");
    for (const file of Object.keys(JOURNAL)) fs.utimesSync(path.join(folder, file), old, old);
    expect(await railTexts(app, ".rail-files .rail-static")).toEqual(["Journal"]);
    expect(await railTexts(app, ".rail-path")).toEqual([`${folder}//`]);

    await choosers(app).answer(async () => (await railButton(app, "Change folder")).click(), folder, "folder");
    // Give a wrongly started save its time to show.
    await new Promise((r) => setTimeout(r, 1500));
    expect(readFolder(folder)).toEqual(JOURNAL);
    for (const file of Object.keys(JOURNAL)) expect(fs.statSync(path.join(folder, file)).mtime).toEqual(old);
    expect(fs.readFileSync(settingsPath(app.sandbox), "utf8")).toBe(settingsBefore);
    expect(await railTexts(app, ".rail-path")).toEqual([`${folder}//`]);
    expect(await railTexts(app, ".rail-error")).toEqual([]);
  });
});

describe("export and import", () => {
  it("round-trip the journal through the save and open dialogs", async () => {
    const { app, folder, root } = await start();
    const exported = path.join(root, "exports", "journal-export.md");
    fs.mkdirSync(path.dirname(exported));
    await choosers(app).answer(async () => (await railButton(app, "Export markdown")).click(), exported, "save");
    await app.browser.waitUntil(() => fs.existsSync(exported), { timeout: 20_000 });
    const document = fs.readFileSync(exported, "utf8");
    expect(document.startsWith("# Tarnvale\n\n## Keywords\n\n- /idea\n")).toBe(true);
    expect(document).toContain("### 2025-03-04\n\nMorning.\n/idea foo\n\nmore\n");

    // Change the journal, then bring the export back.
    const input = await app.browser.$("#new-keyword");
    await input.setValue("later");
    await (await railButton(app, "Add")).click();
    await untilFolder(folder, { ...JOURNAL, "tarnvale.json": sidecarText(["idea", "later"], ["2025-03-04\nidea\nfoo"]) });

    await choosers(app).answer(async () => (await railButton(app, "Import markdown")).click(), exported, "open");
    await (await (await app.browser.$(".confirm-dialog")).$("button=Replace")).click();
    await untilFolder(folder, JOURNAL);
    expect(await railTexts(app, ".keyword-row")).toEqual(["/idea"]);
    expect(await railTexts(app, ".rail-error")).toEqual([]);
  });

  it("lose nothing: texts that look like the document's own headings, and a clip still open, arrive in a fresh folder as they were", async () => {
    const journal = {
      "journals/2024-12-24.md": "Plans:\n### 2025-01-02\nback to work\n# Tarnvale\n",
      "journals/2025-01-02.md": "First day back.\n",
      "journals/2025-03-05.md": "Morning.\n/books Dune",
      "notebooks/idea.md": "2025-03-04 — foo\n\n## Journal\n### /etc/hosts\n### /idea\n\\### 2025-01-02\n\n",
      "tarnvale.json": sidecarText(["idea", "books"], []),
    };
    const first = sandboxWithJournal(journal);
    withChooserSettings(first.sandbox);
    app = await launchDesktop(first.sandbox);
    await untilFrame(app);
    const exported = path.join(first.sandbox.root, "journal-export.md");
    await choosers(app).answer(async () => (await railButton(app!, "Export markdown")).click(), exported, "save");
    await app.browser.waitUntil(() => fs.existsSync(exported), { timeout: 20_000 });
    const document = fs.readFileSync(exported, "utf8");
    const fresh = sandboxWithJournal({});
    withChooserSettings(fresh.sandbox);
    fs.copyFileSync(exported, path.join(fresh.sandbox.root, "journal-export.md"));
    await quitApp(app);
    app = await launchDesktop(fresh.sandbox);
    await untilFrame(app);
    // An empty journal is replaced without a question.
    await choosers(app).answer(async () => (await railButton(app!, "Import markdown")).click(), path.join(fresh.sandbox.root, "journal-export.md"), "open");
    const days: Record<string, string> = { ...journal };
    delete days["tarnvale.json"];
    // The open clip was filed by the export, as leaving its day files it; a day gets its final line break.
    const expected = { ...days, "journals/2025-03-05.md": "Morning.\n/books Dune\n", "notebooks/books.md": "2025-03-05 — Dune\n\n" };
    // The sidecar comes last in a save, after the days and notebooks it records.
    const sidecarFile = path.join(fresh.folder, "tarnvale.json");
    await app.browser.waitUntil(() => fs.existsSync(sidecarFile) && fs.readFileSync(sidecarFile, "utf8").includes("Dune"), { timeout: 20_000 });
    const { "tarnvale.json": sidecar, ...imported } = readFolder(fresh.folder);
    expect(imported, document).toEqual(expected);
    expect(JSON.parse(sidecar!).keywords).toEqual(["idea", "books"]);
    expect(JSON.parse(sidecar!).filed).toEqual(["2025-03-05\nbooks\nDune"]);
  });
});
