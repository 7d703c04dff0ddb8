// The app from the keyboard alone in Chromium: every path is walked with keys only, and the page
// counts the mouse and pointer events that reach it, which must stay none.
import fs from "node:fs";
import type { Locator, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { addDays, dayLabel, fullDateLabel, monthName } from "../../model/index";
import { EditorBrowser, FIELD, TODAY, layerCharBox, settle, stored, type Seed } from "./editorPage";
import { refuseStorage, restoreStorage } from "../support/storageFailure";

const EARLIER = addDays(TODAY, -400);
const SEED: Seed = {
  days: { [EARLIER]: "Morning.\n/idea filed thought\n\nmore" },
  keywords: ["idea"],
  notebooks: { idea: `${EARLIER} — filed thought\n\n` },
  filed: [[EARLIER, "idea", "filed thought"]],
};

let browser: EditorBrowser;
let page: Page | undefined;
beforeAll(async () => {
  browser = await EditorBrowser.start();
});
afterAll(async () => {
  await browser.close();
});
afterEach(async () => {
  if (page !== undefined) expect(await page.evaluate(() => (window as unknown as { mouseEvents: string[] }).mouseEvents)).toEqual([]);
  page = undefined;
});

/** From here on the page counts every mouse and pointer event that reaches it. */
async function installMouseGuard(p: Page): Promise<void> {
  await p.evaluate(() => {
    const seen: string[] = [];
    (window as unknown as { mouseEvents: string[] }).mouseEvents = seen;
    for (const type of ["mousedown", "mouseup", "mousemove", "pointerdown", "pointerup", "pointermove", "wheel", "contextmenu"]) {
      window.addEventListener(type, () => seen.push(type), true);
    }
  });
}

async function open(seed: Seed = SEED, width?: number): Promise<Page> {
  page = await browser.open(seed, { width });
  await installMouseGuard(page);
  return page;
}

const isFocused = (locator: Locator) => locator.evaluate((el) => el === document.activeElement).catch(() => false);
const rail = (p: Page) => p.getByRole("navigation", { name: "Sidebar" });
const editor = (p: Page) => p.locator(FIELD);
const announced = (p: Page) => p.locator("main [data-announcer]").innerText();

/** Presses the key until the element has the focus; fails after `max` presses. */
async function pressTo(p: Page, target: Locator, key = "Tab", max = 30): Promise<void> {
  for (let i = 0; i <= max; i++) {
    if ((await target.count()) === 1 && (await isFocused(target))) return;
    if (i < max) await p.keyboard.press(key);
  }
  throw new Error(`${key} did not reach ${String(target)}`);
}

/** What the focused element is called, and whether a ring, a field's border or a caret shows where it is. */
function focusStop(p: Page) {
  return p.evaluate(() => {
    const el = document.activeElement as HTMLElement | null;
    if (el === null || el === document.body) return null;
    const field = el as HTMLInputElement;
    const name = (el.getAttribute("aria-label") ?? field.labels?.[0]?.textContent ?? el.textContent ?? "").trim();
    const style = getComputedStyle(el);
    const ring = style.outlineStyle !== "none" && parseFloat(style.outlineWidth) >= 2;
    const shadow = style.boxShadow !== "none";
    const caret = el instanceof HTMLTextAreaElement && !el.readOnly;
    return { name, shown: ring || shadow || caret };
  });
}

describe("tab order and focus", () => {
  it("goes through the rail, then the header, then the writing, each stop showing the focus", async () => {
    const p = await open();
    expect(await isFocused(editor(p))).toBe(true);
    const stops: string[] = [];
    for (let i = 0; i < 30 && stops.at(-1) !== "Journal"; i++) {
      await p.keyboard.press("Tab");
      const stop = await focusStop(p);
      if (stop === null) continue;
      expect(stop.shown, stop.name).toBe(true);
      stops.push(stop.name);
    }
    expect(stops).toEqual([
      "Search the journal",
      `Today${fullDateLabel(TODAY)}`,
      dayLabel(EARLIER),
      // The calendar: its month controls, then the grid as one stop, at today.
      "Previous month",
      `${monthName(Number(TODAY.slice(5, 7)))} ${TODAY.slice(0, 4)}, show the year`,
      "Next month",
      fullDateLabel(TODAY),
      // The tree is one stop, at its first year while the shown day is folded away.
      TODAY.slice(0, 4),
      "Rename /idea",
      "New keyword",
      "idea",
      "Export markdown",
      "Import markdown",
      "Hide sidebar",
      "Previous day",
      // "Add" and "Next day" are disabled on today's page.
      "Journal",
    ]);
  });

  it("reaches the rail from the writing and comes back by Escape, Ctrl+E and Tab", async () => {
    const p = await open();
    await pressTo(p, rail(p).getByRole("button", { name: "Import markdown" }), "Shift+Tab", 3);
    await p.keyboard.press("Escape");
    expect(await isFocused(editor(p))).toBe(true);
    await p.keyboard.press("Control+F");
    expect(await isFocused(rail(p).getByRole("combobox", { name: "Search the journal" }))).toBe(true);
    await p.keyboard.press("Control+E");
    expect(await isFocused(editor(p))).toBe(true);
    // In a notebook, Ctrl+E goes to the notebook's text.
    await pressTo(p, rail(p).getByRole("button", { name: "idea", exact: true }), "Shift+Tab");
    await p.keyboard.press("Enter");
    await p.waitForSelector(".notebook-face");
    await p.keyboard.press("Control+E");
    expect(await isFocused(p.getByRole("textbox", { name: "Notebook idea (read only)" }))).toBe(true);
  });
});

describe("days", () => {
  it("opens a day from the recent list", async () => {
    const p = await open();
    await pressTo(p, rail(p).getByRole("button", { name: dayLabel(EARLIER) }));
    await p.keyboard.press("Enter");
    await p.waitForSelector(`h1 time[datetime="${EARLIER}"]`);
    expect(await isFocused(editor(p))).toBe(true);
  });

  it("walks the year/month tree with the arrow keys and opens a day with Enter", async () => {
    const second = addDays(EARLIER, -1);
    const p = await open({ ...SEED, days: { ...SEED.days, [second]: "The day before." } });
    const tree = rail(p).getByRole("tree");
    const year = tree.getByRole("treeitem", { name: EARLIER.slice(0, 4), exact: true });
    const monthName_ = `${monthName(Number(EARLIER.slice(5, 7)))} ${EARLIER.slice(0, 4)}`;
    const month = tree.getByRole("treeitem", { name: monthName_ });
    const focusedKey = () => p.evaluate(() => (document.activeElement as HTMLElement).dataset.key);

    await pressTo(p, tree.locator('[tabindex="0"]'));
    // Down from this year to the year of the earlier days, open it, into its months.
    while ((await focusedKey()) !== EARLIER.slice(0, 4)) await p.keyboard.press("ArrowDown");
    expect(await year.getAttribute("aria-expanded")).toBe("false");
    await p.keyboard.press("ArrowRight");
    expect(await year.getAttribute("aria-expanded")).toBe("true");
    await p.keyboard.press("ArrowRight");
    const months = await tree.getByRole("group").first().getByRole("treeitem").evaluateAll((els) => els.map((el) => (el as HTMLElement).dataset.key));
    expect(await focusedKey()).toBe(months[0]);
    while ((await focusedKey()) !== EARLIER.slice(0, 7)) await p.keyboard.press("ArrowDown");
    await p.keyboard.press("Enter");
    expect(await month.getAttribute("aria-expanded")).toBe("true");
    await p.keyboard.press("ArrowRight");
    const days = [EARLIER, second].filter((d) => d.slice(0, 7) === EARLIER.slice(0, 7));
    expect(await focusedKey()).toBe(days[0]);
    // Left goes back up to the month, Left again closes it; Right opens it again.
    await p.keyboard.press("ArrowLeft");
    expect(await focusedKey()).toBe(EARLIER.slice(0, 7));
    await p.keyboard.press("ArrowLeft");
    expect(await month.getAttribute("aria-expanded")).toBe("false");
    await p.keyboard.press("ArrowRight");
    await p.keyboard.press("ArrowRight");
    await p.keyboard.press("End");
    const last = await focusedKey();
    await p.keyboard.press("Home");
    expect(await focusedKey()).toBe(TODAY.slice(0, 4));
    await p.keyboard.press("End");
    expect(await focusedKey()).toBe(last);

    await pressTo(p, tree.locator(`[data-key="${EARLIER}"]`), "ArrowUp");
    await p.keyboard.press("Enter");
    await p.waitForSelector(`h1 time[datetime="${EARLIER}"]`);
    expect(await isFocused(editor(p))).toBe(true);
    // Back in the tree, the tab stop is where it was.
    await pressTo(p, tree.locator('[tabindex="0"]'), "Shift+Tab");
    expect(await focusedKey()).toBe(EARLIER);
  });
});

describe("keywords", () => {
  it("adds one, renames it with Enter, and leaves a rename by Escape, the focus back on the keyword each time", async () => {
    const p = await open();
    const field = rail(p).getByRole("textbox", { name: "New keyword" });
    await pressTo(p, field);
    await p.keyboard.type("books");
    await p.keyboard.press("Enter");
    await expect.poll(async () => (await stored(p)).keywords).toEqual(["idea", "books"]);
    expect(await isFocused(field)).toBe(true);

    await pressTo(p, rail(p).getByRole("button", { name: "Rename /books" }), "Shift+Tab");
    await p.keyboard.press("Enter");
    const edit = rail(p).getByRole("textbox", { name: "Edit keyword" });
    expect(await isFocused(edit)).toBe(true);
    expect(await edit.inputValue()).toBe("books");
    await p.keyboard.press("Control+A");
    await p.keyboard.type("novels");
    await p.keyboard.press("Enter");
    await expect.poll(async () => (await stored(p)).keywords).toEqual(["idea", "novels"]);
    expect(await isFocused(rail(p).getByRole("button", { name: "Rename /novels" }))).toBe(true);

    await p.keyboard.press("Enter");
    await p.keyboard.type("x");
    await p.keyboard.press("Escape");
    expect(await edit.count()).toBe(0);
    expect(await isFocused(rail(p).getByRole("button", { name: "Rename /novels" }))).toBe(true);
    expect((await stored(p)).keywords).toEqual(["idea", "novels"]);
    // Escape there, with no form open, goes back to the writing.
    await p.keyboard.press("Escape");
    expect(await isFocused(editor(p))).toBe(true);
  });
});

describe("notebooks", () => {
  it("opens one, searches it, activates and locks editing", async () => {
    const p = await open();
    await pressTo(p, rail(p).getByRole("button", { name: "idea", exact: true }), "Shift+Tab");
    await p.keyboard.press("Enter");
    await p.waitForSelector(".notebook-face");
    await p.keyboard.press("Control+F");
    expect(await isFocused(p.getByRole("textbox", { name: "Search this notebook" }))).toBe(true);
    await p.keyboard.type("thought");
    await expect.poll(() => p.locator(".notebook-layer .search-hit").allInnerTexts()).toEqual(["thought"]);

    await p.keyboard.press("Tab");
    expect(await isFocused(p.getByRole("button", { name: "Hide log dates" }))).toBe(true);
    await p.keyboard.press("Tab");
    await p.keyboard.press("Enter");
    const text = p.locator("textarea.notebook-face");
    expect(await text.getAttribute("readonly")).toBeNull();
    await expect.poll(() => announced(p)).toBe("Editing the idea notebook.");
    // The button keeps the focus under its new name.
    expect(await isFocused(p.getByRole("button", { name: "Lock", exact: true }))).toBe(true);
    await p.keyboard.press("Enter");
    expect(await text.getAttribute("readonly")).not.toBeNull();
    await expect.poll(() => announced(p)).toBe("The idea notebook is locked.");
  });
});

describe("export, import and Retry save", () => {
  it("exports, then imports through the question, which Escape cancels and which takes and gives back the focus", async () => {
    const p = await open();
    // Choosers are caught from the start, or one opened by a key can come before the catching does.
    p.on("filechooser", () => {});
    await pressTo(p, rail(p).getByRole("button", { name: "Export markdown" }), "Shift+Tab");
    const [download] = await Promise.all([p.waitForEvent("download"), p.keyboard.press("Enter")]);
    const file = await download.path();
    expect(fs.readFileSync(file, "utf8")).toContain(`### ${EARLIER}\n\nMorning.\n/idea filed thought\n\nmore\n`);

    await pressTo(p, rail(p).getByRole("textbox", { name: "New keyword" }), "Shift+Tab");
    await p.keyboard.type("later");
    await p.keyboard.press("Enter");
    await expect.poll(async () => (await stored(p)).keywords).toEqual(["idea", "later"]);

    const importButton = rail(p).getByRole("button", { name: "Import markdown" });
    const question = p.getByRole("dialog", { name: /Importing replaces this journal/ });
    for (const answer of ["Escape", "Replace"]) {
      await pressTo(p, importButton);
      const [chooser] = await Promise.all([p.waitForEvent("filechooser"), p.keyboard.press("Enter")]);
      await chooser.setFiles(file);
      await question.waitFor();
      expect(await isFocused(question.getByRole("button", { name: "Cancel" }))).toBe(true);
      if (answer === "Replace") {
        await p.keyboard.press("Tab");
        expect(await isFocused(question.getByRole("button", { name: "Replace" }))).toBe(true);
        await p.keyboard.press("Enter");
      } else {
        await p.keyboard.press("Escape");
      }
      await question.waitFor({ state: "detached" });
      expect(await isFocused(importButton)).toBe(true);
      expect((await stored(p)).keywords).toEqual(answer === "Escape" ? ["idea", "later"] : ["idea"]);
    }
  });

  it("reaches Retry save, and the focus goes on to Export markdown once the error has gone", async () => {
    const p = await open();
    await refuseStorage(p);
    await p.keyboard.type("Kept in memory.");
    const retry = rail(p).getByRole("alert").getByRole("button", { name: "Retry save" });
    await retry.waitFor();
    await pressTo(p, retry, "Shift+Tab");
    await restoreStorage(p);
    await p.keyboard.press("Enter");
    await retry.waitFor({ state: "detached" });
    expect((await stored(p)).journals[TODAY]).toBe("Kept in memory.");
    expect(await isFocused(rail(p).getByRole("button", { name: "Export markdown" }))).toBe(true);
  });
});

describe("the journal folder", () => {
  it("opens the folder and changes it from the keyboard", async () => {
    page = await browser.openOnFolder({ "journals/2025-03-04.md": "Written.\n" });
    const p = page;
    // The host's side of the two buttons: what the page asks for, and another folder chosen.
    await p.evaluate(() => {
      const w = window as unknown as { __tarnvaleHost: { invoke(cmd: string, args?: unknown): Promise<unknown> }; asked: string[] };
      const host = w.__tarnvaleHost;
      const invoke = host.invoke.bind(host);
      w.asked = [];
      host.invoke = (cmd, args) => {
        w.asked.push(`${cmd} ${JSON.stringify(args ?? {})}`);
        return cmd === "pick_folder" ? Promise.resolve("/stand-in/other") : invoke(cmd, args);
      };
    });
    await installMouseGuard(p);
    const asked = () => p.evaluate(() => (window as unknown as { asked: string[] }).asked);
    await pressTo(p, rail(p).getByRole("button", { name: "Open folder" }), "Shift+Tab");
    await p.keyboard.press("Enter");
    await expect.poll(asked).toContain("open_data_dir {}");
    await p.keyboard.press("Tab");
    expect(await isFocused(rail(p).getByRole("button", { name: "Change folder" }))).toBe(true);
    await p.keyboard.press("Enter");
    await expect.poll(() => rail(p).locator(".rail-path").innerText()).toBe("/stand-in/other");
    expect(await asked()).toContain("pick_folder {}");
  });
});

describe("the narrow drawer", () => {
  it("opens with the focus in it, closes by Escape back to the writing, and closes when Tab leaves it", async () => {
    const p = await open(SEED, 800);
    const toggle = p.getByRole("button", { name: "Show sidebar" });
    await pressTo(p, toggle, "Shift+Tab");
    await p.keyboard.press("Enter");
    await p.waitForSelector(".rail.open");
    // The focus is on the day shown.
    expect(await isFocused(rail(p).locator('[aria-current="page"]'))).toBe(true);
    await p.keyboard.press("Escape");
    await p.waitForSelector(".rail:not(.open)");
    expect(await isFocused(editor(p))).toBe(true);

    await pressTo(p, toggle, "Shift+Tab");
    await p.keyboard.press("Enter");
    await pressTo(p, rail(p).getByRole("button", { name: "Import markdown" }));
    await p.keyboard.press("Tab");
    await p.waitForSelector(".rail:not(.open)");
    expect(await isFocused(toggle)).toBe(true);
    await settle(p);
    // Nothing covers the focused toggle.
    const box = (await toggle.boundingBox())!;
    const at = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
    expect(await p.evaluate(({ x, y }) => document.elementFromPoint(x, y)?.closest("button")?.getAttribute("aria-label"), at)).toBe("Show sidebar");
  });

  it("a notebook chosen in the drawer closes it and its text has the focus", async () => {
    const p = await open(SEED, 800);
    await pressTo(p, p.getByRole("button", { name: "Show sidebar" }), "Shift+Tab");
    await p.keyboard.press("Enter");
    await pressTo(p, rail(p).getByRole("button", { name: "idea", exact: true }));
    await p.keyboard.press("Enter");
    await p.waitForSelector(".notebook-face");
    await p.waitForSelector(".rail:not(.open)");
    expect(await isFocused(p.getByRole("textbox", { name: "Notebook idea (read only)" }))).toBe(true);
  });
});

describe("a filed clip", () => {
  it("a refused key tells of F2, F2 opens the clip for editing, and leaving it locks it again, each said aloud", async () => {
    // 'hi\n/idea foo\n\nmore', its clip filed today.
    const p = await open({ days: { [TODAY]: "hi\n/idea foo\n\nmore" }, keywords: ["idea"], notebooks: { idea: `${TODAY} — foo\n\n` }, filed: [[TODAY, "idea", "foo"]] });
    await p.keyboard.press("Control+Home");
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("End");
    await p.keyboard.type("X");
    await settle(p);
    expect(await editor(p).inputValue()).toBe("hi\n/idea foo\n\nmore");
    await expect.poll(() => announced(p)).toBe("This clip is filed. Press F2 to edit it.");

    await p.keyboard.press("F2");
    await p.waitForSelector(`${FIELD}[aria-label="Journal (clip in editing)"]`);
    expect(await p.locator("pre.highlight .clip-editing-note").textContent()).toBe("(in Editing)");
    await expect.poll(() => announced(p)).toBe("Clip /idea in editing.");
    await p.keyboard.type("X");
    await expect.poll(() => editor(p).inputValue()).toBe("hi\n/idea fooX\n\nmore");
    await expect.poll(async () => (await stored(p)).notebooks.idea).toBe(`${TODAY} — fooX\n\n`);

    await p.keyboard.press("Control+End");
    await p.waitForSelector(`${FIELD}[aria-label="Journal"]`);
    await expect.poll(() => announced(p)).toBe("Clip /idea locked again.");
    // F2 outside a filed clip does nothing.
    await p.keyboard.press("F2");
    await settle(p);
    expect(await editor(p).getAttribute("aria-label")).toBe("Journal");
  });

  it("a refused key shows at the caret how to get in, once until the caret leaves the clip", async () => {
    const p = await open({ days: { [TODAY]: "hi\n/idea foo\n\nmore" }, keywords: ["idea"], notebooks: { idea: `${TODAY} — foo\n\n` }, filed: [[TODAY, "idea", "foo"]] });
    const hint = p.locator(".refused-key-hint");
    const caret = () => layerCharBox(p, 11);
    await p.keyboard.press("Control+Home");
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("End");
    expect(await hint.count()).toBe(0);
    await p.keyboard.type("X");
    await hint.waitFor();
    expect(await hint.textContent()).toBe("Filed. Double-click or F2 to edit.");
    // Under the caret's line, from the caret; it never takes the focus.
    const box = (await hint.boundingBox())!;
    const at = await caret();
    expect(box.y).toBeGreaterThanOrEqual(at.bottom - 1);
    expect(box.y).toBeLessThan(at.bottom + 24);
    expect(Math.abs(box.x - at.right)).toBeLessThan(4);
    expect(await isFocused(editor(p))).toBe(true);
    // Further refused keys in the same clip show nothing new; leaving the clip takes it away.
    await p.keyboard.type("Y");
    expect(await hint.count()).toBe(1);
    await p.keyboard.press("ArrowDown");
    await p.keyboard.press("ArrowDown");
    await hint.waitFor({ state: "detached" });
    await p.keyboard.press("ArrowUp");
    await p.keyboard.press("ArrowUp");
    await p.keyboard.type("Z");
    await hint.waitFor();
    expect(await editor(p).inputValue()).toBe("hi\n/idea foo\n\nmore");
  });
});
