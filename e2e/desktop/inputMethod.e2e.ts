// Typing through an input method in the real app: compositions inside and outside clips reach the
// text once, are filed as typed, and never change a locked clip. The compositions are real: GTK's
// built-in input method (Ctrl+Shift+U, hexadecimal digits, space) composes in WebKit's own input
// method path, which sends compositionstart, compositionupdate, compositionend and the input events.
import { describe, expect, it } from "vitest";
import { makeFiledKey, todayKey } from "../../model/index";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, sandboxWithJournal, sidecarText, untilFolder, untilFrame } from "../support/journalFolder";

const TODAY = todayKey();
const DAY = `journals/${TODAY}.md`;
const FIELD = "textarea.editor-face";

/** The app on today's page holding `day`, whose clips with the texts `filed` are filed into the idea notebook. */
async function launchWithDay(day: string, filed: string[] = []) {
  const files: Record<string, string> = { [DAY]: day, "tarnvale.json": sidecarText(["idea"], filed.map((text) => makeFiledKey(TODAY, "idea", text))) };
  if (filed.length > 0) files["notebooks/idea.md"] = filed.map((text) => `${TODAY} — ${text}\n\n`).join("");
  const { sandbox, folder } = sandboxWithJournal(files);
  sandbox.env.GTK_IM_MODULE = "gtk-im-context-simple";
  const app = await launchDesktop(sandbox);
  await untilFrame(app);
  await app.browser.waitUntil(
    () => app.browser.execute((sel, text) => (document.querySelector(sel) as HTMLTextAreaElement | null)?.value === text, FIELD, day),
    { timeout: 30_000, timeoutMsg: "the day did not open" },
  );
  // Every composition event the field receives, in order.
  await app.browser.execute((sel) => {
    const field = document.querySelector(sel)!;
    const seen: string[] = [];
    Object.defineProperty(window, "__compositions", { value: seen });
    for (const type of ["compositionstart", "compositionupdate", "compositionend"]) {
      field.addEventListener(type, (event) => seen.push(`${type} ${(event as CompositionEvent).data}`));
    }
  }, FIELD);
  return { app, folder, files };
}

async function placeCaret(app: DesktopApp, position: number) {
  await app.browser.execute(
    (sel, at) => {
      const field = document.querySelector(sel) as HTMLTextAreaElement;
      field.focus();
      field.setSelectionRange(at, at);
    },
    FIELD,
    position,
  );
}

interface Composing {
  /** the key that commits each character: space, or Enter as most input methods take it */
  commit?: " " | "\uE007";
  /** runs while a character is being composed, its digits shown but not yet committed */
  during?: () => Promise<void>;
}

/** Composes the text one character at a time, as a user of the input method types it. */
async function compose(app: DesktopApp, text: string, { commit = " ", during }: Composing = {}) {
  for (const character of text) {
    await app.browser.action("key").down("\uE009").down("\uE008").down("u").up("u").up("\uE008").up("\uE009").perform();
    let keys = app.browser.action("key");
    for (const digit of character.codePointAt(0)!.toString(16)) keys = keys.down(digit).up(digit);
    await keys.perform();
    await during?.();
    await app.browser.action("key").down(commit).up(commit).perform();
  }
}

async function fieldValue(app: DesktopApp): Promise<string> {
  return app.browser.execute((sel) => (document.querySelector(sel) as HTMLTextAreaElement).value, FIELD);
}

async function untilValue(app: DesktopApp, text: string) {
  await app.browser.waitUntil(async () => (await fieldValue(app)) === text, {
    timeout: 15_000,
    timeoutMsg: `the editor never showed ${JSON.stringify(text)}`,
  });
}

/** The compositions really ran: each character was composed and ended with itself. */
async function expectComposed(app: DesktopApp, text: string) {
  const seen = await app.browser.execute(() => (window as unknown as { __compositions: string[] }).__compositions);
  for (const character of text) {
    expect(seen).toContain(`compositionend ${character}`);
  }
  expect(seen.filter((event) => event.startsWith("compositionstart")).length).toBeGreaterThanOrEqual([...text].length);
  expect(seen.some((event) => event.startsWith("compositionupdate u"))).toBe(true);
}

async function shiftEnter(app: DesktopApp) {
  await app.browser.action("key").down("\uE008").down("\uE007").up("\uE007").up("\uE008").perform();
}

describe("compositions of an input method in the day editor", () => {
  it("outside a clip: the composed text lands once, where the caret was", async () => {
    const { app, folder, files } = await launchWithDay("Rain all day.\n/idea tea\n\n", ["tea"]);
    try {
      await placeCaret(app, "Rain".length);
      await compose(app, "日本");
      const day = "Rain日本 all day.\n/idea tea\n\n";
      await untilValue(app, day);
      await expectComposed(app, "日本");
      await untilFolder(folder, { ...files, [DAY]: day });
    } finally {
      await quitApp(app);
    }
  });

  it("inside an open clip, committed with Enter: filed once, with the composed text, when the clip ends", async () => {
    const { app, folder } = await launchWithDay("Morning.\n/idea green tea");
    try {
      await placeCaret(app, "Morning.\n/idea green ".length);
      // Enter commits here: it must neither continue the clip nor end it.
      await compose(app, "抹茶", { commit: "\uE007" });
      await untilValue(app, "Morning.\n/idea green 抹茶tea");
      await placeCaret(app, "Morning.\n/idea green 抹茶tea".length);
      await shiftEnter(app);
      const day = "Morning.\n/idea green 抹茶tea\n\n";
      await untilValue(app, day);
      await expectComposed(app, "抹茶");
      await untilFolder(folder, {
        [DAY]: day,
        "notebooks/idea.md": `${TODAY} — green 抹茶tea\n\n`,
        "tarnvale.json": sidecarText(["idea"], [makeFiledKey(TODAY, "idea", "green 抹茶tea")]),
      });
    } finally {
      await quitApp(app);
    }
  });

  it("inside a filed clip opened for editing: its one log entry follows the composed text", async () => {
    const day = "/idea tea\n\nafter\n";
    const { app, folder } = await launchWithDay(day, ["tea"]);
    try {
      // A double click on the clip opens it for editing.
      const point = await app.browser.execute(() => {
        const box = document.querySelector(".highlight .clip")!.getClientRects()[0]!;
        return { x: Math.round(box.left + box.width / 2), y: Math.round(box.top + box.height / 2) };
      });
      await app.browser.action("pointer").move({ ...point, origin: "viewport" }).down().up().down().up().perform();
      const field = await app.browser.$(FIELD);
      await app.browser.waitUntil(async () => (await field.getAttribute("aria-label")) === "Journal (clip in editing)", { timeout: 10_000 });
      await placeCaret(app, "/idea tea".length);
      await compose(app, "日本");
      const edited = "/idea tea日本\n\nafter\n";
      await untilValue(app, edited);
      await expectComposed(app, "日本");
      await untilFolder(folder, {
        [DAY]: edited,
        "notebooks/idea.md": `${TODAY} — tea日本\n\n`,
        "tarnvale.json": sidecarText(["idea"], [makeFiledKey(TODAY, "idea", "tea日本")]),
      });
    } finally {
      await quitApp(app);
    }
  });

  it("never changes a locked clip, wherever in it the composition starts", async () => {
    const day = "/idea tea\n\nafter";
    const { app, folder, files } = await launchWithDay(day, ["tea"]);
    try {
      // Before the token, inside the token, inside the content, at the content's end.
      for (const position of [0, 2, "/idea t".length, "/idea tea".length]) {
        await placeCaret(app, position);
        // Not even the characters being composed show in the clip.
        const unchanged = async () => expect(await fieldValue(app), `composing at ${position}`).toBe(day);
        await compose(app, "日", { during: unchanged });
        await unchanged();
      }
      await expectComposed(app, "日");
      // A composition after the clip still lands: once its text is saved, nothing else was.
      await placeCaret(app, day.length);
      await compose(app, "本");
      await untilValue(app, `${day}本`);
      await untilFolder(folder, { ...files, [DAY]: `${day}本` });
    } finally {
      await quitApp(app);
    }
  });
});
