// What assistive technology finds in Chromium: axe-core's rules on the main views, the landmarks
// and the names of the controls, and the live region's announcements.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addDays, dayLabel } from "../../model/index";
import { axeViolations } from "../support/axe";
import { EditorBrowser, FIELD, TODAY, settle, type Seed } from "./editorPage";
import { refuseStorage } from "../support/storageFailure";

const EARLIER = addDays(TODAY, -400);
const SEED: Seed = {
  days: { [EARLIER]: "Morning.\n/idea filed thought\n\nmore", [TODAY]: "Today's page." },
  keywords: ["idea", "reading-list"],
  notebooks: { idea: `${EARLIER} — filed thought\n\n` },
  filed: [[EARLIER, "idea", "filed thought"]],
};

let browser: EditorBrowser;
beforeAll(async () => {
  browser = await EditorBrowser.start();
});
afterAll(async () => {
  await browser.close();
});

const announced = (page: Page) => page.locator("main [data-announcer]").innerText();

async function openNotebook(page: Page, slug: string) {
  await page.getByRole("navigation", { name: "Sidebar" }).getByRole("button", { name: slug, exact: true }).click();
  await page.waitForSelector(".notebook-face");
}

/** Every year and month of the tree opened. */
async function openTree(page: Page) {
  for (;;) {
    const closed = page.locator('[role="tree"] [aria-expanded="false"]');
    if ((await closed.count()) === 0) return;
    await closed.first().click();
  }
}

describe("axe-core finds no serious fault", () => {
  it.each<[string, { width?: number }, (page: Page) => Promise<void>]>([
    ["the day view with the tree open", {}, openTree],
    [
      "the notebook view searched, editing active",
      {},
      async (page) => {
        await openNotebook(page, "idea");
        await page.getByRole("textbox", { name: "Search this notebook" }).fill("thought");
        await page.waitForSelector(".notebook-layer .search-hit");
        await page.getByRole("button", { name: "Activate editing" }).click();
      },
    ],
    [
      "the notebook view read-only, dates hidden, no match",
      {},
      async (page) => {
        await openNotebook(page, "idea");
        await page.getByRole("button", { name: "Hide log dates" }).click();
        await page.getByRole("textbox", { name: "Search this notebook" }).fill("absent");
        await page.waitForSelector(".notebook-empty");
      },
    ],
    [
      "the year view, a day chosen by the keys",
      {},
      async (page) => {
        await page.getByRole("button", { name: /, show the year$/ }).click();
        await page.getByRole("main").getByRole("grid").first().waitFor();
        await page.keyboard.press("ArrowLeft");
      },
    ],
    [
      "the narrow drawer open",
      { width: 800 },
      async (page) => {
        await page.getByRole("button", { name: "Show sidebar" }).click();
        await page.waitForSelector(".rail.open");
      },
    ],
    [
      "the slash menu open",
      {},
      async (page) => {
        await page.locator(FIELD).press("Control+End");
        await page.keyboard.type("\n/");
        await page.waitForSelector(".slash-menu");
        await page.keyboard.press("ArrowDown");
      },
    ],
    [
      "the slash menu offering a new keyword, chosen",
      {},
      async (page) => {
        await page.locator(FIELD).press("Control+End");
        await page.keyboard.type("\n/zebra");
        await page.waitForSelector(".slash-add");
        await page.keyboard.press("ArrowDown");
      },
    ],
    [
      "a clip just filed, its note and a refused key's hint showing, the keyword rule said",
      {},
      async (page) => {
        await page.locator(FIELD).press("Control+End");
        await page.keyboard.type("\n/idea a new thought");
        await page.keyboard.press("Shift+Enter");
        await page.waitForSelector(".filed-note");
        await page.keyboard.press("ArrowUp");
        await page.keyboard.press("ArrowUp");
        await page.keyboard.type("x");
        await page.waitForSelector(".refused-key-hint");
        await page.getByRole("textbox", { name: "New keyword" }).fill("My Idea!");
        await page.waitForSelector(".keyword-rule");
      },
    ],
    [
      "a rename form and a failed save",
      {},
      async (page) => {
        await refuseStorage(page);
        await page.locator(FIELD).press("Control+End");
        await page.keyboard.type(" More.");
        await page.getByRole("alert").waitFor();
        await page.getByRole("button", { name: "Rename /idea" }).click();
      },
    ],
  ])("%s", async (_, size, arrange) => {
    const page = await browser.open(SEED, size);
    await page.evaluate(() => document.fonts.ready);
    await arrange(page);
    await settle(page);
    expect(await axeViolations(page)).toEqual([]);
  });

  it("the conflicting copies in the rail and on the desk", async () => {
    const day = "2025-03-04";
    const page = await browser.openOnFolder({
      [`journals/${day}.md`]: "Written here.\n",
      [`journals/${day}.sync-conflict-20250305-101010-ABCDEFG.md`]: "Written there.\n",
    });
    const copy = page.getByRole("navigation", { name: "Sidebar" }).getByRole("button", { name: /From device ABCDEFG/ });
    await copy.click();
    await page.getByRole("button", { name: "Keep the journal's text" }).waitFor();
    expect(await axeViolations(page)).toEqual([]);
  });
});

describe("landmarks and names", () => {
  it("the desk is the main landmark, the rail a named navigation landmark, and every control is named", async () => {
    const page = await browser.open(SEED);
    expect(await page.getByRole("main").count()).toBe(1);
    const rail = page.getByRole("navigation", { name: "Sidebar" });
    expect(await rail.count()).toBe(1);
    expect(await page.getByRole("complementary").count()).toBe(0);
    expect(await page.getByRole("textbox", { name: "Journal" }).count()).toBe(1);
    const desk = page.getByRole("main");
    for (const name of ["Hide sidebar", "Previous day", "Next day"]) expect(await desk.getByRole("button", { name, exact: true }).count()).toBe(1);
    expect(await page.getByRole("button", { name: "Hide sidebar" }).getAttribute("aria-expanded")).toBe("true");
    expect(await rail.getByRole("search").getByRole("combobox", { name: "Search the journal" }).count()).toBe(1);
    expect(await rail.getByRole("tree", { name: "All days by year and month" }).count()).toBe(1);
    expect(await rail.getByRole("button", { name: "Rename /reading-list", exact: true }).count()).toBe(1);
    expect(await rail.getByRole("textbox", { name: "New keyword" }).count()).toBe(1);
    // The shown day is marked as the current one wherever the rail lists it.
    expect(await rail.locator('[aria-current="page"]').allInnerTexts()).toEqual([expect.stringContaining("Today")]);

    await rail.getByRole("button", { name: "Rename /idea" }).click();
    expect(await rail.getByRole("textbox", { name: "Edit keyword" }).inputValue()).toBe("idea");
    for (const name of ["Cancel", "Edit"]) expect(await rail.getByRole("button", { name, exact: true }).count()).toBe(1);

    await openNotebook(page, "idea");
    for (const name of ["Hide log dates", "Activate editing"]) expect(await desk.getByRole("button", { name, exact: true }).count()).toBe(1);
    expect(await desk.getByRole("textbox", { name: "Search this notebook" }).count()).toBe(1);
    expect(await desk.getByRole("textbox", { name: "Notebook idea (read only)" }).count()).toBe(1);
    expect(await rail.getByRole("button", { name: "idea", exact: true }).getAttribute("aria-current")).toBe("page");
  });

  it("the slash menu is a listbox that the field points into, at the chosen keyword", async () => {
    const page = await browser.open(SEED);
    await page.locator(FIELD).press("Control+End");
    await page.keyboard.type("\n/");
    const list = page.getByRole("listbox", { name: "Files", exact: true });
    await list.waitFor();
    expect(await list.getByRole("option").allInnerTexts()).toEqual([expect.stringContaining("/idea"), expect.stringContaining("/reading-list")]);
    const chosen = async () => {
      const id = await page.locator(FIELD).getAttribute("aria-activedescendant");
      return page.locator(`[id="${id}"]`).getAttribute("aria-selected").then((selected) => (selected === "true" ? page.locator(`[id="${id}"]`).innerText() : null));
    };
    expect(await page.locator(FIELD).getAttribute("aria-controls")).toBe(await list.getAttribute("id"));
    expect(await chosen()).toContain("/idea");
    await page.keyboard.press("ArrowDown");
    expect(await chosen()).toContain("/reading-list");
    await page.keyboard.press("Escape");
    expect(await page.locator(FIELD).getAttribute("aria-activedescendant")).toBeNull();
  });

  it("a closed rail is out of the tree and its toggle says so", async () => {
    const page = await browser.open(SEED, { width: 800 });
    expect(await page.getByRole("navigation").count()).toBe(0);
    expect(await page.getByRole("button", { name: "Show sidebar" }).getAttribute("aria-expanded")).toBe("false");
  });

  it("the tree's rows are tree items with their state", async () => {
    const page = await browser.open(SEED);
    const tree = page.getByRole("tree");
    const year = tree.getByRole("treeitem", { name: EARLIER.slice(0, 4), exact: true });
    expect(await year.getAttribute("aria-expanded")).toBe("false");
    await openTree(page);
    expect(await year.getAttribute("aria-expanded")).toBe("true");
    const day = tree.getByRole("treeitem", { name: dayLabel(EARLIER) });
    expect(await day.getAttribute("aria-expanded")).toBeNull();
    // One tab stop in the whole tree.
    expect(await tree.locator('[role="treeitem"][tabindex="0"]').count()).toBe(1);
  });
});

describe("the live region", () => {
  it.each<[string, (page: Page) => Promise<void>, string]>([
    [
      "a clip filed by Shift+Enter",
      async (page) => {
        await page.keyboard.type("\n/idea a new thought");
        await page.keyboard.press("Shift+Enter");
      },
      "Clip filed to /idea.",
    ],
    [
      "clips filed by leaving the day",
      async (page) => {
        await page.keyboard.type("\n/reading-list two");
        await page.getByRole("button", { name: "Previous day" }).click();
      },
      "Clip filed to /reading-list.",
    ],
  ])("announces %s", async (_, act, text) => {
    const page = await browser.open({ ...SEED, days: { [TODAY]: "Today's page." } });
    await page.locator(FIELD).press("Control+End");
    await act(page);
    await expect.poll(() => announced(page)).toBe(text);
  });

  it("announces a notebook opened for editing and locked, and says nothing while typing", async () => {
    const page = await browser.open(SEED);
    await page.locator(FIELD).press("Control+End");
    await page.keyboard.type(" Plain words, no clip.");
    await settle(page);
    expect(await announced(page)).toBe("");
    await openNotebook(page, "idea");
    await page.getByRole("button", { name: "Activate editing" }).click();
    await expect.poll(() => announced(page)).toBe("Editing the idea notebook.");
    await page.getByRole("button", { name: "Lock", exact: true }).click();
    await expect.poll(() => announced(page)).toBe("The idea notebook is locked.");
  });

  it.each([
    ["closed", 800, true],
    ["open (its alert speaks)", 1100, false],
  ])("a failed save with the rail %s", async (_, width, spoken) => {
    const page = await browser.open(SEED, { width });
    await refuseStorage(page);
    await page.locator(FIELD).press("Control+End");
    await page.keyboard.type(" Kept in memory.");
    if (width > 900) await page.getByRole("alert").waitFor();
    else await page.getByRole("button", { name: "Show sidebar" }).click();
    const message = await page.getByRole("alert").locator("p").innerText();
    expect(message).not.toBe("");
    await expect.poll(() => announced(page)).toBe(spoken ? message : "");
  });
});
