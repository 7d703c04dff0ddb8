// The slash menu in Chromium, through real keys and mouse: when it opens, what it lists, its
// keys, picking, and where it sits in the window.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { EditorBrowser, FIELD, TODAY, field, layerCharBox, select, settle, stored, waitForText, type Seed } from "./editorPage";

const KEYWORDS: Seed = { keywords: ["idea", "reading-list", "area"] };
const MENU = ".slash-menu";

let chromium: EditorBrowser;
beforeAll(async () => {
  chromium = await EditorBrowser.start();
});
afterAll(async () => chromium?.close());

async function items(page: Page): Promise<Array<{ slug: string; meta: string; active: boolean }>> {
  return page.$$eval(`${MENU} [role=option]`, (options) =>
    options.map((o) => ({
      slug: o.querySelector(".slash-cmd, .slash-add")?.textContent ?? "",
      meta: o.querySelector(".slash-meta")?.textContent ?? "",
      active: o.getAttribute("aria-selected") === "true" && o.classList.contains("on"),
    })),
  );
}

async function activeSlug(page: Page): Promise<string | undefined> {
  return (await items(page)).find((item) => item.active)?.slug;
}

describe("opening and listing", () => {
  it("a slash on an empty line lists every keyword, the first active", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("/");
    const menu = page.locator(MENU);
    await menu.waitFor();
    // The list of options is the listbox, so that it holds nothing but options.
    expect(await menu.getByRole("listbox", { name: "Files", exact: true }).count()).toBe(1);
    expect(await page.locator(".slash-kicker").textContent()).toBe("File this thought");
    expect(await items(page)).toEqual([
      { slug: "/idea", meta: "idea", active: true },
      { slug: "/reading-list", meta: "reading list", active: false },
      { slug: "/area", meta: "area", active: false },
    ]);
    expect(await page.locator("pre.highlight .pending").textContent()).toBe("/");
  });

  it("without keywords it says where to add one", async () => {
    const page = await chromium.open({});
    await page.keyboard.type("/");
    expect(await page.locator(".slash-empty").textContent()).toBe("Add a keyword in the sidebar first.");
  });

  it.each<[string, string[]]>([
    ["/re", ["/reading-list", "/area", "Add keyword ‘re’"]],
    ["/reading-l", ["/reading-list", "Add keyword ‘reading-l’"]],
    ["/g-l", ["Add keyword ‘g-l’"]],
    ["/ID", ["/idea", "Add keyword ‘id’"]],
    ["/idea", ["/idea"]],
    ["/9z", []],
    ["/a--b", []],
  ])("typing %j lists %j", async (typed, expected) => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type(typed);
    await page.locator(MENU).waitFor();
    expect((await items(page)).map((item) => item.slug)).toEqual(expected);
    // A query that cannot be a keyword keeps the old advice.
    if (expected.length === 0) {
      expect(await page.locator(".slash-empty").textContent()).toBe("No matching keyword. Add names in the sidebar.");
    }
  });

  it("opens after a space, not inside a word, and closes on a space or a caret move", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("hello/");
    await settle(page);
    expect(await page.locator(MENU).count()).toBe(0);
    await page.keyboard.type(" /id");
    await page.locator(MENU).waitFor();
    await page.keyboard.type(" ");
    await page.locator(MENU).waitFor({ state: "detached" });
    await page.keyboard.press("Backspace");
    await page.locator(MENU).waitFor();
    await page.keyboard.press("Home");
    await page.locator(MENU).waitFor({ state: "detached" });
  });

  it("never opens inside a locked clip", async () => {
    const text = "hi\n/idea foo /x\n\nmore";
    const page = await chromium.open({ ...KEYWORDS, days: { [TODAY]: text }, filed: [[TODAY, "idea", "foo /x"]] });
    await select(page, 15);
    await settle(page);
    expect(await page.locator(MENU).count()).toBe(0);
    expect(await page.locator("pre.highlight .pending").count()).toBe(0);
  });
});

describe("keys and picking", () => {
  it("arrows wrap around, and a further letter makes the first item active again", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("/");
    await page.locator(MENU).waitFor();
    await page.keyboard.press("ArrowUp");
    expect(await activeSlug(page)).toBe("/area");
    await page.keyboard.press("ArrowDown");
    expect(await activeSlug(page)).toBe("/idea");
    await page.keyboard.press("ArrowDown");
    expect(await activeSlug(page)).toBe("/reading-list");
    await page.keyboard.type("r");
    expect(await activeSlug(page)).toBe("/reading-list");
    expect((await items(page)).map((item) => item.slug)).toEqual(["/reading-list", "/area", "Add keyword ‘r’"]);
    await page.keyboard.press("ArrowDown");
    expect(await activeSlug(page)).toBe("/area");
    await page.keyboard.press("Backspace");
    expect(await activeSlug(page)).toBe("/idea");
    // The caret stays where it was: the arrows belong to the menu.
    expect((await field(page)).start).toBe(1);
  });

  it("Enter picks the active item onto a line of its own", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("hello /");
    await page.locator(MENU).waitFor();
    await page.keyboard.press("Enter");
    await waitForText(page, "hello \n/idea ");
    await page.locator(MENU).waitFor({ state: "detached" });
    await settle(page);
    expect((await field(page)).start).toBe(13);
    await page.keyboard.type("thought");
    await waitForText(page, "hello \n/idea thought");
    expect(await page.locator("pre.highlight .clip").textContent()).toBe("thought");
  });

  it("Tab picks like Enter and keeps the focus in the editor", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("/re");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("Tab");
    await waitForText(page, "/area ");
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("editor-face");
  });

  it("a press of the mouse on an item picks it; hovering makes it active", async () => {
    const page = await chromium.open({ ...KEYWORDS, days: { [TODAY]: "first line" } });
    await select(page, 10);
    await page.keyboard.type("\n/");
    const option = page.locator(`${MENU} [role=option]`).nth(1);
    await option.hover();
    expect(await activeSlug(page)).toBe("/reading-list");
    const box = (await option.boundingBox())!;
    await page.mouse.move(box.x + 5, box.y + 5);
    await page.mouse.down();
    await waitForText(page, "first line\n/reading-list ");
    await page.mouse.up();
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("editor-face");
  });

  it("Escape removes the slash and query and leaves the caret where the slash was", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("one /zz");
    await page.locator(MENU).waitFor();
    await page.keyboard.press("Escape");
    await waitForText(page, "one ");
    await settle(page);
    expect((await field(page)).start).toBe(4);
    expect(await page.locator(MENU).count()).toBe(0);
  });

  it("with no match Enter is a plain line break, even inside a clip", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("/idea foo /zz");
    await page.locator(MENU).waitFor();
    await page.keyboard.press("Enter");
    await waitForText(page, "/idea foo /zz\n");
  });
});

describe("adding a keyword from the menu", () => {
  it("on a first start, by keyboard: offered, never Enter's, then registered and the clip filed", async () => {
    const page = await chromium.open({});
    await page.keyboard.type("/idea");
    await page.locator(MENU).waitFor();
    expect(await items(page)).toEqual([{ slug: "Add keyword ‘idea’", meta: "", active: false }]);
    expect(await page.locator(".slash-empty").count()).toBe(0);
    expect(await page.locator(FIELD).getAttribute("aria-activedescendant")).toBeNull();
    // Enter with no registered match is a plain line break, as it always was.
    await page.keyboard.press("Enter");
    await waitForText(page, "/idea\n");
    await page.keyboard.press("Backspace");
    await page.keyboard.press("ArrowDown");
    expect(await activeSlug(page)).toBe("Add keyword ‘idea’");
    expect(await page.locator(FIELD).getAttribute("aria-activedescendant")).toBe(await page.locator(`${MENU} [role=option].on`).getAttribute("id"));
    await page.keyboard.press("Enter");
    await waitForText(page, "/idea ");
    await page.locator(MENU).waitFor({ state: "detached" });
    await page.keyboard.type("a grocery list");
    expect(await page.locator("pre.highlight .clip").textContent()).toBe("a grocery list");
    await page.keyboard.press("Shift+Enter");
    await expect.poll(async () => (await stored(page)).notebooks.idea).toBe(`${TODAY} — a grocery list\n\n`);
    const journal = await stored(page);
    expect(journal.keywords).toEqual(["idea"]);
    expect(journal.notebooks.idea).toBe(`${TODAY} — a grocery list\n\n`);
    expect(await page.getByRole("navigation").getByRole("button", { name: "idea", exact: true }).count()).toBe(1);
  });

  it.each<[string, string, string]>([
    ["ArrowUp then Enter", "ArrowUp", "Enter"],
    ["ArrowDown then Tab", "ArrowDown", "Tab"],
  ])("after the registered matches, picked with %s, after a word", async (_, arrows, pickKey) => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("note /Id");
    await page.locator(MENU).waitFor();
    expect(await activeSlug(page)).toBe("/idea");
    for (const key of arrows.split(" ")) await page.keyboard.press(key);
    expect(await activeSlug(page)).toBe("Add keyword ‘id’");
    await page.keyboard.press(pickKey);
    await waitForText(page, "note \n/id ");
    expect((await field(page)).start).toBe(10);
    await page.keyboard.type("x");
    expect(await page.locator("pre.highlight .clip").textContent()).toBe("x");
    await expect.poll(async () => (await stored(page)).keywords).toEqual(["idea", "reading-list", "area", "id"]);
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("editor-face");
  });

  it("a press of the mouse on it adds the keyword", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("/zebra");
    const option = page.getByRole("option", { name: "Add keyword ‘zebra’" });
    await option.hover();
    expect(await activeSlug(page)).toBe("Add keyword ‘zebra’");
    await option.dispatchEvent("mousedown");
    await waitForText(page, "/zebra ");
    await expect.poll(async () => (await stored(page)).keywords).toContain("zebra");
  });
});

describe("placement", () => {
  it("sits 6 px below the slash, from its left edge", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("a few words /");
    const menu = await page.locator(MENU).boundingBox();
    const slash = await layerCharBox(page, 12);
    expect(Math.abs(menu!.x - slash.left)).toBeLessThan(1);
    expect(Math.abs(menu!.y - (slash.bottom + 6))).toBeLessThan(1);
  });

  /** The menu's box, its list's and the active option's, and the slash's line. */
  async function boxes(page: Page) {
    const menu = (await page.locator(MENU).boundingBox())!;
    const list = await page.$eval(`${MENU} ul`, (ul) => ({ scrollHeight: ul.scrollHeight, clientHeight: ul.clientHeight }));
    const on = (await page.locator(`${MENU} [role=option].on`).boundingBox())!;
    const listBox = (await page.locator(`${MENU} ul`).boundingBox())!;
    const slash = await layerCharBox(page, (await field(page)).value.lastIndexOf("/"));
    return { menu, list, on, listBox, slash };
  }

  const FORTY = Array.from({ length: 40 }, (_, i) => `keyword-${String(i).padStart(2, "0")}`);

  it.each<[string, number, number]>([
    ["at the top of a day", 1100, 760],
    ["at the bottom of a long day", 1100, 760],
    ["at the bottom of a long day, small window", 720, 520],
  ])("with 40 keywords %s it stays inside the window, off the line, and scrolls to the active item", async (where, width, height) => {
    const lines = Array.from({ length: 60 }, (_, i) => `line ${i}`).join("\n");
    const atBottom = where.includes("bottom");
    const page = await chromium.open({ keywords: FORTY, days: atBottom ? { [TODAY]: lines } : {} }, { width, height });
    if (atBottom) {
      await page.keyboard.press("Control+End");
      await page.keyboard.type(` ${"w".repeat(200)} /`);
    } else {
      await page.keyboard.type("/");
    }
    await page.locator(MENU).waitFor();
    const { menu, list, slash } = await boxes(page);
    expect(menu.y).toBeGreaterThanOrEqual(0);
    expect(menu.y + menu.height).toBeLessThanOrEqual(height);
    expect(menu.x + menu.width).toBeLessThanOrEqual(width);
    // It scrolls rather than growing, and leaves the slash's line uncovered: below it at the top, above it at the bottom.
    expect(list.scrollHeight).toBeGreaterThan(list.clientHeight);
    if (atBottom) expect(menu.y + menu.height).toBeLessThanOrEqual(slash.top);
    else expect(menu.y).toBeGreaterThanOrEqual(slash.bottom);
    // Up from the first is the last: scrolled into view, as is each one the arrows reach from there.
    await page.keyboard.press("ArrowUp");
    for (let step = 0; step < 3; step++) {
      const { on, listBox } = await boxes(page);
      expect(on.y).toBeGreaterThanOrEqual(listBox.y - 0.5);
      expect(on.y + on.height).toBeLessThanOrEqual(listBox.y + listBox.height + 0.5);
      await page.keyboard.press("ArrowUp");
    }
    expect(await activeSlug(page)).toBe("/keyword-36");
    const after = (await boxes(page)).menu;
    expect(after.y + after.height).toBeLessThanOrEqual(height);
  });

  it("never starts nearer than 12 px to the left edge", async () => {
    const page = await chromium.open(KEYWORDS, { width: 420, height: 600 });
    await page.keyboard.type("/");
    const slash = await layerCharBox(page, 0);
    const menu = await page.locator(MENU).boundingBox();
    expect(menu!.x).toBeCloseTo(Math.min(Math.max(12, slash.left), 420 - 320), 0);
  });
});
