// The day editor in Chromium, through real keys, mouse and clipboard: locked clips refuse every
// kind of change, Enter keeps writing a clip, a double click opens one clip for editing.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import type { Page } from "playwright-core";
import {
  EditorBrowser,
  FIELD,
  MOD,
  TODAY,
  field,
  holdFrames,
  layerCharBox,
  middle,
  releaseFrames,
  select,
  settle,
  stored,
  waitForText,
  type Seed,
} from "./editorPage";
import { addDays } from "../../model/index";
import { sidecarText } from "../support/journalFolder";
import { writeOutside } from "../support/standInHost";

// The clip of 'hi\n/idea foo\n\nmore' is filed: tokenStart 3, contentStart 9, contentEnd 12.
const DAY = "hi\n/idea foo\n\nmore";
const LOCKED: Seed = {
  days: { [TODAY]: DAY },
  keywords: ["idea"],
  notebooks: { idea: `${TODAY} — foo\n\n` },
  filed: [[TODAY, "idea", "foo"]],
};

let chromium: EditorBrowser;
let page: Page;
beforeAll(async () => {
  chromium = await EditorBrowser.start();
});
afterAll(async () => chromium?.close());

describe("locked clips", () => {
  beforeEach(async () => {
    page = await chromium.open(LOCKED);
  });

  it.each<[string, number, number, string, string]>([
    // description, selection, keys, resulting text
    ["a letter at the slash", 3, 3, "X", DAY],
    ["a letter inside the token", 7, 7, "X", DAY],
    ["a letter at the clip's end", 12, 12, "X", DAY],
    ["a letter after 'hi'", 2, 2, "X", "hiX\n/idea foo\n\nmore"],
    ["a letter on the empty line", 13, 13, "X", "hi\n/idea foo\nX\nmore"],
    ["Backspace at the end of the clip", 12, 12, "Backspace", DAY],
    ["Delete at the end of the clip", 12, 12, "Delete", DAY],
    ["Backspace at the slash (the backstop puts it back)", 3, 3, "Backspace", DAY],
    ["Backspace on the empty line", 13, 13, "Backspace", "hi\n/idea foo\nmore"],
    ["typing over 11..13", 11, 13, "X", DAY],
    ["Delete of 11..13", 11, 13, "Delete", DAY],
    ["Delete of 12..14 (the backstop puts it back)", 12, 14, "Delete", DAY],
    ["Enter inside the clip", 7, 7, "Enter", DAY],
    ["Enter at the slash", 3, 3, "Enter", DAY],
    ["Enter after 'hi'", 2, 2, "Enter", "hi\n\n/idea foo\n\nmore"],
    ["a word deleted backwards from the clip's end", 12, 12, `${MOD}+Backspace`, DAY],
  ])("%s", async (_, start, end, keys, expected) => {
    await select(page, start, end);
    await page.keyboard.press(keys);
    await settle(page);
    expect((await field(page)).value).toBe(expected);
    expect((await stored(page)).journals[TODAY]).toBe(expected);
  });

  it("cut and paste are refused on the clip and work beside it", async () => {
    await select(page, 11, 13);
    await page.keyboard.press(`${MOD}+x`);
    await settle(page);
    expect((await field(page)).value).toBe(DAY);

    await select(page, 14, 18);
    await page.keyboard.press(`${MOD}+c`);
    for (const [start, end] of [
      [7, 7],
      [11, 13],
      [3, 3],
    ] as const) {
      await select(page, start, end);
      await page.keyboard.press(`${MOD}+v`);
      await settle(page);
      expect((await field(page)).value).toBe(DAY);
    }
    await select(page, 18);
    await page.keyboard.press(`${MOD}+v`);
    await waitForText(page, `${DAY}more`);
  });

  it("a drop into the clip is refused", async () => {
    await select(page, 14, 18);
    const from = middle(await layerCharBox(page, 16));
    const to = middle(await layerCharBox(page, 10));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 8 });
    await page.mouse.up();
    await settle(page);
    expect((await field(page)).value).toBe(DAY);
    expect((await stored(page)).journals[TODAY]).toBe(DAY);

    // Beside the clip the same move goes through.
    await select(page, 14, 18);
    const hi = middle(await layerCharBox(page, 1));
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(hi.x, hi.y, { steps: 8 });
    await page.mouse.up();
    await settle(page);
    expect((await field(page)).value).toMatch(/^h(more)?i(more)?\n\/idea foo\n\n$/);
  });

  it("undo that would break the clip is put back; undo elsewhere goes through", async () => {
    page = await chromium.open({ ...LOCKED, days: { [TODAY]: "hi\n\nmore" } });
    await select(page, 3);
    // The same clip written again is locked at once: its record is still there.
    await page.evaluate(() => navigator.clipboard.writeText("/idea foo"));
    await page.keyboard.press(`${MOD}+v`);
    await waitForText(page, "hi\n/idea foo\nmore");
    expect(await page.locator("pre.highlight .clip.locked").count()).toBe(1);

    await select(page, 17);
    await page.keyboard.type("!");
    await waitForText(page, "hi\n/idea foo\nmore!");
    await page.keyboard.press(`${MOD}+z`);
    await waitForText(page, "hi\n/idea foo\nmore");
    await page.keyboard.press(`${MOD}+z`);
    await settle(page);
    expect((await field(page)).value).toBe("hi\n/idea foo\nmore");
    expect((await stored(page)).journals[TODAY]).toBe("hi\n/idea foo\nmore");
  });
});

describe("undo and redo", () => {
  it("Ctrl+Z takes back a typed run whole, the latest first; Ctrl+Shift+Z brings it back", async () => {
    page = await chromium.open(LOCKED);
    await select(page, DAY.length);
    await page.keyboard.type(" and then some");
    await select(page, 2);
    await page.keyboard.type("!?");
    const typed = "hi!?\n/idea foo\n\nmore and then some";
    await waitForText(page, typed);
    await page.keyboard.press(`${MOD}+z`);
    await waitForText(page, `${DAY} and then some`);
    expect((await field(page)).start).toBe(2);
    await page.keyboard.press(`${MOD}+z`);
    await waitForText(page, DAY);
    await page.keyboard.press(`${MOD}+z`);
    await settle(page);
    expect((await field(page)).value).toBe(DAY);
    await page.keyboard.press(`${MOD}+Shift+z`);
    await page.keyboard.press(`${MOD}+Shift+z`);
    await waitForText(page, typed);
    expect((await field(page)).start).toBe(4);
    expect((await stored(page)).journals[TODAY]).toBe(typed);
  });
});

describe("Enter in and out of clips", () => {
  const OPEN: Seed = { days: { [TODAY]: "/idea foo bar" }, keywords: ["idea"] };
  beforeEach(async () => {
    page = await chromium.open(OPEN);
  });

  it("Enter continues the clip with spaces as wide as the token's prefix", async () => {
    await select(page, 13);
    await page.keyboard.press("Enter");
    await page.keyboard.type("x");
    const { value, start } = await field(page);
    expect(value).toMatch(/^\/idea foo bar\n +x$/);
    expect(start).toBe(value.length);
    // The continuation's first character stands under the clip's first, at most one space to its left.
    const first = await layerCharBox(page, 6);
    const next = await layerCharBox(page, value.length - 1);
    const space = await layerCharBox(page, 5);
    expect(first.left - next.left).toBeGreaterThanOrEqual(0);
    expect(first.left - next.left).toBeLessThan(space.right - space.left);
    expect((await page.locator("pre.highlight .clip").allTextContents()).join("")).toBe(value.slice(6));
  });

  it("Shift+Enter ends the clip with an empty line and files it", async () => {
    await select(page, 9);
    await page.keyboard.press("Shift+Enter");
    await waitForText(page, "/idea foo bar\n\n");
    await settle(page);
    expect((await field(page)).start).toBe(15);
    const journal = await stored(page);
    expect(journal.notebooks.idea).toBe(`${TODAY} — foo bar\n\n`);
    expect(journal.filed).toEqual([`${TODAY}\nidea\nfoo bar`]);
    expect(await page.locator("pre.highlight .clip.locked").count()).toBe(1);
  });

  it("Shift+Enter in a locked clip moves the caret below it and changes nothing", async () => {
    page = await chromium.open(LOCKED);
    await select(page, 7);
    await page.keyboard.press("Shift+Enter");
    await settle(page);
    expect(await field(page)).toMatchObject({ value: DAY, start: 13, end: 13 });
  });

  it.each([
    ["a locked clip", false],
    ["the clip in editing", true],
  ])("keys typed before the next frame after Shift+Enter on %s land on the line below it", async (_, editing) => {
    page = await chromium.open(LOCKED);
    if (editing) {
      const foo = middle(await layerCharBox(page, 10));
      await page.mouse.dblclick(foo.x, foo.y);
      await page.waitForSelector(`${FIELD}[aria-label="Journal (clip in editing)"]`);
    }
    await select(page, 12);
    await holdFrames(page);
    await page.keyboard.press("Shift+Enter");
    await page.keyboard.type("ok");
    await releaseFrames(page);
    await waitForText(page, "hi\n/idea foo\nok\nmore");
    expect((await stored(page)).notebooks.idea).toBe(`${TODAY} — foo\n\n`);
  });

  it("Ctrl+Enter outside clips replaces the selection with a plain line break", async () => {
    page = await chromium.open({ days: { [TODAY]: "hello world" }, keywords: ["idea"] });
    await select(page, 5, 6);
    await page.keyboard.press(`${MOD}+Enter`);
    await waitForText(page, "hello\nworld");
    await settle(page);
    expect((await field(page)).start).toBe(6);
  });

  it("Alt+Enter is left to the field: a bare line break even in a clip", async () => {
    await select(page, 13);
    await page.keyboard.press("Alt+Enter");
    await settle(page);
    expect((await field(page)).value).not.toMatch(/\n /);
  });

  it("on an empty day Enter and spaces leave the field empty", async () => {
    page = await chromium.open({ keywords: ["idea"] });
    await page.keyboard.press("Enter");
    await page.keyboard.type("   ");
    await settle(page);
    expect((await field(page)).value).toBe("");
    expect((await stored(page)).journals).toEqual({});
  });
});

describe("scrolling", () => {
  it("the layer follows the field's scroll offsets, its text under the field's caret", async () => {
    const text = Array.from({ length: 120 }, (_, i) => (i % 10 === 0 ? `/idea clip ${i}` : `line ${i}`)).join("\n");
    page = await chromium.open({ days: { [TODAY]: text }, keywords: ["idea"] });
    const box = (await page.locator(FIELD).boundingBox())!;
    await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
    await page.mouse.wheel(0, 1500);
    await page.waitForFunction(
      ([fieldSel]) => {
        const face = document.querySelector(fieldSel) as HTMLTextAreaElement;
        const layer = document.querySelector(".editor-layer") as HTMLElement;
        return face.scrollTop > 0 && layer.scrollTop === face.scrollTop && layer.scrollLeft === face.scrollLeft;
      },
      [FIELD] as const,
    );
    // A character the field shows at the top of its box is drawn there by the layer too.
    const top = await page.$eval(FIELD, (el) => el.getBoundingClientRect().top + parseFloat(getComputedStyle(el).paddingTop));
    const lineHeight = await page.$eval(FIELD, (el) => parseFloat(getComputedStyle(el).lineHeight));
    const scrolled = await page.$eval(FIELD, (el: HTMLTextAreaElement) => el.scrollTop);
    const line = Math.ceil(scrolled / lineHeight) + 1;
    const position = text.split("\n").slice(0, line).join("\n").length + 1;
    const char = await layerCharBox(page, position);
    const expectedTop = top + line * lineHeight - scrolled;
    expect(Math.abs((char.top + char.bottom) / 2 - (expectedTop + lineHeight / 2))).toBeLessThan(2);
  });
});

describe("a day changed by another program while it is open", () => {
  const DAY_FILE = `journals/${TODAY}.md`;
  const TEXT = Array.from({ length: 120 }, (_, i) => `line ${i}`).join("\n") + "\n";

  const view = (p: Page) =>
    p.$eval(FIELD, (el: HTMLTextAreaElement) => {
      const layer = document.querySelector(".editor-layer") as HTMLElement;
      return { start: el.selectionStart, end: el.selectionEnd, scrollTop: el.scrollTop, layerTop: layer.scrollTop };
    });

  it("keeps the selection and the scroll: unchanged for a change after them, shifted for one before", async () => {
    page = await chromium.openOnFolder({ [DAY_FILE]: TEXT, "tarnvale.json": sidecarText([]) });
    await waitForText(page, TEXT);
    const start = TEXT.indexOf("line 60\n");
    await select(page, start, start + "line 60".length);
    await page.$eval(FIELD, (el: HTMLTextAreaElement) => {
      el.scrollTop = el.scrollHeight / 2 - el.clientHeight / 2;
    });
    await settle(page);
    const before = await view(page);
    expect(before.scrollTop).toBeGreaterThan(0);
    expect(before.layerTop).toBe(before.scrollTop);

    const below = `${TEXT}written below\n`;
    await writeOutside(page, DAY_FILE, below);
    await waitForText(page, below);
    await settle(page);
    expect(await view(page)).toEqual(before);

    const above = `written above\n${below}`;
    await writeOutside(page, DAY_FILE, above);
    await waitForText(page, above);
    await settle(page);
    const shift = "written above\n".length;
    expect(await view(page)).toEqual({ ...before, start: before.start + shift, end: before.end + shift });

    // What is typed next replaces the selection where it now stands.
    await page.keyboard.type("sixty");
    await waitForText(page, above.replace("line 60\n", "sixty\n"));
  });
});

describe("editing a filed clip", () => {
  beforeEach(async () => {
    page = await chromium.open(LOCKED);
  });

  it("a double click opens the clip; typing revises its entry; a click elsewhere locks it again", async () => {
    // A click in the text closes the sidebar, which moves the page: measure once it is closed.
    const hi = middle(await layerCharBox(page, 0));
    await page.mouse.click(hi.x, hi.y);
    await page.waitForSelector(".app:not(.rail-open)");
    const moreBefore = await layerCharBox(page, 16);
    const foo = middle(await layerCharBox(page, 10));
    await page.mouse.dblclick(foo.x, foo.y);
    await page.waitForSelector(`${FIELD}[aria-label="Journal (clip in editing)"]`);
    expect(await page.locator("pre.highlight .clip.editing").textContent()).toBe("foo");
    expect(await page.locator("pre.highlight .clip-editing-note").textContent()).toBe("(in Editing)");
    expect(await page.locator("pre.highlight [data-locked-clip]").count()).toBe(0);
    // The note moves no character.
    expect(await layerCharBox(page, 16)).toEqual(moreBefore);

    await page.keyboard.press("End");
    await page.keyboard.type("X");
    await waitForText(page, "hi\n/idea fooX\n\nmore");
    expect((await stored(page)).notebooks.idea).toBe(`${TODAY} — fooX\n\n`);

    const more = middle(await layerCharBox(page, 17));
    await page.mouse.click(more.x, more.y);
    await page.waitForSelector(`${FIELD}[aria-label="Journal"]`);
    expect(await page.locator("pre.highlight .clip-editing-note").count()).toBe(0);
    expect(await page.locator("pre.highlight .token.locked").textContent()).toBe("/idea");
    expect(await page.locator("pre.highlight .clip.locked").textContent()).toBe("fooX");
    await select(page, 8);
    await page.keyboard.type("Y");
    await settle(page);
    expect((await field(page)).value).toBe("hi\n/idea fooX\n\nmore");
  });

  it("a space before the token in editing moves the clip, which stays in editing", async () => {
    const foo = middle(await layerCharBox(page, 10));
    await page.mouse.dblclick(foo.x, foo.y);
    await page.waitForSelector(`${FIELD}[aria-label="Journal (clip in editing)"]`);
    await select(page, 3);
    await page.keyboard.type(" ");
    await waitForText(page, "hi\n /idea foo\n\nmore");
    await settle(page);
    expect((await field(page)).label).toBe("Journal (clip in editing)");
    expect(await page.locator("pre.highlight .token").textContent()).toBe("/idea");
    expect(await page.locator("pre.highlight .clip.editing").textContent()).toBe("foo");
    // The clip moved to 4; its content can still be changed.
    await select(page, 13);
    await page.keyboard.type("Z");
    await waitForText(page, "hi\n /idea fooZ\n\nmore");
  });

  it("the tooltip shows over the locked clip only, 10 px right of and 14 px below the pointer", async () => {
    const over = middle(await layerCharBox(page, 10));
    await page.mouse.move(over.x, over.y);
    const tip = page.locator(".clip-tip");
    await tip.waitFor();
    expect(await tip.getAttribute("role")).toBe("tooltip");
    expect(await tip.textContent()).toBe("double click to edit.");
    const box = await tip.evaluate((el) => el.getBoundingClientRect().toJSON() as DOMRect);
    expect(box.left).toBeCloseTo(over.x + 10, 0);
    expect(box.top).toBeCloseTo(over.y + 14, 0);
    expect(await page.locator(".editor.is-clip-locked").count()).toBe(1);
    expect(await page.$eval(FIELD, (el) => getComputedStyle(el).cursor)).toBe("default");

    const plain = middle(await layerCharBox(page, 15));
    await page.mouse.move(plain.x, plain.y);
    await tip.waitFor({ state: "detached" });
    expect(await page.locator(".editor.is-clip-locked").count()).toBe(0);

    await page.mouse.move(over.x, over.y);
    await tip.waitFor();
    await page.mouse.move(2, 2);
    await tip.waitFor({ state: "detached" });

    await page.mouse.dblclick(over.x, over.y);
    await page.waitForSelector(`${FIELD}[aria-label="Journal (clip in editing)"]`);
    await page.mouse.move(over.x + 1, over.y);
    await settle(page);
    expect(await tip.count()).toBe(0);
  });
});

describe("a large day", () => {
  // Some 150,000 characters with a clip every fifty lines, each filed as the day is read.
  const lines = Array.from({ length: 3000 }, (_, i) => (i % 50 === 7 ? `/idea note ${i}` : `words and more words on line ${i} of a long day`));
  const TEXT = lines.join("\n");
  const FAR = "note 2907";

  it("a filed clip far down, after an edit above it and a scroll to it, is drawn locked where the field has it, refuses keys, and the tooltip and a double click find it", async () => {
    page = await chromium.open({ days: { [TODAY]: TEXT }, keywords: ["idea"], notebooks: { idea: `${TODAY} — ${FAR}\n\n` }, filed: [[TODAY, "idea", FAR]] });
    await waitForText(page, TEXT);
    await select(page, 0);
    await page.keyboard.type("ab");
    const edited = `ab${TEXT}`;
    await waitForText(page, edited);
    const start = edited.indexOf(`/idea ${FAR}`);

    const top = await page.$eval(FIELD, (el) => el.getBoundingClientRect().top);
    const drawnAt = await layerCharBox(page, start + 8);
    await page.$eval(FIELD, (el: HTMLTextAreaElement, dy) => (el.scrollTop += dy), drawnAt.top - top - 200);
    await page.waitForFunction(
      ([fieldSel]) => {
        const face = document.querySelector(fieldSel) as HTMLTextAreaElement;
        return face.scrollTop > 0 && (document.querySelector(".editor-layer") as HTMLElement).scrollTop === face.scrollTop;
      },
      [FIELD] as const,
    );
    const over = middle(await layerCharBox(page, start + 8));
    expect(over.y).toBeGreaterThan(top);
    expect(await page.locator("pre.highlight .clip.locked").allTextContents()).toContain(FAR);

    // The field's caret placed by a click lands in the clip drawn under the pointer.
    await page.mouse.click(over.x, over.y);
    await settle(page);
    const clicked = (await field(page)).start;
    expect(clicked).toBeGreaterThan(start + 5);
    expect(clicked).toBeLessThanOrEqual(start + 6 + FAR.length);

    await page.keyboard.type("X");
    await settle(page);
    expect((await field(page)).value).toBe(edited);

    // The click closed the sidebar, which moves the page: measure again.
    await page.waitForSelector(".app:not(.rail-open)");
    const still = middle(await layerCharBox(page, start + 8));
    await page.mouse.move(still.x + 1, still.y);
    await page.locator(".clip-tip").waitFor();
    await page.mouse.dblclick(still.x, still.y);
    await page.waitForSelector(`${FIELD}[aria-label="Journal (clip in editing)"]`);
    expect(await page.locator("pre.highlight .clip.editing").textContent()).toBe(FAR);
  });

  it("is drawn first and given to the field after that frame: until then the editor is busy and takes no input, then it has the focus at the start", async () => {
    page = await chromium.open({ days: { [TODAY]: TEXT }, keywords: ["idea"] });
    // What each frame shows once the layer has text, from the page's first script on.
    await page.context().addInitScript(() => {
      const frames: object[] = [];
      Object.assign(window, { editorFrames: frames });
      const look = () => {
        const face = document.querySelector<HTMLTextAreaElement>("textarea.editor-face");
        const layer = document.querySelector("pre.highlight")?.textContent?.length ?? 0;
        const editor = face?.closest<HTMLElement>(".editor");
        if (face && editor && layer > 0) {
          frames.push({ field: face.value.length, inert: editor.inert, busy: editor.getAttribute("aria-busy"), placeholder: face.placeholder, focused: document.activeElement === face });
        }
        if (frames.length < 2 || !(frames.at(-1) as { focused: boolean }).focused) requestAnimationFrame(look);
      };
      requestAnimationFrame(look);
    });
    await page.reload();
    await waitForText(page, TEXT);
    await page.waitForFunction(() => (window as unknown as { editorFrames: { focused: boolean }[] }).editorFrames.at(-1)?.focused === true);
    const frames = await page.evaluate(() => (window as unknown as { editorFrames: object[] }).editorFrames);
    expect(frames[0]).toEqual({ field: 0, inert: true, busy: "true", placeholder: "", focused: false });
    expect(frames.at(-1)).toEqual({ field: TEXT.length, inert: false, busy: "false", placeholder: expect.stringContaining("Write freely"), focused: true });
    expect((await field(page)).start).toBe(0);
    await page.keyboard.type("X");
    await waitForText(page, `X${TEXT}`);
  });

  it("opened from another day takes the focus once its field holds the text, unless the focus moved while it filled", async () => {
    page = await chromium.open({ days: { [addDays(TODAY, -1)]: TEXT } });
    const active = () => page.evaluate(() => document.activeElement?.id || document.activeElement?.className);
    for (const moveFocus of [false, true]) {
      // The field is filled after a frame: frames are held so that the move comes before it.
      await holdFrames(page);
      await page.click("button[aria-label='Previous day']");
      await page.waitForSelector('.editor[aria-busy="true"]');
      if (moveFocus) await page.focus("#journal-search");
      await releaseFrames(page);
      await waitForText(page, TEXT);
      await settle(page);
      expect(await active()).toBe(moveFocus ? "journal-search" : "editor-face");
      await page.click("button[aria-label='Next day']");
      await waitForText(page, "");
    }
  });

  it("of some 700,000 characters scrolled to its end at once: the layer draws the last line where the field has it, a filed clip there locked, and in time the whole text", async () => {
    const long = Array.from({ length: 15_000 }, (_, i) => (i === 14_997 ? `/idea ${FAR}` : `words and more words on line ${i} of a long day`)).join("\n");
    page = await chromium.open({ days: { [TODAY]: long }, keywords: ["idea"], notebooks: { idea: `${TODAY} — ${FAR}\n\n` }, filed: [[TODAY, "idea", FAR]] });
    await waitForText(page, long);
    await page.$eval(FIELD, (el) => el.scrollTo(0, el.scrollHeight));
    await page.waitForFunction(
      ([fieldSel]) => {
        const face = document.querySelector(fieldSel) as HTMLTextAreaElement;
        return face.scrollTop > 0 && (document.querySelector(".editor-layer") as HTMLElement).scrollTop === face.scrollTop;
      },
      [FIELD] as const,
    );
    const box = await page.$eval(FIELD, (el) => ({
      bottom: el.getBoundingClientRect().bottom - parseFloat(getComputedStyle(el).paddingBottom),
      lineHeight: parseFloat(getComputedStyle(el).lineHeight),
    }));
    const last = await layerCharBox(page, long.length - 1);
    expect(Math.abs((last.top + last.bottom) / 2 - (box.bottom - box.lineHeight / 2))).toBeLessThan(2);
    expect(await page.locator("pre.highlight .clip.locked").allTextContents()).toContain(FAR);
    await page.waitForFunction((length) => document.querySelector("pre.highlight")?.textContent?.length === length, long.length + 1, { timeout: 30_000 });
  });
});
