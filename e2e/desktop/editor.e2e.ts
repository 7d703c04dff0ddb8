// The day editor in the real app (WebKit) against real folders: one clip from keystroke to
// disk, its lock and editing mode, filing on close and on SIGTERM, a keyword made from the slash
// menu with its entry leading back to the day, and a deleted folder.
import fs from "node:fs";
import path from "node:path";
import { describe, expect, it } from "vitest";
import { makeFiledKey, todayKey } from "../../model/index";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, sandboxWithJournal, sidecarText } from "../support/journalFolder";

const TODAY = todayKey();
const FIELD = "textarea.editor-face";

function read(folder: string, file: string): string | null {
  const full = path.join(folder, file);
  return fs.existsSync(full) ? fs.readFileSync(full, "utf8") : null;
}

/** Waits until the folder's files hold exactly these texts. */
async function untilFiles(folder: string, expected: Record<string, string>, ms = 15_000): Promise<void> {
  const deadline = Date.now() + ms;
  for (;;) {
    const actual = Object.fromEntries(Object.keys(expected).map((file) => [file, read(folder, file)]));
    if (Object.entries(expected).every(([file, text]) => actual[file] === text)) return;
    if (Date.now() > deadline) expect(actual).toEqual(expected);
    await new Promise((r) => setTimeout(r, 50));
  }
}

async function editor(app: DesktopApp) {
  const element = await app.browser.$(FIELD);
  await element.waitForExist({ timeout: 30_000 });
  return element;
}

async function fieldValue(app: DesktopApp): Promise<string> {
  return app.browser.execute((sel) => (document.querySelector(sel) as HTMLTextAreaElement).value, FIELD);
}

async function untilValue(app: DesktopApp, text: string): Promise<void> {
  await app.browser.waitUntil(async () => (await fieldValue(app)) === text, {
    timeout: 15_000,
    timeoutMsg: `the editor never showed ${JSON.stringify(text)}`,
  });
}

/** Where the layer draws the character at a position, in viewport pixels. */
async function charPoint(app: DesktopApp, position: number): Promise<{ x: number; y: number }> {
  return app.browser.execute((pos) => {
    const pre = document.querySelector("pre.highlight") as HTMLElement;
    const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
    let offset = 0;
    for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
      const length = (node.textContent ?? "").length;
      if (pos < offset + length) {
        const range = document.createRange();
        range.setStart(node, pos - offset);
        range.setEnd(node, pos - offset + 1);
        const box = range.getBoundingClientRect();
        return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
      }
      offset += length;
    }
    throw new Error(`no character at ${pos}`);
  }, position);
}

async function shiftEnter(app: DesktopApp): Promise<void> {
  await app.browser.action("key").down("\uE008").down("\uE007").up("\uE007").up("\uE008").perform();
}

describe("the day editor in the desktop app", () => {
  it("one clip from keystroke to disk, then locked, then edited through a double click", async () => {
    const { sandbox, folder } = sandboxWithJournal({ "tarnvale.json": sidecarText(["idea"]) });
    const app = await launchDesktop(sandbox);
    try {
      await editor(app);
      await app.browser.keys("/id");
      await (await app.browser.$(".slash-menu")).waitForExist({ timeout: 10_000 });
      await app.browser.keys("\uE007");
      await untilValue(app, "/idea ");
      await app.browser.keys("first thought");
      await untilValue(app, "/idea first thought");
      await shiftEnter(app);
      await untilValue(app, "/idea first thought\n\n");
      const record = makeFiledKey(TODAY, "idea", "first thought");
      await untilFiles(folder, {
        [`journals/${TODAY}.md`]: "/idea first thought\n\n",
        "notebooks/idea.md": `${TODAY} — first thought\n\n`,
        "tarnvale.json": sidecarText(["idea"], [record]),
      });

      // Locked: typing inside the clip changes nothing.
      const inside = await charPoint(app, 10);
      await app.browser.action("pointer").move({ x: inside.x, y: inside.y, origin: "viewport" }).down().up().perform();
      await app.browser.keys("zz");
      // Keys arrive in order: once the text typed below the clip shows, the two before it were refused.
      await app.browser.action("key").down("\uE009").down("\uE010").up("\uE010").up("\uE009").perform();
      await app.browser.keys("after");
      await untilValue(app, "/idea first thought\n\nafter");

      // A double click opens it for editing; the notebook follows each change.
      await app.browser
        .action("pointer")
        .move({ x: inside.x, y: inside.y, origin: "viewport" })
        .down()
        .up()
        .down()
        .up()
        .perform();
      const field = await app.browser.$(FIELD);
      await app.browser.waitUntil(async () => (await field.getAttribute("aria-label")) === "Journal (clip in editing)", {
        timeout: 10_000,
      });
      await app.browser.execute((sel) => (document.querySelector(sel) as HTMLTextAreaElement).setSelectionRange(19, 19), FIELD);
      await app.browser.keys("!");
      await untilFiles(folder, {
        [`journals/${TODAY}.md`]: "/idea first thought!\n\nafter",
        "notebooks/idea.md": `${TODAY} — first thought!\n\n`,
      });
      await app.browser.keys("?");
      await untilFiles(folder, {
        [`journals/${TODAY}.md`]: "/idea first thought!?\n\nafter",
        "notebooks/idea.md": `${TODAY} — first thought!?\n\n`,
        "tarnvale.json": sidecarText(["idea"], [makeFiledKey(TODAY, "idea", "first thought!?")]),
      });
      await app.closeWindow();
      expect(await app.exitStatus()).toBe(0);
    } finally {
      await quitApp(app);
    }
  });

  it.each<[string, (app: DesktopApp) => Promise<void>]>([
    ["closing the window", (app) => app.closeWindow()],
    ["SIGTERM", async (app) => void process.kill(app.pid(), "SIGTERM")],
  ])("%s files the open clip at the end of today's text and saves before the process ends", async (_, stop) => {
    const { sandbox, folder } = sandboxWithJournal({ "tarnvale.json": sidecarText(["idea"]) });
    const app = await launchDesktop(sandbox);
    try {
      await editor(app);
      await app.browser.keys("Morning.\uE007/idea open at the end");
      await untilValue(app, "Morning.\n/idea open at the end");
      await stop(app);
      expect(await app.exitStatus()).toBe(0);
      expect({
        day: read(folder, `journals/${TODAY}.md`),
        notebook: read(folder, "notebooks/idea.md"),
        sidecar: read(folder, "tarnvale.json"),
      }).toEqual({
        day: "Morning.\n/idea open at the end",
        notebook: `${TODAY} — open at the end\n\n`,
        sidecar: sidecarText(["idea"], [makeFiledKey(TODAY, "idea", "open at the end")]),
      });
    } finally {
      await quitApp(app);
    }
  });

  it("keys typed before the next frame after Shift+Enter on a locked clip land below it; Ctrl+Z takes the run back whole, Ctrl+Shift+Z brings it", async () => {
    const day = "hi\n/idea foo\n\nmore";
    const { sandbox, folder } = sandboxWithJournal({ "tarnvale.json": sidecarText(["idea"], [makeFiledKey(TODAY, "idea", "foo")]) });
    fs.mkdirSync(path.join(folder, "journals"));
    fs.writeFileSync(path.join(folder, `journals/${TODAY}.md`), day);
    const app = await launchDesktop(sandbox);
    try {
      await editor(app);
      await untilValue(app, day);
      // Frames wait until the keys are in, as on a machine too busy to paint between them.
      await app.browser.execute((sel) => {
        const field = document.querySelector(sel) as HTMLTextAreaElement;
        field.focus();
        field.setSelectionRange(12, 12);
        const held: FrameRequestCallback[] = [];
        const own = window.requestAnimationFrame;
        window.requestAnimationFrame = (callback) => held.push(callback);
        setTimeout(() => {
          window.requestAnimationFrame = own;
          for (const callback of held) callback(performance.now());
        }, 1000);
      }, FIELD);
      await app.browser.action("key").down("\uE008").down("\uE007").up("\uE007").up("\uE008").down("o").up("o").down("k").up("k").perform();
      await untilValue(app, "hi\n/idea foo\nok\nmore");
      await app.browser.keys(" then more");
      const typed = "hi\n/idea foo\nok then more\nmore";
      await untilFiles(folder, { [`journals/${TODAY}.md`]: typed });

      const chord = (...keys: string[]) => {
        let action = app.browser.action("key");
        for (const key of keys) action = action.down(key);
        for (const key of [...keys].reverse()) action = action.up(key);
        return action.perform();
      };
      await chord("\uE009", "z");
      await untilFiles(folder, { [`journals/${TODAY}.md`]: day });
      expect(await fieldValue(app)).toBe(day);
      await chord("\uE009", "\uE008", "z");
      await untilFiles(folder, { [`journals/${TODAY}.md`]: typed });
      expect(await fieldValue(app)).toBe(typed);
      await app.closeWindow();
      expect(await app.exitStatus()).toBe(0);
    } finally {
      await quitApp(app);
    }
  });

  it("a keyword made from the slash menu on a first start files the clip, and its entry leads back to the day", async () => {
    const { sandbox, folder } = sandboxWithJournal({ "tarnvale.json": sidecarText([]) });
    const app = await launchDesktop(sandbox);
    try {
      await editor(app);
      await app.browser.keys("/zebra");
      await (await app.browser.$(".slash-add")).waitForExist({ timeout: 10_000 });
      expect(await (await app.browser.$(".slash-add")).getText()).toBe("Add keyword ‘zebra’");
      // Down to the item, Enter to pick it.
      await app.browser.keys("\uE015");
      await app.browser.keys("\uE007");
      await untilValue(app, "/zebra ");
      await app.browser.keys("a note");
      await untilValue(app, "/zebra a note");
      await shiftEnter(app);
      const record = makeFiledKey(TODAY, "zebra", "a note");
      await untilFiles(folder, {
        [`journals/${TODAY}.md`]: "/zebra a note\n\n",
        "notebooks/zebra.md": `${TODAY} — a note\n\n`,
        "tarnvale.json": sidecarText(["zebra"], [record]),
      });

      // In the notebook, Ctrl+Enter on the entry opens the day with the clip selected.
      await (await app.browser.$("//aside//button[normalize-space()='zebra']")).click();
      await (await app.browser.$("textarea.notebook-face")).waitForExist({ timeout: 10_000 });
      await (await app.browser.$("//header//button[normalize-space()='Activate editing']")).click();
      await app.browser.execute(() => {
        const face = document.querySelector("textarea.notebook-face") as HTMLTextAreaElement;
        face.focus();
        face.setSelectionRange(3, 3);
      });
      await app.browser.action("key").down("\uE009").down("\uE007").up("\uE007").up("\uE009").perform();
      await (await editor(app)).waitForExist({ timeout: 10_000 });
      await app.browser.waitUntil(
        async () =>
          (await app.browser.execute((sel) => {
            const field = document.querySelector(sel) as HTMLTextAreaElement | null;
            return field !== null && document.activeElement === field ? field.value.slice(field.selectionStart, field.selectionEnd) : null;
          }, FIELD)) === "/zebra a note",
        { timeout: 10_000, timeoutMsg: "the day never showed its clip selected" },
      );
      await app.closeWindow();
      expect(await app.exitStatus()).toBe(0);
    } finally {
      await quitApp(app);
    }
  });

  it("a remembered folder that was deleted comes back empty and is recreated by the next edit", async () => {
    const { sandbox, folder } = sandboxWithJournal({});
    const app = await launchDesktop(sandbox);
    try {
      await editor(app);
      const error = await app.browser.$(".rail-error");
      await error.waitForExist({ timeout: 10_000 });
      expect(await error.getText()).toContain("The journal folder is missing or unreadable. Use Change folder.");
      expect(await fieldValue(app)).toBe("");
      await app.browser.keys("Back again.");
      await untilFiles(folder, { [`journals/${TODAY}.md`]: "Back again." });
      await error.waitForExist({ timeout: 10_000, reverse: true });
      await app.closeWindow();
      expect(await app.exitStatus()).toBe(0);
    } finally {
      await quitApp(app);
    }
  });
});
