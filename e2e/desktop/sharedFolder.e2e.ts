// The journal folder shared with other programs, in the real app: what they write shows up
// without a restart, both sides' text survives, and files the app did not write or could not
// read keep their bytes, their permissions and their links.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { makeFiledKey, todayKey } from "../../model/index";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, readFolder, sandboxWithJournal, sidecarText, untilFrame } from "../support/journalFolder";

const TODAY = todayKey();
const DAY = `journals/${TODAY}.md`;

async function until(check: () => boolean | Promise<boolean>, what: string, ms = 15_000): Promise<void> {
  const deadline = Date.now() + ms;
  while (!(await check())) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function editorText(app: DesktopApp): Promise<string> {
  return app.browser.execute(() => document.querySelector<HTMLTextAreaElement>("textarea.editor-face")?.value ?? "");
}

async function railText(app: DesktopApp): Promise<string> {
  return app.browser.execute(() => document.querySelector(".rail")?.textContent ?? "");
}

/** How sync services write: the whole text to a temporary name, then a rename over the file. */
function renameWrite(file: string, text: string): void {
  fs.writeFileSync(`${file}.sync-tmp`, text);
  fs.renameSync(`${file}.sync-tmp`, file);
}

/** How some editors save: the old file kept as a backup, then a new file written in its place. */
function backupWrite(file: string, text: string): void {
  fs.renameSync(file, `${file}~`);
  fs.writeFileSync(file, text);
}

async function closeApp(app: DesktopApp): Promise<void> {
  await app.closeWindow();
  expect(await app.exitStatus()).toBe(0);
}

describe("another program changes the folder while the app runs", () => {
  it("an idle day shows each outside write without a restart, however it was written", async () => {
    const { sandbox, folder } = sandboxWithJournal({ [DAY]: "first version\n" });
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === "first version\n", "the day loaded");
      const file = path.join(folder, DAY);
      const writes: Array<[string, (f: string, t: string) => void]> = [
        ["renamed over\n", renameWrite],
        ["written in place\n", (f, t) => fs.writeFileSync(f, t)],
        ["saved by an editor with a backup\n", backupWrite],
      ];
      for (const [text, write] of writes) {
        write(file, text);
        await until(async () => (await editorText(app)) === text, `"${text.trim()}" shown`);
      }
      await closeApp(app);
      expect(fs.readFileSync(file, "utf8")).toBe("saved by an editor with a backup\n");
      expect(fs.readFileSync(`${file}~`, "utf8")).toBe("written in place\n");
    } finally {
      await quitApp(app);
    }
  });

  it("a day changed outside while the user types in it keeps both texts", async () => {
    const { sandbox, folder } = sandboxWithJournal({ [DAY]: "first line\nmiddle\nlast line\n" });
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)).startsWith("first line"), "the day loaded");
      const editor = await app.browser.$("textarea.editor-face");
      await editor.click();
      await app.browser.keys(["Control", "End"]);
      await app.browser.keys("typed here");
      renameWrite(path.join(folder, DAY), "FIRST LINE, from elsewhere\nmiddle\nlast line\n");
      const both = "FIRST LINE, from elsewhere\nmiddle\nlast line\ntyped here";
      await until(() => fs.readFileSync(path.join(folder, DAY), "utf8") === both, "both texts in the file");
      await until(async () => (await editorText(app)) === both, "both texts on screen");
      await closeApp(app);
    } finally {
      await quitApp(app);
    }
  });

  it("a line appended outside while the user finishes a half-typed line comes after that line, and the caret stays in it", async () => {
    const { sandbox, folder } = sandboxWithJournal({});
    const app = await launchDesktop(sandbox);
    const file = path.join(folder, DAY);
    try {
      await untilFrame(app);
      await (await app.browser.$("textarea.editor-face")).click();
      await app.browser.keys("Dear diary, to");
      await until(() => fs.existsSync(file) && fs.readFileSync(file, "utf8") === "Dear diary, to", "the half line saved");
      await app.browser.keys("day was long");
      // A program that appends a line to the file as it is on disk.
      fs.appendFileSync(file, "\nfrom the phone\n");
      const merged = "Dear diary, today was long\nfrom the phone\n";
      await until(async () => (await editorText(app)) === merged, "the appended line after the finished one");
      // (WebDriver drops a key that repeats the one before it: no double letters.)
      await app.browser.keys(" at last");
      const typedOn = "Dear diary, today was long at last\nfrom the phone\n";
      await until(async () => (await editorText(app)) === typedOn, "the next keys in the person's line");
      await until(() => fs.readFileSync(file, "utf8") === typedOn, "both on disk");
      await closeApp(app);
    } finally {
      await quitApp(app);
    }
  });

  it("a line appended outside after a clip ended with Shift+Enter: the next clip starts on a line of its own and is filed as typed", async () => {
    const { sandbox, folder } = sandboxWithJournal({ "tarnvale.json": sidecarText(["idea"]) });
    const app = await launchDesktop(sandbox);
    const file = path.join(folder, DAY);
    try {
      await untilFrame(app);
      await (await app.browser.$("textarea.editor-face")).click();
      await app.browser.keys("/idea first");
      await app.browser.keys(["Shift", "Enter"]);
      const ended = await editorText(app);
      await until(() => fs.existsSync(file) && fs.readFileSync(file, "utf8") === ended, "the ended clip saved");
      fs.appendFileSync(file, "from the phone\n");
      await until(async () => (await editorText(app)) === `${ended}from the phone\n`, "the appended line shown");
      await app.browser.keys("/idea second");
      await app.browser.keys(["Shift", "Enter"]);
      await until(async () => (await editorText(app)).startsWith(`${ended}from the phone\n/idea second\n`), "the next clip on its own line");
      const notebook = path.join(folder, "notebooks/idea.md");
      await until(() => fs.existsSync(notebook) && fs.readFileSync(notebook, "utf8").includes("second"), "the next clip filed");
      await closeApp(app);
      const entries = fs.readFileSync(notebook, "utf8");
      expect(entries).toBe(`${TODAY} — first\n\n${TODAY} — second\n\n`);
    } finally {
      await quitApp(app);
    }
  });

  it("an outside write keeps the selection where it was, shifted past text added above it, and the next keys land there", async () => {
    const lines = Array.from({ length: 60 }, (_, i) => `line ${i}`);
    const text = `${lines.join("\n")}\n`;
    const { sandbox, folder } = sandboxWithJournal({ [DAY]: text });
    const app = await launchDesktop(sandbox);
    const selection = () =>
      app.browser.execute(() => {
        const field = document.querySelector<HTMLTextAreaElement>("textarea.editor-face") as HTMLTextAreaElement;
        return [field.selectionStart, field.selectionEnd];
      });
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === text, "the day loaded");
      await (await app.browser.$("textarea.editor-face")).click();
      await app.browser.keys(["Control", "Home"]);
      for (let i = 0; i < 30; i++) await app.browser.keys("ArrowDown");
      await app.browser.action("key").down("\uE008").down("\uE010").up("\uE010").up("\uE008").perform(); // Shift+End
      const start = text.indexOf("line 30\n");
      await until(async () => JSON.stringify(await selection()) === JSON.stringify([start, start + 7]), "line 30 selected");

      const below = `${text}written below\n`;
      fs.writeFileSync(path.join(folder, DAY), below);
      await until(async () => (await editorText(app)) === below, "the write below shown");
      expect(await selection()).toEqual([start, start + 7]);

      const above = `written above\n${below}`;
      renameWrite(path.join(folder, DAY), above);
      await until(async () => (await editorText(app)) === above, "the write above shown");
      const shift = "written above\n".length;
      expect(await selection()).toEqual([start + shift, start + shift + 7]);

      await app.browser.keys("thirty");
      await until(async () => (await editorText(app)) === above.replace("line 30\n", "thirty\n"), "the keys typed over the selection");
      await closeApp(app);
    } finally {
      await quitApp(app);
    }
  });

  it("a clip being typed stays open when another program adds a line below it: the next keys go on in it, and it is filed once with its entry", async () => {
    const { sandbox, folder } = sandboxWithJournal({ "tarnvale.json": sidecarText(["idea"]) });
    const app = await launchDesktop(sandbox);
    const file = path.join(folder, DAY);
    try {
      await untilFrame(app);
      await (await app.browser.$("textarea.editor-face")).click();
      await app.browser.keys("/idea half a thought");
      await until(() => fs.existsSync(file) && fs.readFileSync(file, "utf8") === "/idea half a thought", "the open clip saved");
      fs.appendFileSync(file, "\nfrom the phone\n");
      await until(async () => (await editorText(app)) === "from the phone\n/idea half a thought", "the other line before the clip");
      await app.browser.keys(" and more");
      await until(async () => (await editorText(app)) === "from the phone\n/idea half a thought and more", "the keys in the clip");
      await app.browser.keys(["Shift", "Enter"]);
      const notebook = path.join(folder, "notebooks/idea.md");
      await until(() => fs.existsSync(notebook), "the clip filed");
      await closeApp(app);
      expect(fs.readFileSync(notebook, "utf8")).toBe(`${TODAY} — half a thought and more\n\n`);
      expect(JSON.parse(fs.readFileSync(path.join(folder, "tarnvale.json"), "utf8")).filed).toEqual([makeFiledKey(TODAY, "idea", "half a thought and more")]);
    } finally {
      await quitApp(app);
    }
  });

  it("Ctrl+Z after another program's change undoes the person's own typing and keeps the other program's line", async () => {
    const { sandbox, folder } = sandboxWithJournal({ [DAY]: "Morning.\n" });
    const app = await launchDesktop(sandbox);
    const file = path.join(folder, DAY);
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === "Morning.\n", "the day loaded");
      await (await app.browser.$("textarea.editor-face")).click();
      await app.browser.keys(["Control", "End"]);
      await app.browser.keys("A walk");
      await until(() => fs.readFileSync(file, "utf8") === "Morning.\nA walk", "the typing saved");
      renameWrite(file, "from the phone\nMorning.\nA walk");
      await until(async () => (await editorText(app)) === "from the phone\nMorning.\nA walk", "the other line shown");
      await app.browser.keys(["Control", "z"]);
      await until(async () => (await editorText(app)) === "from the phone\nMorning.\n", "the person's typing undone");
      await until(() => fs.readFileSync(file, "utf8") === "from the phone\nMorning.\n", "the undo saved");
      await closeApp(app);
    } finally {
      await quitApp(app);
    }
  });

  it("the caret in a notebook being edited stays where the person types when another program adds an entry", async () => {
    const first = "2025-03-04 — first entry\n\n";
    const { sandbox, folder } = sandboxWithJournal({ "notebooks/idea.md": first, "tarnvale.json": sidecarText(["idea"], [makeFiledKey("2025-03-04", "idea", "first entry")]) });
    const app = await launchDesktop(sandbox);
    const file = path.join(folder, "notebooks/idea.md");
    const notebookText = () => app.browser.execute(() => document.querySelector<HTMLTextAreaElement>("textarea.notebook-face")?.value ?? "");
    try {
      await untilFrame(app);
      await (await app.browser.$("//aside//button[normalize-space()='idea']")).click();
      await (await app.browser.$("textarea.notebook-face")).waitForExist({ timeout: 20_000 });
      await (await app.browser.$("button=Activate editing")).click();
      await (await app.browser.$("textarea.notebook-face")).click();
      await app.browser.keys(["Control", "Home"]);
      await app.browser.keys("End");
      await app.browser.keys(" ABC");
      await until(() => fs.readFileSync(file, "utf8") === "2025-03-04 — first entry ABC\n\n", "the edit saved");
      renameWrite(file, "2025-03-04 — first entry ABC\n\n2025-03-05 — from the phone\n\n");
      await until(async () => (await notebookText()).includes("from the phone"), "the other entry shown");
      await app.browser.keys(" XYZ");
      await app.browser.keys("Backspace");
      const expected = "2025-03-04 — first entry ABC XY\n\n2025-03-05 — from the phone\n\n";
      await until(async () => (await notebookText()) === expected, "the keys where the person typed");
      await until(() => fs.readFileSync(file, "utf8") === expected, "both on disk");
      await closeApp(app);
    } finally {
      await quitApp(app);
    }
  });

  it("an entry reworded in its notebook, here or by another program, stays as it was left when the app closes", async () => {
    const first = `${TODAY} — first thought\n\n${TODAY} — second thought\n\n`;
    const { sandbox, folder } = sandboxWithJournal({
      [DAY]: "/idea first thought\n/idea second thought\n",
      "notebooks/idea.md": first,
      "tarnvale.json": sidecarText(["idea"], [makeFiledKey(TODAY, "idea", "first thought"), makeFiledKey(TODAY, "idea", "second thought")]),
    });
    const app = await launchDesktop(sandbox);
    const file = path.join(folder, "notebooks/idea.md");
    try {
      await untilFrame(app);
      await (await app.browser.$("//aside//button[normalize-space()='idea']")).click();
      await (await app.browser.$("textarea.notebook-face")).waitForExist({ timeout: 20_000 });
      await (await app.browser.$("button=Activate editing")).click();
      await (await app.browser.$("textarea.notebook-face")).click();
      await app.browser.keys(["Control", "Home"]);
      await app.browser.keys("End");
      await app.browser.keys(" (fixed)");
      const reworded = `${TODAY} — first thought (fixed)\n\n${TODAY} — second thought, from the phone\n\n`;
      await until(() => fs.readFileSync(file, "utf8").includes("(fixed)"), "the rewording saved");
      renameWrite(file, reworded);
      await until(async () => (await app.browser.execute(() => document.querySelector<HTMLTextAreaElement>("textarea.notebook-face")?.value ?? "")) === reworded, "the other rewording shown");
      await closeApp(app);
      expect(fs.readFileSync(file, "utf8")).toBe(reworded);
    } finally {
      await quitApp(app);
    }
  });

  it.each([
    ["reworded by another program: the revision replaces that entry", (file: string) => renameWrite(file, `${TODAY} — first thought rev, from the phone\n\n`)],
    ["removed: the revision makes the notebook again with its entry", (file: string) => fs.rmSync(file)],
  ])("a clip revised with F2 after its entry was %s", async (_, change) => {
    const { sandbox, folder } = sandboxWithJournal({
      [DAY]: "/idea first thought\n",
      "notebooks/idea.md": `${TODAY} — first thought\n\n`,
      "tarnvale.json": sidecarText(["idea"], [makeFiledKey(TODAY, "idea", "first thought")]),
    });
    const app = await launchDesktop(sandbox);
    const file = path.join(folder, "notebooks/idea.md");
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === "/idea first thought\n", "the day loaded");
      await (await app.browser.$("textarea.editor-face")).click();
      await app.browser.keys(["Control", "Home"]);
      await app.browser.keys("End");
      await app.browser.keys("F2");
      await app.browser.keys(" rev");
      await until(() => fs.readFileSync(file, "utf8") === `${TODAY} — first thought rev\n\n`, "the revision saved");
      change(file);
      await app.browser.pause(1000);
      await app.browser.keys("ised");
      await until(() => fs.existsSync(file) && fs.readFileSync(file, "utf8") === `${TODAY} — first thought revised\n\n`, "one entry, revised");
      await closeApp(app);
      expect(fs.readFileSync(file, "utf8")).toBe(`${TODAY} — first thought revised\n\n`);
    } finally {
      await quitApp(app);
    }
  });

  it("adding a conflict copy's extra lines to a notebook keeps each entry whole and apart", async () => {
    const entry = (text: string) => `2025-03-04 — ${text}\n\n`;
    const copy = "notebooks/idea.sync-conflict-20250305-101500-ABCDEFG.md";
    const { sandbox, folder } = sandboxWithJournal({
      "notebooks/idea.md": entry("first") + entry("from here"),
      [copy]: entry("first") + entry("from the laptop"),
      "tarnvale.json": sidecarText(["idea"], [makeFiledKey("2025-03-04", "idea", "first"), makeFiledKey("2025-03-04", "idea", "from here")]),
    });
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await railText(app)).includes("1 conflicting copy"), "the copy listed");
      await (await app.browser.$("aside.rail .rail-conflicts .nav-item")).click();
      await (await app.browser.$(".conflict-view")).waitForExist({ timeout: 10_000 });
      await (await app.browser.$("button=Add the copy's extra lines to the notebook")).click();
      const file = path.join(folder, "notebooks/idea.md");
      await until(() => !fs.existsSync(path.join(folder, copy)), "the copy settled");
      await closeApp(app);
      expect(fs.readFileSync(file, "utf8")).toBe(entry("first") + entry("from here") + entry("from the laptop"));
    } finally {
      await quitApp(app);
    }
  });

  it.each([
    [["day", "sidecar", "notebook"]],
    [["sidecar", "day", "notebook"]],
    [["notebook", "day", "sidecar"]],
  ])("a clip filed on another computer arriving as %j, a key typed after the first, is recorded once with one entry", async (order) => {
    const record = makeFiledKey(TODAY, "idea", "from the laptop");
    const { sandbox, folder } = sandboxWithJournal({ [DAY]: "written here\n", "tarnvale.json": sidecarText(["idea"]) });
    const theirs: Record<string, [string, string]> = {
      day: [DAY, "written here\n/idea from the laptop\n"],
      notebook: ["notebooks/idea.md", `${TODAY} — from the laptop\n\n`],
      sidecar: ["tarnvale.json", sidecarText(["idea"], [record])],
    };
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === "written here\n", "the day loaded");
      for (const [i, what] of order.entries()) {
        const [at, text] = theirs[what]!;
        fs.mkdirSync(path.dirname(path.join(folder, at)), { recursive: true });
        renameWrite(path.join(folder, at), text);
        await app.browser.pause(800);
        if (i === 0) {
          await (await app.browser.$("textarea.editor-face")).click();
          await app.browser.keys(["Control", "End"]);
          await app.browser.keys("k");
          await app.browser.pause(800);
        }
      }
      await closeApp(app);
      const notebook = fs.readFileSync(path.join(folder, "notebooks/idea.md"), "utf8");
      expect(notebook.split("from the laptop").length - 1).toBe(1);
      expect(JSON.parse(fs.readFileSync(path.join(folder, "tarnvale.json"), "utf8")).filed.filter((key: string) => key === record)).toHaveLength(1);
    } finally {
      await quitApp(app);
    }
  });

  it("a notebook changed outside and then filed into keeps both entries", async () => {
    const idea = "2020-01-01 — an old idea\n\n";
    const { sandbox, folder } = sandboxWithJournal({
      "notebooks/idea.md": idea,
      "tarnvale.json": sidecarText(["idea"], [makeFiledKey("2020-01-01", "idea", "an old idea")]),
    });
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      const fromLaptop = `${idea}2020-01-02 — written on the laptop\n\n`;
      renameWrite(path.join(folder, "notebooks/idea.md"), fromLaptop);
      await app.browser.pause(500);
      await (await app.browser.$("textarea.editor-face")).addValue("/idea filed here");
      await closeApp(app);
      expect(fs.readFileSync(path.join(folder, "notebooks/idea.md"), "utf8")).toBe(`${fromLaptop}${TODAY} — filed here\n\n`);
    } finally {
      await quitApp(app);
    }
  });
});

describe("files the app did not write as they are", () => {
  it("unreadable and damaged files keep their bytes through typing, filing, keyword changes and Retry", async () => {
    const latin1 = Buffer.from("2019-05-01 — caf\xe9 au lait\n\n", "latin1");
    const badDay = Buffer.from("Gr\xfc\xdfe aus M\xfcnchen\n", "latin1");
    const { sandbox, folder } = sandboxWithJournal({ "tarnvale.json": "{ damaged" });
    fs.mkdirSync(path.join(folder, "notebooks"));
    fs.mkdirSync(path.join(folder, "journals"));
    fs.writeFileSync(path.join(folder, "notebooks/idea.md"), latin1);
    fs.writeFileSync(path.join(folder, "journals/2019-05-01.md"), badDay);
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await railText(app)).includes("notebooks/idea.md cannot be read"), "the rail naming the notebook");
      const rail = await railText(app);
      expect(rail).toContain("journals/2019-05-01.md cannot be read");
      expect(rail).toContain("tarnvale.json cannot be read");

      // The damaged sidecar lost the keyword list: the keyword is added again through the rail.
      await (await app.browser.$("#new-keyword")).setValue("idea");
      await (await app.browser.$(".keyword-form button[type=submit]")).click();
      await (await app.browser.$("textarea.editor-face")).addValue("Today's words.\uE007/idea pending clip");
      await app.browser.pause(800);
      const retry = await app.browser.$("button=Retry");
      await retry.click();
      await app.browser.pause(800);
      expect(await railText(app)).toContain("changes to it wait until it can be read");
      await closeApp(app);

      expect(fs.readFileSync(path.join(folder, "notebooks/idea.md"))).toEqual(latin1);
      expect(fs.readFileSync(path.join(folder, "journals/2019-05-01.md"))).toEqual(badDay);
      expect(fs.readFileSync(path.join(folder, "tarnvale.json"), "utf8")).toBe("{ damaged");
      expect(fs.readFileSync(path.join(folder, DAY), "utf8")).toBe("Today's words.\n/idea pending clip");
    } finally {
      await quitApp(app);
    }
  });

  it("a CRLF day typed into stays CRLF, and the sidecar keeps a field the app does not own when a clip is filed", async () => {
    const sidecar = `${JSON.stringify({ version: 2, keywords: ["idea"], filed: [], syncedBy: { tool: "another", at: 3 } }, null, 2)}\n`;
    const { sandbox, folder } = sandboxWithJournal({ [DAY]: "one\r\ntwo\r\n", "tarnvale.json": sidecar });
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === "one\ntwo\n", "the day loaded");
      await (await app.browser.$("textarea.editor-face")).click();
      await app.browser.keys(["Control", "End"]);
      await app.browser.keys("/idea hi");
      await app.browser.keys(["Shift", "Enter"]);
      const file = path.join(folder, DAY);
      const shown = await editorText(app);
      expect(shown.startsWith("one\ntwo\n/idea hi\n")).toBe(true);
      await until(() => fs.readFileSync(file, "utf8") === shown.replaceAll("\n", "\r\n"), "the day saved with CRLF on every line");
      await until(() => fs.existsSync(path.join(folder, "notebooks/idea.md")), "the clip filed");
      await closeApp(app);
      const written = JSON.parse(fs.readFileSync(path.join(folder, "tarnvale.json"), "utf8"));
      expect(written.syncedBy).toEqual({ tool: "another", at: 3 });
      expect(written.filed).toEqual([makeFiledKey(TODAY, "idea", "hi")]);
    } finally {
      await quitApp(app);
    }
  });

  it("a private day stays private, a link planted at the temporary name is not followed, an emptied day goes to the trash", async () => {
    const { sandbox, folder } = sandboxWithJournal({ [DAY]: "private words\n" });
    const file = path.join(folder, DAY);
    fs.chmodSync(file, 0o600);
    const victim = path.join(sandbox.root, "victim.txt");
    fs.writeFileSync(victim, "not the journal's");
    fs.symlinkSync(victim, `${file}.tmp`);
    const app = await launchDesktop(sandbox);
    try {
      await untilFrame(app);
      await until(async () => (await editorText(app)) === "private words\n", "the day loaded");
      await (await app.browser.$("textarea.editor-face")).addValue("more");
      await until(() => fs.readFileSync(file, "utf8") === "private words\nmore", "the save");
      expect(fs.statSync(file).mode & 0o777).toBe(0o600);
      expect(fs.readFileSync(victim, "utf8")).toBe("not the journal's");
      expect(fs.lstatSync(`${file}.tmp`).isSymbolicLink()).toBe(true);

      await app.browser.keys(["Control", "a"]);
      await app.browser.keys("Backspace");
      await until(() => !fs.existsSync(file), "the emptied day removed");
      const trashed = path.join(sandbox.env.XDG_DATA_HOME as string, "Trash", "files", `${TODAY}.md`);
      expect(fs.readFileSync(trashed, "utf8")).toBe("private words\nmore");
      await closeApp(app);
      expect(Object.keys(readFolder(folder)).filter((p) => p.startsWith("journals/") && p.endsWith(".md"))).toEqual([]);
    } finally {
      await quitApp(app);
    }
  });
});
