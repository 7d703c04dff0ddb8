// One journal on two computers: two real apps, each with its own home and its own copy of the
// journal folder, kept in step by two Syncthing instances that talk over loopback only. What one
// app writes shows up in the other without a restart; filing on both sides keeps every entry and
// record; edits made while the sync is paused come back together (merged, or a conflict copy
// listed in both rails), and settling the copy on one side settles both.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { makeFiledKey, todayKey } from "../../model/index";
import { killQuietly, launchDesktop, makeSandbox, type DesktopApp, type Sandbox } from "../support/desktop";
import { readFolder, settingsPath, sidecarText, untilFrame, writeFolder } from "../support/journalFolder";
import { startSyncthingPair, type SyncthingPair } from "../support/syncthing";

const TODAY = todayKey();
const DAY = `journals/${TODAY}.md`;
const NOTEBOOK = "notebooks/idea.md";

interface Computer {
  name: string;
  sandbox: Sandbox;
  folder: string;
  app?: DesktopApp;
}

/** Waits for the check to hold; a check that throws (an element gone as the page renders) is tried again. */
async function until(check: () => boolean | Promise<boolean>, what: string, ms = 30_000): Promise<void> {
  const deadline = Date.now() + ms;
  let last: unknown;
  for (;;) {
    try {
      if (await check()) return;
    } catch (e) {
      last = e;
    }
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}${last instanceof Error ? ` (last: ${last.message})` : ""}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

function app(computer: Computer): DesktopApp {
  if (computer.app === undefined) throw new Error(`the app on ${computer.name} is not running`);
  return computer.app;
}

async function editorText(computer: Computer): Promise<string> {
  return app(computer).browser.execute(() => document.querySelector<HTMLTextAreaElement>("textarea.editor-face")?.value ?? "");
}

async function railText(computer: Computer): Promise<string> {
  return app(computer).browser.execute(() => document.querySelector(".rail")?.textContent ?? "");
}

function fileText(computer: Computer, file: string): string | undefined {
  const full = path.join(computer.folder, file);
  return fs.existsSync(full) ? fs.readFileSync(full, "utf8") : undefined;
}

/** The conflict copies of days and notebooks in a folder. */
function copiesIn(computer: Computer): Record<string, string> {
  return Object.fromEntries(Object.entries(readFolder(computer.folder)).filter(([file]) => /\.sync-conflict-|\.conflict-/.test(file)));
}

/** Types at the end of today's text. */
async function typeAtEnd(computer: Computer, text: string): Promise<void> {
  const { browser } = app(computer);
  await (await browser.$("textarea.editor-face")).click();
  await browser.keys(["Control", "End"]);
  await browser.keys(text);
}

async function shiftEnter(computer: Computer): Promise<void> {
  await app(computer).browser.action("key").down("\uE008").down("\uE007").up("\uE007").up("\uE008").perform();
}

/** Files a clip at the end of today's text, choosing the keyword from the slash menu. */
async function fileClip(computer: Computer, text: string): Promise<void> {
  const { browser } = app(computer);
  await typeAtEnd(computer, "\uE007/id");
  await (await browser.$(".slash-menu")).waitForExist({ timeout: 10_000 });
  await browser.keys("\uE007");
  await browser.keys(text);
  await until(async () => (await editorText(computer)).endsWith(`/idea ${text}`), `"${text}" typed on ${computer.name}`);
  await shiftEnter(computer);
}

/** A click in the text closes the rail: the sidebar button opens it again. */
async function showRail(computer: Computer): Promise<void> {
  const { browser } = app(computer);
  if (await browser.$("aside.rail.open").isExisting()) return;
  await (await browser.$("button[aria-label='Show sidebar']")).click();
  await (await browser.$("aside.rail.open")).waitForExist({ timeout: 10_000 });
}

/** Clicks the rail's first day, notebook or copy whose text starts with `label`, once there is one. */
async function openInRail(computer: Computer, label: string): Promise<void> {
  await showRail(computer);
  let clicked = false;
  await until(async () => {
    for (const item of await app(computer).browser.$$("aside.rail .nav-item")) {
      if (!(await item.getText()).startsWith(label)) continue;
      await item.click();
      clicked = true;
      break;
    }
    return clicked;
  }, `"${label}" in the rail on the ${computer.name}`).catch(async (e: Error) => {
    throw new Error(`${e.message}; the rail reads: ${await railText(computer)}`);
  });
}

describe("one journal on two computers through Syncthing", () => {
  const base = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-sync-"));
  const computers: Computer[] = ["laptop", "desktop"].map((name) => {
    const sandbox = makeSandbox();
    return { name, sandbox, folder: path.join(sandbox.root, "Journal") };
  });
  const [laptop, desktop] = computers as [Computer, Computer];
  let pair: SyncthingPair | undefined;

  beforeAll(async () => {
    // The journal starts on the laptop; the desktop's folder gets it through the sync.
    writeFolder(laptop.folder, { [DAY]: "Started on the laptop.\n", "tarnvale.json": sidecarText(["idea"]) });
    fs.mkdirSync(desktop.folder, { recursive: true });
    for (const computer of computers) {
      fs.mkdirSync(path.dirname(settingsPath(computer.sandbox)), { recursive: true });
      fs.writeFileSync(settingsPath(computer.sandbox), JSON.stringify({ dataDir: computer.folder }));
    }
    pair = await startSyncthingPair(base, { a: laptop.folder, b: desktop.folder }, { rescanIntervalS: 5, watcherDelayS: 1 });
    await pair.connected();
    await until(() => fileText(desktop, DAY) === "Started on the laptop.\n", "the journal to reach the desktop");
    await pair.settled();
    for (const computer of computers) {
      computer.app = await launchDesktop(computer.sandbox);
      await untilFrame(computer.app);
      let shown = "";
      await until(async () => (shown = await editorText(computer)) === "Started on the laptop.\n", `today shown on ${computer.name}`).catch((e: Error) => {
        throw new Error(`${e.message}: ${JSON.stringify(shown)} ${JSON.stringify(readFolder(computer.folder))}`);
      });
    }
  }, 120_000);

  afterAll(async () => {
    for (const computer of computers) {
      const running = computer.app;
      if (running === undefined) continue;
      await running.closeWindow().catch(() => undefined);
      const ended = await running.exitStatus().then(
        () => true,
        () => false,
      );
      // Nothing of a run may outlive it: an app that did not close is ended here.
      if (!ended) killQuietly(running.pid());
      await running.quit().catch(() => computer.sandbox.remove());
    }
    await pair?.stop();
    fs.rmSync(base, { recursive: true, force: true });
  }, 60_000);

  it("text typed on one computer shows in the other's open day without a restart, and the reverse", async () => {
    await typeAtEnd(laptop, "Typed on the laptop.");
    const fromLaptop = "Started on the laptop.\nTyped on the laptop.";
    await until(async () => (await editorText(desktop)) === fromLaptop, "the laptop's line on the desktop's screen");

    await typeAtEnd(desktop, "\uE007Answered on the desktop.");
    const both = `${fromLaptop}\nAnswered on the desktop.`;
    await until(async () => (await editorText(laptop)) === both, "the desktop's line on the laptop's screen");
    await until(() => fileText(laptop, DAY) === both && fileText(desktop, DAY) === both, "both folders to hold both lines");
  });

  it("a clip filed on one computer shows in the other's notebook, and both entries and records stay after both file", async () => {
    await fileClip(laptop, "from the laptop");
    const first = `${TODAY} — from the laptop\n\n`;
    await until(() => fileText(desktop, NOTEBOOK) === first, "the laptop's entry in the desktop's folder");
    await openInRail(desktop, "idea");
    await until(
      async () => (await app(desktop).browser.execute(() => document.querySelector<HTMLTextAreaElement>(".desk textarea")?.value ?? "")) === first,
      "the laptop's entry in the desktop's notebook",
    );

    await openInRail(desktop, "Today");
    await until(async () => (await editorText(desktop)).endsWith("/idea from the laptop\n\n"), "today back on the desktop");
    await fileClip(desktop, "from the desktop");
    const entries = `${first}${TODAY} — from the desktop\n\n`;
    const records = [makeFiledKey(TODAY, "idea", "from the laptop"), makeFiledKey(TODAY, "idea", "from the desktop")];
    for (const computer of computers) {
      await until(() => fileText(computer, NOTEBOOK) === entries, `both entries on the ${computer.name}`);
      await until(() => fileText(computer, "tarnvale.json") === sidecarText(["idea"], records), `both records on the ${computer.name}`);
    }
    await pair!.settled();
    expect(Object.keys(copiesIn(laptop))).toEqual([]);
  });

  it("edits of one day made while the sync is paused all survive it, and settling the copy on one side settles both", async () => {
    await pair!.a.pause();
    await pair!.b.pause();
    const before = fileText(laptop, DAY) as string;
    await typeAtEnd(laptop, "\uE007Laptop, while apart.");
    await until(() => fileText(laptop, DAY)?.endsWith("Laptop, while apart.") === true, "the laptop's save");
    // A second apart, so the two versions' times differ as two people's would.
    await new Promise((r) => setTimeout(r, 1000));
    await typeAtEnd(desktop, "\uE007Desktop, while apart.");
    await until(() => fileText(desktop, DAY)?.endsWith("Desktop, while apart.") === true, "the desktop's save");
    expect(fileText(desktop, DAY)?.startsWith(before)).toBe(true);

    await pair!.a.resume();
    await pair!.b.resume();
    await pair!.connected();
    const everyLine = (computer: Computer) => {
      const held = [fileText(computer, DAY) ?? "", ...Object.values(copiesIn(computer))].join("\n");
      return held.includes("Laptop, while apart.") && held.includes("Desktop, while apart.");
    };
    await until(() => computers.every(everyLine), "every line on both computers");
    await pair!.settled();
    await until(() => computers.every(everyLine), "every line on both computers once settled");

    const copies = Object.keys(copiesIn(laptop));
    const merged = ["Laptop, while apart.", "Desktop, while apart."].every((line) => fileText(laptop, DAY)?.includes(line));
    if (copies.length === 0) {
      expect(merged).toBe(true);
      return;
    }
    expect(Object.keys(copiesIn(desktop))).toEqual(copies);
    for (const computer of computers) {
      await until(async () => (await railText(computer)).includes("1 conflicting copy from your other computers"), `the copy listed on the ${computer.name}`);
    }

    // Settled on the laptop: the copy's extra line joins the day, the copy goes to the trash.
    const { browser } = app(laptop);
    await openInRail(laptop, "From device");
    await (await browser.$(".conflict-view")).waitForExist({ timeout: 10_000 });
    expect(await browser.$$(".conflict-line.differs").length).toBeGreaterThan(0);
    await (await browser.$("button=Add the copy's extra lines to the day")).click();
    const settled = (computer: Computer) => {
      const day = fileText(computer, DAY) ?? "";
      return day.includes("Laptop, while apart.") && day.includes("Desktop, while apart.") && Object.keys(copiesIn(computer)).length === 0;
    };
    await until(() => computers.every(settled), "the settled day, and no copy, on both computers");
    await pair!.settled();
    expect(computers.every(settled)).toBe(true);
    expect(fileText(desktop, DAY)).toBe(fileText(laptop, DAY));
    for (const computer of computers) {
      await until(async () => !(await railText(computer)).includes("conflicting cop"), `the rail on the ${computer.name} to drop the copy`);
      await until(async () => (await editorText(computer)) === fileText(computer, DAY), `the settled day on the ${computer.name}'s screen`);
    }
    const trash = path.join(laptop.sandbox.env.XDG_DATA_HOME as string, "Trash", "files");
    expect(fs.readdirSync(trash).some((name) => /\.sync-conflict-/.test(name))).toBe(true);
  });
});
