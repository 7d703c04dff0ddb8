// Hostile markup in the real app: day, notebook, keyword and folder name text that looks like
// HTML, a template or script stays text in every view, runs nothing, and leaves the files as they were.
import fs from "node:fs";
import path from "node:path";
import { afterEach, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { launchDesktop, makeSandbox, type DesktopApp } from "../support/desktop";
import { HOSTILE, hostileJournal, probe, type Probe } from "../support/hostileMarkup";
import { quitApp, readFolder, settingsPath, sidecarText, untilFrame, writeFolder } from "../support/journalFolder";

let app: DesktopApp | undefined;
afterEach(async () => {
  if (app) await quitApp(app);
  app = undefined;
});

it("shows markup in day, notebook, keyword and folder name as text and runs none of it", async () => {
  const today = todayKey();
  const journal = hostileJournal(today);
  const sandbox = makeSandbox();
  // A folder name may hold markup too (not "/"); the rail shows the folder's name and path.
  const folder = path.join(sandbox.root, HOSTILE[0]);
  const files = {
    [`journals/${today}.md`]: journal.day,
    "notebooks/idea.md": journal.notebook,
    "tarnvale.json": sidecarText(journal.keywords, journal.filed),
  };
  writeFolder(folder, files);
  fs.mkdirSync(path.dirname(settingsPath(sandbox)), { recursive: true });
  fs.writeFileSync(settingsPath(sandbox), JSON.stringify({ dataDir: folder }));

  app = await launchDesktop(sandbox);
  await untilFrame(app);
  const browser = app.browser;
  const look = () => browser.execute(probe) as Promise<Probe>;
  await browser.waitUntil(async () => ((await look()).layerText ?? "").includes("after"), { timeout: 30_000, interval: 200 });

  const day = await look();
  expect(day.editorValue).toBe(journal.day);
  for (const piece of HOSTILE) expect(day.layerText).toContain(piece);
  expect(day.injected).toEqual([]);
  expect(day.keywordSlugs).toEqual(["/idea"]);
  expect(await browser.execute(() => [".rail-static", ".rail-path"].map((sel) => document.querySelector(sel)?.textContent))).toEqual([HOSTILE[0], folder]);

  await (await browser.$("//aside//button[normalize-space()='idea']")).click();
  await (await browser.$("textarea.notebook-face")).waitForExist({ timeout: 30_000 });
  await (await browser.$('input[placeholder="Search this notebook"]')).setValue("</textarea>");
  await (await browser.$(".notebook-hits .search-hit")).waitForExist({ timeout: 30_000 });

  const notebook = await look();
  expect(notebook.notebookValue).toBe(journal.notebook);
  expect(notebook.hitsText).toBe(`${journal.notebook}\n`);
  expect(notebook.hitTags).toEqual(["mark"]);
  expect(notebook.injected).toEqual([]);
  expect(notebook.pwned).toBe("undefined");

  // Closing saves what is pending; the markup went back to disk byte for byte. The sidecar
  // is left out: the keyword that is not a name may be dropped from it.
  await app.closeWindow();
  await app.exitStatus(30_000);
  const after = readFolder(folder);
  expect(after[`journals/${today}.md`]).toBe(journal.day);
  expect(after["notebooks/idea.md"]).toBe(journal.notebook);
});
