// The text fields and their painted layers in Chromium: every glyph of the layer where the field
// puts it, in the wide and the narrow layout, in the fallback face and after the web fonts arrive,
// and a day in many scripts whose clip is highlighted exactly where the field puts its characters.
import type { Page, Route } from "playwright-core";
import { describe, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { useChromium } from "../support/profiles";
import {
  comparePngsInPage,
  DAY_LAYERS,
  DAY_TEXT,
  expectClipInRegister,
  layerFollowsField,
  markedBoxInPage,
  MULTILINGUAL_TEXT,
  NOTEBOOK_LAYERS,
  NOTEBOOK_TEXT,
  registerDiff,
  scrollFieldToEnd,
  type LayerPair,
  type RegisterDriver,
} from "../support/layers";

const WRITING_FACE = '460 21px "Fraunces Variable"';

const chromium = useChromium();

function journal(day: string): string {
  return JSON.stringify({
    version: 2,
    journals: { [todayKey()]: day },
    keywords: ["idea"],
    notebooks: { idea: NOTEBOOK_TEXT },
    filed: [],
  });
}

/** The page with its font files held back until `release` is called. */
async function openWithFontsHeld(width: number, day = DAY_TEXT) {
  const context = await chromium.browser.newContext({ viewport: { width, height: 760 } });
  const held: Route[] = [];
  let releasing = false;
  await context.route(/\.woff2?$/, (route) => (releasing ? route.continue() : void held.push(route)));
  await context.addInitScript((state: string) => localStorage.setItem("tarnvale.v2", state), journal(day));
  const page = await context.newPage();
  await page.goto(chromium.server.url, { waitUntil: "domcontentloaded" });
  await page.waitForSelector(DAY_LAYERS.field, { timeout: 30_000 });
  return {
    page,
    close: () => context.close(),
    async release() {
      releasing = true;
      await Promise.all(held.splice(0).map((route) => route.continue()));
      await page.waitForFunction((face) => document.fonts.status === "loaded" && document.fonts.check(face), WRITING_FACE, {
        timeout: 30_000,
      });
    },
  };
}

function driverFor(page: Page): RegisterDriver {
  return {
    async setStyle(css) {
      await page.evaluate((text) => {
        let style = document.getElementById("register-check");
        if (style === null) {
          style = document.createElement("style");
          style.id = "register-check";
          document.head.appendChild(style);
        }
        style.textContent = text;
      }, css);
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
    },
    // Through the protocol: Playwright's own screenshot waits for the fonts, which are held back here.
    async shoot(selector) {
      const box = await page.locator(selector).boundingBox();
      if (box === null) throw new Error(`${selector} is not shown`);
      const cdp = await page.context().newCDPSession(page);
      try {
        const shot = await cdp.send("Page.captureScreenshot", { format: "png", clip: { ...box, scale: 1 } });
        return shot.data;
      } finally {
        await cdp.detach();
      }
    },
    compare: (a, b) => page.evaluate(comparePngsInPage, [a, b, null] as const),
    markedBox: (shot) => page.evaluate(markedBoxInPage, [shot, null] as const),
    evaluate: <A, R>(fn: (arg: A) => R, arg: A) => page.evaluate(fn as (arg: unknown) => R, arg),
  };
}

/** Both ends of the text: the top, and the end with its trailing empty line after scrolling. */
async function expectInRegister(page: Page, pair: LayerPair, name: string) {
  await page.evaluate(() => (document.activeElement as HTMLElement | null)?.blur());
  expect(await registerDiff(driverFor(page), pair, `${name}-top`)).toMatchObject({ differing: 0 });
  expect(await page.evaluate(scrollFieldToEnd, pair.field)).toBeGreaterThan(0);
  await page.waitForFunction(layerFollowsField, [pair.field, pair.layer] as const);
  expect(await registerDiff(driverFor(page), pair, `${name}-end`)).toMatchObject({ differing: 0 });
}

async function openNotebookWithHits(page: Page) {
  if (!(await page.locator(".rail.open").count())) await page.getByRole("button", { name: "Show sidebar" }).click();
  await page.locator(".rail .nav-item", { hasText: /^idea$/ }).click();
  await page.getByRole("textbox", { name: "Search this notebook" }).fill("entry");
  await page.waitForSelector(`${NOTEBOOK_LAYERS.layer}:not([hidden]) .search-hit`);
}

describe.each([1100, 900])("layers in register at %i px", (width) => {
  it("day editor and notebook view, in the fallback face and in the web fonts", async () => {
    const app = await openWithFontsHeld(width);
    try {
      const { page } = app;
      // The fallback face is showing: the writing face has not arrived.
      expect(await page.evaluate((face) => document.fonts.check(face), WRITING_FACE)).toBe(false);
      await expectInRegister(page, DAY_LAYERS, `chromium-${width}-day-fallback`);

      await app.release();
      await page.evaluate(scrollFieldToEnd, DAY_LAYERS.field);
      await page.evaluate((field) => document.querySelector(field)!.scrollTo(0, 0), DAY_LAYERS.field);
      await expectInRegister(page, DAY_LAYERS, `chromium-${width}-day-fonts`);

      await openNotebookWithHits(page);
      await expectInRegister(page, NOTEBOOK_LAYERS, `chromium-${width}-notebook-fonts`);
    } finally {
      await app.close();
    }
  });

  it("notebook view before the fonts arrive, and its tab width measured again after", async () => {
    const app = await openWithFontsHeld(width);
    try {
      const { page } = app;
      await openNotebookWithHits(page);
      await expectInRegister(page, NOTEBOOK_LAYERS, `chromium-${width}-notebook-fallback`);

      const tabSizes = () =>
        page.evaluate(() => [
          getComputedStyle(document.querySelector(".notebook-face")!).tabSize,
          getComputedStyle(document.querySelector(".notebook-hits")!).tabSize,
        ]);
      const [before] = await tabSizes();
      await app.release();
      await page.waitForFunction((old) => getComputedStyle(document.querySelector(".notebook-face")!).tabSize !== old, before);
      const after = await tabSizes();
      expect(after[0]).toBe(after[1]);
      await page.evaluate((field) => document.querySelector(field)!.scrollTo(0, 0), NOTEBOOK_LAYERS.field);
      await expectInRegister(page, NOTEBOOK_LAYERS, `chromium-${width}-notebook-refit`);
    } finally {
      await app.close();
    }
  });
});

// Every script at once, in the system's fonts beside the web fonts (Noto, as the package recommends).
describe.each([1100, 760])("a multilingual day in register at %i px", (width) => {
  it("draws field and layer alike, and highlights exactly the clip's characters", async () => {
    const app = await openWithFontsHeld(width, MULTILINGUAL_TEXT);
    try {
      const { page } = app;
      await app.release();
      await expectInRegister(page, DAY_LAYERS, `chromium-${width}-multilingual`);
      await expectClipInRegister(driverFor(page), DAY_LAYERS);
    } finally {
      await app.close();
    }
  });
});

// The calendar in the rail and the day's word count in the header, wide and as the narrow drawer.
describe.each([1100, 760])("the calendar and the counts at %i px", (width) => {
  it("the day's layers stay in register as its count changes, and the month fits the rail in seven even columns", async () => {
    const app = await openWithFontsHeld(width);
    try {
      const { page } = app;
      await app.release();
      await page.locator(DAY_LAYERS.field).focus();
      await page.keyboard.press("Control+End");
      await page.keyboard.type(" Two more words.");
      await page.waitForFunction(() => /^\d+ words$/.test(document.querySelector(".mast .day-words")?.textContent ?? ""));
      await expectInRegister(page, DAY_LAYERS, `chromium-${width}-day-counted`);

      if (!(await page.locator(".rail.open").count())) await page.getByRole("button", { name: "Show sidebar" }).click();
      const layout = await page.evaluate(() => {
        const rail = document.querySelector(".rail-nav")!.getBoundingClientRect();
        const grid = document.querySelector(".rail [role=grid]")!.getBoundingClientRect();
        const widths = [...document.querySelectorAll(".rail [role=grid] thead th")].map((th) => Math.round(th.getBoundingClientRect().width));
        const overflowing = [...document.querySelectorAll(".rail [role=grid] td, .journal-counts p")].filter((el) => el.scrollWidth > el.clientWidth + 1).length;
        return { inside: grid.left >= rail.left && grid.right <= rail.right, columns: widths.length, spread: Math.max(...widths) - Math.min(...widths), overflowing };
      });
      expect(layout).toEqual({ inside: true, columns: 7, spread: expect.any(Number), overflowing: 0 });
      expect(layout.spread).toBeLessThanOrEqual(1);

      // The year view's twelve months fit the paper without scrolling sideways.
      await page.getByRole("button", { name: /, show the year$/ }).click();
      await page.waitForSelector(".year-view [role=grid]");
      const year = await page.evaluate(() => {
        const view = document.querySelector(".year-view")!;
        const desk = document.querySelector(".desk")!.getBoundingClientRect();
        const grids = [...view.querySelectorAll("[role=grid]")].map((g) => g.getBoundingClientRect());
        return { grids: grids.length, inside: grids.every((g) => g.left >= desk.left && g.right <= desk.right), sideways: view.scrollWidth > view.clientWidth };
      });
      expect(year).toEqual({ grids: 12, inside: true, sideways: false });
    } finally {
      await app.close();
    }
  });
});
