// The slash menu in Chromium, through real keys and mouse: when it opens, what it lists, its
// keys, picking, and where it sits in the window.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { EditorBrowser, TODAY, field, layerCharBox, select, settle, waitForText, type Seed } from "./editorPage";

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
      slug: o.querySelector(".slash-cmd")?.textContent ?? "",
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
    ["/re", ["/reading-list", "/area"]],
    ["/reading-l", ["/reading-list"]],
    ["/g-l", []],
    ["/ID", ["/idea"]],
  ])("typing %j lists %j", async (typed, expected) => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type(typed);
    await page.locator(MENU).waitFor();
    expect((await items(page)).map((item) => item.slug)).toEqual(expected);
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
    expect((await items(page)).map((item) => item.slug)).toEqual(["/reading-list", "/area"]);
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
    await page.locator(".slash-empty").waitFor();
    await page.keyboard.press("Escape");
    await waitForText(page, "one ");
    await settle(page);
    expect((await field(page)).start).toBe(4);
    expect(await page.locator(MENU).count()).toBe(0);
  });

  it("with no match Enter is a plain line break, even inside a clip", async () => {
    const page = await chromium.open(KEYWORDS);
    await page.keyboard.type("/idea foo /zz");
    await page.locator(".slash-empty").waitFor();
    await page.keyboard.press("Enter");
    await waitForText(page, "/idea foo /zz\n");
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

  it.each<[number, number]>([
    [1100, 760],
    [720, 520],
  ])("near the bottom right of a %i x %i window it keeps its room inside", async (width, height) => {
    const lines = Array.from({ length: 40 }, (_, i) => `line ${i}`).join("\n");
    const page = await chromium.open({ ...KEYWORDS, days: { [TODAY]: lines } }, { width, height });
    await page.keyboard.press("Control+End");
    await page.keyboard.type(` ${"w".repeat(200)} /`);
    await page.locator(MENU).waitFor();
    const slash = await layerCharBox(page, (await field(page)).value.length - 1);
    expect(slash.bottom).toBeGreaterThan(height - 240);
    const menu = await page.locator(MENU).boundingBox();
    expect(menu!.x).toBeCloseTo(Math.min(slash.left, width - 320), 0);
    expect(menu!.y).toBeCloseTo(height - 240, 0);
  });

  it("never starts nearer than 12 px to the left edge", async () => {
    const page = await chromium.open(KEYWORDS, { width: 420, height: 600 });
    await page.keyboard.type("/");
    const slash = await layerCharBox(page, 0);
    const menu = await page.locator(MENU).boundingBox();
    expect(menu!.x).toBeCloseTo(Math.min(Math.max(12, slash.left), 420 - 320), 0);
  });
});
