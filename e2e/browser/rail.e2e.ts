// The sidebar rail in Chromium: the day lists, keywords with their add and rename forms, the
// error area, export and import, and the closed rail and the narrow drawer.
import fs from "node:fs";
import type { Locator, Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { addDays, dayLabel, fullDateLabel, monthName, todayKey } from "../../model/index";
import { openBrowserApp, type BrowserApp } from "../support/browser";
import { storedJournal } from "../support/browserRecords";
import { refuseStorage, restoreStorage } from "../support/storageFailure";

interface Seed {
  journals?: Record<string, string>;
  keywords?: string[];
  notebooks?: Record<string, string>;
}

let app: BrowserApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function open(seed: Seed = {}, size: { width?: number; height?: number } = {}): Promise<Page> {
  const state = { version: 2, journals: {}, keywords: [], notebooks: {}, filed: [], ...seed };
  app = await openBrowserApp({ ...size, localStorage: { "tarnvale.v2": JSON.stringify(state) } });
  await app.page.waitForSelector(".rail", { state: "attached", timeout: 30_000 });
  return app.page;
}

const rail = (page: Page) => page.locator("aside.rail");
const section = (page: Page, heading: string) => rail(page).locator("section", { has: page.getByRole("heading", { name: heading }) });
const recentList = (page: Page) => section(page, "Journal").locator(":scope > ul .nav-item");
const stored = storedJournal;

function earlierDays(count: number): Record<string, string> {
  const today = todayKey();
  return Object.fromEntries(Array.from({ length: count }, (_, i) => [addDays(today, -3 * (i + 1)), `Day ${i + 1}`]));
}

describe("journal lists", () => {
  it("with nothing written: today alone, in the list and in the tree", async () => {
    const page = await open();
    const today = todayKey();
    await expect.poll(() => recentList(page).allInnerTexts()).toEqual([`Today\n${fullDateLabel(today)}`]);
    const tree = section(page, "Journal").getByRole("tree");
    await expect.poll(() => tree.locator('[aria-level="1"]').allInnerTexts()).toEqual([today.slice(0, 4)]);
    // Collapsed at first; opening year and month shows the day with its marker.
    expect(await tree.locator('[aria-expanded="true"]').count()).toBe(0);
    await tree.locator('[aria-level="1"]').click();
    await tree.locator('[aria-level="2"]').click();
    expect(await tree.locator(".nav-item").allInnerTexts()).toEqual([`${dayLabel(today)}\ntoday`]);
  });

  it.each([
    ["unwritten", 6, false],
    ["written", 5, true],
  ])("with today %s and eight earlier days: %i entries, newest first", async (_, length, todayWritten) => {
    const today = todayKey();
    const journals = earlierDays(8);
    if (todayWritten) journals[today] = "Today's page";
    const page = await open({ journals });
    const newest = Object.keys(journals).filter((d) => d !== today).sort().reverse();
    const expected = [`Today\n${fullDateLabel(today)}`, ...newest.slice(0, length - 1).map(dayLabel)];
    await expect.poll(() => recentList(page).allInnerTexts()).toEqual(expected);
    expect(await recentList(page).first().getAttribute("class")).toBe("nav-item on");
  });

  it("a day opened from the tree is marked, in the tree and in the list", async () => {
    const journals = earlierDays(2);
    const page = await open({ journals });
    const day = Object.keys(journals)[1]!;
    const tree = section(page, "Journal").getByRole("tree");
    await tree.getByRole("treeitem", { name: day.slice(0, 4), exact: true }).click();
    await tree.getByRole("treeitem", { name: `${monthName(Number(day.slice(5, 7)))} ${day.slice(0, 4)}` }).click();
    await tree.getByRole("treeitem", { name: dayLabel(day) }).click();
    await page.waitForSelector(`h1 time[datetime="${day}"]`);
    await expect.poll(() => rail(page).locator(".nav-item.on").allInnerTexts()).toEqual([dayLabel(day), dayLabel(day)]);
  });
});

describe("keywords", () => {
  const addField = (page: Page) => page.getByRole("textbox", { name: "New keyword" });
  const addButton = (page: Page) => rail(page).getByRole("button", { name: "Add", exact: true });
  const count = (page: Page) => section(page, "Keywords").locator(":scope > .rail-empty");
  const rows = (page: Page) => section(page, "Keywords").locator(".keyword-row");

  it("counts them, adds a normalised name and refuses what would not register", async () => {
    const page = await open();
    await expect.poll(() => count(page).innerText()).toBe("0 keywords.");
    expect(await addButton(page).isDisabled()).toBe(true);

    await addField(page).fill("/Reading-List ");
    expect(await addButton(page).isEnabled()).toBe(true);
    await addButton(page).click();
    await expect.poll(() => rows(page).allInnerTexts()).toEqual(["/reading-list"]);
    expect(await count(page).innerText()).toBe("1 keywords.");
    expect(await addField(page).inputValue()).toBe("");
    expect((await stored(page)).keywords).toEqual(["reading-list"]);

    for (const refused of ["Reading List", "READING-LIST", "/reading-list", "9lives", "a--b"]) {
      await addField(page).fill(refused);
      expect(await addButton(page).isDisabled(), refused).toBe(true);
      await addField(page).press("Enter");
      expect(await addField(page).inputValue()).toBe(refused);
    }
    expect((await stored(page)).keywords).toEqual(["reading-list"]);

    await addField(page).fill("idea");
    await addField(page).press("Enter");
    await expect.poll(() => rows(page).allInnerTexts()).toEqual(["/reading-list", "/idea"]);
  });

  it("a name that cannot be a keyword says the rule under its field, in the add form and the rename form", async () => {
    const page = await open({ keywords: ["idea"] });
    const RULE = "A keyword starts with a letter and holds letters (a–z), digits and single hyphens between them, up to 48 characters.";
    const said = (field: Locator) =>
      field.evaluate((input) => {
        const id = input.getAttribute("aria-describedby");
        return { rule: id === null ? null : (document.getElementById(id)?.textContent ?? null), invalid: input.getAttribute("aria-invalid") };
      });
    const cases: Array<[string, boolean]> = [
      ["My Idea!", true],
      ["9lives", true],
      ["a--b", true],
      ["x".repeat(49), true],
      ["", false],
      ["  ", false],
      ["/Reading-List ", false],
      // Taken already: Add stays greyed out, but the name itself breaks no rule.
      ["idea", false],
    ];
    for (const [name, broken] of cases) {
      await addField(page).fill(name);
      expect(await said(addField(page)), name).toEqual(broken ? { rule: RULE, invalid: "true" } : { rule: null, invalid: null });
      expect(await rail(page).locator(".keyword-rule").count(), name).toBe(broken ? 1 : 0);
    }
    await addField(page).fill("");
    await rail(page).getByRole("button", { name: "Rename /idea", exact: true }).click();
    const edit = page.getByRole("textbox", { name: "Edit keyword" });
    await edit.fill("My Idea!");
    expect(await said(edit)).toEqual({ rule: RULE, invalid: "true" });
    await edit.fill("my-idea");
    expect(await said(edit)).toEqual({ rule: null, invalid: null });
  });

  describe("renaming", () => {
    const editField = (page: Page) => page.getByRole("textbox", { name: "Edit keyword" });
    const editButton = (page: Page) => rail(page).getByRole("button", { name: "Edit", exact: true });
    const openForm = async (page: Page, slug: string) => {
      await rail(page).getByRole("button", { name: `Rename /${slug}`, exact: true }).click();
      await page.waitForFunction((id) => document.activeElement?.id === id, `edit-keyword-${slug}`);
    };
    const seed = { keywords: ["idea", "plan"], notebooks: { idea: "2025-03-04 — foo\n\n" } };

    it("submitting the same slug, in any case, closes the form and changes nothing", async () => {
      const page = await open(seed);
      for (const same of ["idea", "Idea", " /IDEA "]) {
        await openForm(page, "idea");
        expect(await editField(page).inputValue()).toBe("idea");
        await editField(page).fill(same);
        expect(await editButton(page).isEnabled()).toBe(true);
        await editField(page).press("Enter");
        await expect.poll(() => editField(page).count()).toBe(0);
      }
      expect(await rows(page).allInnerTexts()).toEqual(["/idea", "/plan"]);
      expect((await stored(page)).keywords).toEqual(["idea", "plan"]);
    });

    it("another registered name or an invalid one cannot be submitted", async () => {
      const page = await open(seed);
      await openForm(page, "idea");
      for (const refused of ["plan", "PLAN", "two words", ""]) {
        await editField(page).fill(refused);
        expect(await editButton(page).isDisabled(), refused).toBe(true);
        await editField(page).press("Enter");
        expect(await editField(page).inputValue()).toBe(refused);
      }
      expect((await stored(page)).keywords).toEqual(["idea", "plan"]);
    });

    it("renames, and the old notebook stays listed under the old slug", async () => {
      const page = await open(seed);
      await openForm(page, "idea");
      await editField(page).fill("/Thought");
      await editButton(page).click();
      await expect.poll(() => rows(page).allInnerTexts()).toEqual(["/thought", "/plan"]);
      expect((await stored(page)).keywords).toEqual(["thought", "plan"]);
      expect(await section(page, "Notebooks").locator(".nav-item").allInnerTexts()).toEqual(["idea"]);
    });

    it("Tab to its own buttons keeps the form; Escape, Cancel or a click elsewhere closes it", async () => {
      const page = await open(seed);
      const form = rail(page).locator("form.keyword-edit");
      await openForm(page, "idea");
      await editField(page).fill("changed");
      await page.keyboard.press("Tab");
      expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Cancel");
      expect(await form.count()).toBe(1);
      await rail(page).getByRole("heading", { name: "Keywords" }).click();
      await expect.poll(() => form.count()).toBe(0);

      await openForm(page, "idea");
      await editField(page).press("Escape");
      await expect.poll(() => form.count()).toBe(0);

      await openForm(page, "idea");
      await rail(page).getByRole("button", { name: "Cancel" }).click();
      await expect.poll(() => form.count()).toBe(0);

      // Opening another row's form replaces the first.
      await openForm(page, "idea");
      await openForm(page, "plan");
      expect(await form.locator("input").getAttribute("id")).toBe("edit-keyword-plan");
      expect(await form.count()).toBe(1);
      expect((await stored(page)).keywords).toEqual(["idea", "plan"]);
    });

    it("of a list of 5,000: only rows near the view are in the page, the end scrolls into view, and a rename by keyboard hands the focus on as before", async () => {
      const keywords = Array.from({ length: 5000 }, (_, i) => `keyword-${i}`);
      const page = await open({ keywords });
      const button = (slug: string) => rail(page).getByRole("button", { name: `Rename /${slug}`, exact: true });
      const focused = () => page.evaluate(() => document.activeElement?.getAttribute("aria-label") ?? document.activeElement?.id);
      await expect.poll(() => count(page).innerText()).toBe("5000 keywords.");
      expect(await button("keyword-1").count()).toBe(1);
      expect(await button("keyword-2500").count()).toBe(0);
      expect(await rows(page).count()).toBeLessThan(100);

      // The list is as tall as all its rows: scrolled to its end, the rail shows the last ones where they belong.
      await rail(page).evaluate((el) => el.scrollTo(0, el.scrollHeight));
      await button("keyword-4990").waitFor();
      const placed = await section(page, "Keywords").evaluate((el) => {
        const list = el.querySelector("ul")!.getBoundingClientRect();
        const row = (slug: string) => el.querySelector(`[data-slug="${slug}"]`)!.closest("li")!.getBoundingClientRect();
        const view = el.closest("aside")!.getBoundingClientRect();
        const last = row("keyword-4999");
        return { offset: last.top - list.top, height: row("keyword-0").height, inView: last.top >= view.top && last.bottom <= view.bottom };
      });
      expect(placed.offset).toBeCloseTo(4999 * placed.height, 0);
      expect(placed.inView).toBe(true);

      await button("keyword-4990").focus();
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => document.activeElement?.id === "edit-keyword-keyword-4990");
      await page.keyboard.press("Control+A");
      await page.keyboard.type("renamed");
      await page.keyboard.press("Enter");
      await expect.poll(focused).toBe("Rename /renamed");
      expect((await stored(page)).keywords.slice(4989, 4992)).toEqual(["keyword-4989", "renamed", "keyword-4991"]);
      for (let i = 4991; i < 5000; i++) {
        await page.keyboard.press("Tab");
        expect(await focused()).toBe(`Rename /keyword-${i}`);
      }
      await page.keyboard.press("Tab");
      expect(await focused()).toBe("new-keyword");

      // From either side of the list, wherever the rail is scrolled, Tab reaches its end rows.
      await rail(page).evaluate((el) => el.scrollTo(0, 0));
      await page.keyboard.press("Shift+Tab");
      expect(await focused()).toBe("Rename /keyword-4999");
      await button("keyword-1").focus();
      await page.keyboard.press("Shift+Tab");
      expect(await focused()).toBe("Rename /keyword-0");
    });

    it("closing the rail closes the form", async () => {
      const page = await open(seed);
      await openForm(page, "plan");
      await page.getByRole("button", { name: "Hide sidebar" }).click();
      await page.getByRole("button", { name: "Show sidebar" }).click();
      expect(await rows(page).allInnerTexts()).toEqual(["/idea", "/plan"]);
    });
  });
});

describe("notebooks and files", () => {
  it("lists notebooks sorted, marks the open one, and tells where browser mode keeps pages", async () => {
    const empty = await open();
    expect(await section(empty, "Notebooks").locator(".rail-empty").innerText()).toBe(
      "Notebooks appear after a registered /name is filed.",
    );
    expect(await section(empty, "Your files").locator(".rail-empty").innerText()).toBe(
      "This browser keeps pages in its own storage (IndexedDB). The desktop app saves markdown in Documents/Tarnvale.",
    );
    expect(await rail(empty).getByRole("button", { name: "Change folder" }).count()).toBe(0);
    await app!.close();

    const page = await open({ notebooks: { plan: "", a1: "", idea: "", "a-b": "" } });
    const items = section(page, "Notebooks").locator(".nav-item");
    expect(await items.allInnerTexts()).toEqual(["a-b", "a1", "idea", "plan"]);
    await items.filter({ hasText: /^idea$/ }).click();
    await page.waitForSelector(".notebook-face");
    expect(await rail(page).locator(".nav-item.on").allInnerTexts()).toEqual(["idea"]);
  });
});

describe("error area", () => {
  it("shows a refused save with Retry save and goes away once the save succeeds", async () => {
    const page = await open({ journals: { [todayKey()]: "Start." } });
    const error = rail(page).getByRole("alert");
    expect(await error.count()).toBe(0);
    await refuseStorage(page);
    await page.locator(".editor-face").click();
    await page.keyboard.press("End");
    await page.keyboard.type(" Kept in memory.");
    // A click in the page closed the rail.
    await page.getByRole("button", { name: "Show sidebar" }).click();
    await error.waitFor({ timeout: 20_000 });
    expect(await error.locator("p").innerText()).toBe("The browser refused to store the journal. Changes are kept only while this page stays open.");
    // Where the browser will not keep the journal, taking it out is the other way on.
    expect(await error.getByRole("button").allInnerTexts()).toEqual(["Retry save", "Export markdown"]);

    await restoreStorage(page);
    await error.getByRole("button", { name: "Retry save" }).click();
    await error.waitFor({ state: "detached", timeout: 20_000 });
    expect((await stored(page)).journals[todayKey()]).toBe("Start. Kept in memory.");
  });
});

describe("export and import", () => {
  it("round-trips the journal through a download and the file chooser", async () => {
    const page = await open({ journals: { "2025-03-04": "Morning.\n/idea foo\n\nmore" }, keywords: ["idea"] });
    const [download] = await Promise.all([page.waitForEvent("download"), rail(page).getByRole("button", { name: "Export markdown" }).click()]);
    expect(download.suggestedFilename()).toBe(`tarnvale-${new Date().toISOString().slice(0, 10)}.md`);
    const file = await download.path();
    expect(fs.readFileSync(file, "utf8")).toContain("### 2025-03-04\n\nMorning.\n/idea foo\n\nmore\n");

    await page.getByRole("textbox", { name: "New keyword" }).fill("later");
    await page.getByRole("textbox", { name: "New keyword" }).press("Enter");
    await expect.poll(async () => (await stored(page)).keywords).toEqual(["idea", "later"]);

    const [chooser] = await Promise.all([page.waitForEvent("filechooser"), rail(page).getByRole("button", { name: "Import markdown" }).click()]);
    await chooser.setFiles(file);
    // The journal holds text, so the import asks first, with Cancel focused.
    const question = page.getByRole("dialog");
    await expect.poll(() => question.innerText()).toContain("Importing replaces this journal's 1 day and 0 notebooks.");
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe("Cancel");
    await question.getByRole("button", { name: "Replace" }).click();
    await expect.poll(async () => (await stored(page)).keywords).toEqual(["idea"]);
    expect((await stored(page)).journals).toEqual({ "2025-03-04": "Morning.\n/idea foo\n\nmore\n" });
  });
});

describe("closed rail and the drawer", () => {
  const box = (locator: Locator) => locator.boundingBox().then((b) => b!);

  it("a closed rail is hidden from assistive technology and takes no focus or clicks", async () => {
    const page = await open({}, { width: 800, height: 700 });
    const aside = rail(page);
    expect(await aside.getAttribute("aria-hidden")).toBe("true");
    expect(await aside.evaluate((el) => (el as HTMLElement).inert)).toBe(true);
    await page.getByRole("button", { name: "Show sidebar" }).focus();
    for (let i = 0; i < 12; i++) {
      await page.keyboard.press("Tab");
      expect(await page.evaluate(() => document.activeElement?.closest("aside") === null)).toBe(true);
    }
    await page.getByRole("button", { name: "Show sidebar" }).click();
    expect(await aside.getAttribute("aria-hidden")).toBeNull();
    expect(await aside.evaluate((el) => (el as HTMLElement).inert)).toBe(false);
  });

  it("follows the width across the breakpoint, and an open drawer dims the desk and closes on a click there", async () => {
    const page = await open({}, { width: 1100, height: 700 });
    const aside = rail(page);
    const backdrop = page.locator(".drawer-backdrop");
    const topmost = (x: number) => page.evaluate((at) => document.elementFromPoint(at, 350)?.className ?? null, x);
    expect(await aside.getAttribute("class")).toBe("rail open");
    expect(await backdrop.isVisible()).toBe(false);

    // Narrowed: closed, nothing over the text.
    await page.setViewportSize({ width: 800, height: 700 });
    await expect.poll(() => aside.getAttribute("class")).toBe("rail");
    expect(await backdrop.count()).toBe(0);
    expect(await topmost(600)).toBe("editor-face");

    // Opened as a drawer: the desk beside it is dimmed, and a click there closes it.
    await page.getByRole("button", { name: "Show sidebar" }).click();
    await expect.poll(() => aside.getAttribute("class")).toBe("rail open");
    expect(await topmost(600)).toBe("drawer-backdrop");
    expect(await backdrop.evaluate((el) => getComputedStyle(el).backgroundColor)).not.toBe("rgba(0, 0, 0, 0)");
    await page.mouse.click(600, 350);
    await expect.poll(() => aside.getAttribute("class")).toBe("rail");
    expect(await backdrop.count()).toBe(0);
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("editor-face");

    // Widened with the drawer open: the side column again, undimmed, beside the desk.
    await page.getByRole("button", { name: "Show sidebar" }).click();
    await page.setViewportSize({ width: 1100, height: 700 });
    await expect.poll(() => backdrop.isVisible()).toBe(false);
    expect(await aside.getAttribute("class")).toBe("rail open");
    expect((await box(page.locator(".desk"))).x).toBeGreaterThanOrEqual((await box(aside)).width);
    expect(await topmost(900)).toBe("editor-face");
    // And widened with it closed: the column shows, as it does on a start at that width.
    await page.setViewportSize({ width: 800, height: 700 });
    await expect.poll(() => aside.getAttribute("class")).toBe("rail");
    await page.setViewportSize({ width: 1100, height: 700 });
    await expect.poll(() => aside.getAttribute("class")).toBe("rail open");
  });

  it.each([
    [900, "drawer"],
    [901, "column"],
  ])("at %i px the rail is a %s", async (width, kind) => {
    const page = await open({}, { width, height: 700 });
    const aside = rail(page);
    const desk = page.locator(".desk");
    if (kind === "drawer") {
      expect(await aside.getAttribute("class")).toBe("rail");
      expect((await box(aside)).x + (await box(aside)).width).toBeLessThanOrEqual(0);
      await page.getByRole("button", { name: "Show sidebar" }).click();
      const shown = await box(aside);
      expect(shown).toMatchObject({ x: 0, y: 0, width: 320, height: 700 });
      // It lies over the desk, which keeps the whole width.
      expect((await box(desk)).x).toBeLessThan(shown.width);
      const topmost = await page.evaluate(() => document.elementFromPoint(100, 350)?.closest("aside") !== null);
      expect(topmost).toBe(true);
    } else {
      expect(await aside.getAttribute("class")).toBe("rail open");
      const column = await box(aside);
      expect(column.x).toBe(0);
      expect(column.width).toBeGreaterThanOrEqual(220);
      expect(column.width).toBeLessThanOrEqual(280);
      expect((await box(desk)).x).toBeGreaterThanOrEqual(column.width);
    }
  });
});
