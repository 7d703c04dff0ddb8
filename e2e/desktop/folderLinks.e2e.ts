// Links planted in the shared journal folder, in the real app: nothing outside the folder is shown,
// copied into it or written, and the folder's own entries stay as they were.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, readFolder, sandboxWithJournal, sidecarText, untilFrame } from "../support/journalFolder";

const TODAY = todayKey();
const DAY = `journals/${TODAY}.md`;
const SECRET = "-----BEGIN OPENSSH PRIVATE KEY-----\nnot for the journal\n";

async function until(check: () => boolean | Promise<boolean>, what: string, ms = 15_000): Promise<void> {
  const deadline = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

const editorText = (app: DesktopApp) =>
  app.browser.execute(() => document.querySelector<HTMLTextAreaElement>("textarea.editor-face")?.value ?? "");
// The sidebar's notes are read whether or not the sidebar is open at the window's width.
const pageText = (app: DesktopApp) => app.browser.execute(() => document.body.textContent ?? "");

async function typeInToday(app: DesktopApp, keys: string): Promise<void> {
  await (await app.browser.$("textarea.editor-face")).click();
  await app.browser.keys(["Control", "End"]);
  await app.browser.keys(keys);
}

/** Closes the window as a person does; the page files and saves everything before it goes. */
async function closeApp(app: DesktopApp): Promise<void> {
  await app.closeWindow();
  expect(await app.exitStatus()).toBe(0);
}

/** A journal folder "Journal" in the sandbox, with "secret" and the folder "Notes" beside it, outside. */
function journalBesideOutside(files: Record<string, string>) {
  const made = sandboxWithJournal(files);
  const outside = made.sandbox.root;
  fs.writeFileSync(path.join(outside, "secret"), SECRET);
  fs.mkdirSync(path.join(outside, "Notes"));
  const link = (target: string, at: string) => {
    fs.mkdirSync(path.dirname(path.join(made.folder, at)), { recursive: true });
    fs.symlinkSync(target, path.join(made.folder, at));
  };
  const outsideUntouched = () => {
    expect(fs.readFileSync(path.join(outside, "secret"), "utf8")).toBe(SECRET);
    expect(fs.readdirSync(path.join(outside, "Notes"))).toEqual([]);
  };
  return { ...made, link, outsideUntouched };
}

/** No file in the folder holds anything of the secret. */
function noSecretIn(folder: string): void {
  for (const [file, text] of Object.entries(readFolder(folder))) expect(text, file).not.toContain("PRIVATE KEY");
}

describe("links planted in the journal folder", () => {
  it("a day, a notebook and the sidecar that lead outside are listed as unreadable, shown empty and never written", async () => {
    const { sandbox, folder, link, outsideUntouched } = journalBesideOutside({ "journals/2024-01-02.md": "an ordinary day\n" });
    link("../../secret", DAY);
    link("/proc/self/environ", "notebooks/env.md");
    link("../secret", "tarnvale.json");
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await pageText(app)).includes(`${DAY} cannot be read (a link to outside the journal folder)`), "the day listed");
      const shown = await pageText(app);
      expect(shown).toContain("notebooks/env.md cannot be read (a link to outside the journal folder)");
      expect(shown).toContain("tarnvale.json cannot be read (a link to outside the journal folder)");
      expect(shown).not.toContain("PRIVATE KEY");
      expect(shown).not.toContain("HOME=");
      expect(await editorText(app)).toBe("");
      await typeInToday(app, "x");
      await closeApp(app);
      outsideUntouched();
      for (const at of [DAY, "notebooks/env.md", "tarnvale.json"]) expect(fs.lstatSync(path.join(folder, at)).isSymbolicLink(), at).toBe(true);
      expect(readFolder(folder)["journals/2024-01-02.md"]).toBe("an ordinary day\n");
      noSecretIn(folder);
    } finally {
      await quitApp(app);
    }
  });

  it("a clip filed into a notebook that links outside copies nothing of the link's target into the folder on close", async () => {
    const { sandbox, folder, link, outsideUntouched } = journalBesideOutside({
      "journals/2024-01-02.md": "/idea hi\n",
      "tarnvale.json": sidecarText(["idea"]),
    });
    link("../../secret", "notebooks/idea.md");
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await pageText(app)).includes("notebooks/idea.md cannot be read"), "the notebook listed");
      await closeApp(app);
      outsideUntouched();
      expect(fs.readlinkSync(path.join(folder, "notebooks/idea.md"))).toBe("../../secret");
      noSecretIn(folder);
    } finally {
      await quitApp(app);
    }
  });

  it("journals/ or notebooks/ as a link to outside is not read, and typing writes nothing there", async () => {
    for (const sub of ["journals", "notebooks"]) {
      const { sandbox, folder, link, outsideUntouched } = journalBesideOutside({ "tarnvale.json": sidecarText(["idea"]) });
      link("../Notes", sub);
      const app = await launchDesktop(sandbox);
      try {
        await untilFrame(app);
        await typeInToday(app, "Dear diary\n/idea a thought\n");
        await app.browser.pause(1500);
        await closeApp(app);
        outsideUntouched();
        expect(fs.readlinkSync(path.join(folder, sub)), sub).toBe("../Notes");
        expect(readFolder(folder)["tarnvale.json"], sub).toBe(sidecarText(["idea"]));
      } finally {
        await quitApp(app);
      }
    }
  });

  it("a link that stays inside the folder keeps working: the day it leads to is shown, and typing replaces the folder's own entry", async () => {
    const { sandbox, folder, link } = journalBesideOutside({ "journals/2020-01-01.md": "written years ago\n" });
    link("2020-01-01.md", DAY);
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === "written years ago\n", "the linked day shown");
      await typeInToday(app, "today");
      await until(() => !fs.lstatSync(path.join(folder, DAY)).isSymbolicLink(), "the entry replaced");
      await closeApp(app);
      expect(fs.readFileSync(path.join(folder, DAY), "utf8")).toBe("written years ago\ntoday");
      expect(fs.readFileSync(path.join(folder, "journals/2020-01-01.md"), "utf8")).toBe("written years ago\n");
    } finally {
      await quitApp(app);
    }
  });

  it("a link to outside swapped in after the app read the day is never written through", async () => {
    const { sandbox, folder, outsideUntouched } = journalBesideOutside({ [DAY]: "seen\n" });
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === "seen\n", "the day shown");
      await typeInToday(app, "a");
      await until(() => fs.readFileSync(path.join(folder, DAY), "utf8") === "seen\na", "the first key saved");
      // Another program swaps the file for a link; the app has not heard of it when the next key comes.
      fs.rmSync(path.join(folder, DAY));
      fs.symlinkSync("../../secret", path.join(folder, DAY));
      await app.browser.keys("b");
      await until(async () => (await pageText(app)).includes(`${DAY} cannot be read`), "the swapped day listed");
      expect(await pageText(app)).not.toContain("PRIVATE KEY");
      await closeApp(app);
      outsideUntouched();
      expect(fs.readlinkSync(path.join(folder, DAY))).toBe("../../secret");
      noSecretIn(folder);
    } finally {
      await quitApp(app);
    }
  });
});
