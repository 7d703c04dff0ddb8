// The text fields and their painted layers in the real app (WebKit): every glyph of the layer
// where the field puts it, wide and narrow, in the fallback face and in the bundled web fonts,
// and a day in many scripts whose clip is highlighted exactly where the field puts its characters.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addDays, todayKey } from "../../model/index";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, sandboxWithJournal, sidecarText, untilFrame } from "../support/journalFolder";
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
  type Box,
  type LayerPair,
  type PixelDiff,
  type RegisterDriver,
} from "../support/layers";

// The writing face before the web fonts: what the layers show while the fonts are on their way.
const FALLBACK = `${DAY_LAYERS.block},${DAY_LAYERS.field},${NOTEBOOK_LAYERS.block},${NOTEBOOK_LAYERS.field}{font-family:"Palatino Linotype",Palatino,serif!important}`;

let app: DesktopApp;

beforeAll(async () => {
  const { sandbox } = sandboxWithJournal({
    [`journals/${todayKey()}.md`]: DAY_TEXT,
    [`journals/${addDays(todayKey(), -1)}.md`]: MULTILINGUAL_TEXT,
    "notebooks/idea.md": NOTEBOOK_TEXT,
    "tarnvale.json": sidecarText(["idea"]),
  });
  app = await launchDesktop(sandbox);
  await untilFrame(app);
  await app.browser.waitUntil(() => app.browser.execute(() => document.fonts.status === "loaded"), { timeout: 30_000 });
});
afterAll(async () => app && quitApp(app));

/** A style element of the test's own, on top of the page's; `base` stays under every check. */
function driver(base: string): RegisterDriver {
  return {
    async setStyle(css) {
      await app.browser.execute((text) => {
        let style = document.getElementById("register-check");
        if (style === null) {
          style = document.createElement("style");
          style.id = "register-check";
          document.head.appendChild(style);
        }
        style.textContent = text;
      }, `${base}\n${css}`);
      await app.browser.executeAsync((done: () => void) => requestAnimationFrame(() => requestAnimationFrame(() => done())));
    },
    // The whole window, cut to the box in the page: WebKit's element screenshots are not always
    // taken where the element stands.
    shoot: () => app.browser.takeScreenshot(),
    async compare(a, b, selector) {
      // Runs in the page from its source, which awaits its work and answers through `done`.
      // eslint-disable-next-line @typescript-eslint/no-misused-promises
      return app.browser.executeAsync(comparePngsInPage, [a, b, await boxInShot(selector)] as const) as Promise<PixelDiff>;
    },
    async markedBox(shot, selector) {
      // eslint-disable-next-line @typescript-eslint/no-misused-promises
      return app.browser.executeAsync(markedBoxInPage, [shot, await boxInShot(selector)] as const) as Promise<Box | null>;
    },
    evaluate: async <A, R>(fn: (arg: A) => R, arg: A) => (await app.browser.execute(fn as (...args: unknown[]) => R, arg)) as R,
  };
}

/** The element's box in a shot of the whole window. */
function boxInShot(selector: string) {
  return app.browser.execute((sel) => {
    const box = document.querySelector(sel)!.getBoundingClientRect();
    return { x: box.x * devicePixelRatio, y: box.y * devicePixelRatio, width: box.width * devicePixelRatio, height: box.height * devicePixelRatio };
  }, selector);
}

async function expectInRegister(pair: LayerPair, base: string, name: string) {
  await app.browser.execute((sel) => {
    const field = document.querySelector(sel) as HTMLElement;
    field.blur();
    field.scrollTo(0, 0);
  }, pair.field);
  await app.browser.waitUntil(() => app.browser.execute(layerFollowsField, [pair.field, pair.layer] as const));
  expect(await registerDiff(driver(base), pair, `${name}-top`)).toMatchObject({ differing: 0 });
  expect(await app.browser.execute(scrollFieldToEnd, pair.field)).toBeGreaterThan(0);
  await app.browser.waitUntil(() => app.browser.execute(layerFollowsField, [pair.field, pair.layer] as const));
  expect(await registerDiff(driver(base), pair, `${name}-end`)).toMatchObject({ differing: 0 });
}

async function showView(which: "day" | "notebook") {
  const railOpen = await (await app.browser.$("aside.rail.open")).isExisting();
  if (!railOpen) await (await app.browser.$('button[aria-label="Show sidebar"]')).click();
  if (which === "day") {
    await (await app.browser.$("aside.rail .nav-item")).click();
    await (await app.browser.$(DAY_LAYERS.field)).waitForExist({ timeout: 20_000 });
  } else {
    await (await app.browser.$("//aside[contains(@class,'rail')]//button[normalize-space()='idea']")).click();
    const search = await app.browser.$('input[placeholder="Search this notebook"]');
    await search.waitForExist({ timeout: 20_000 });
    await search.setValue("entry");
    await (await app.browser.$(`${NOTEBOOK_LAYERS.layer}:not([hidden]) .search-hit`)).waitForExist({ timeout: 20_000 });
  }
}

describe.each([1100, 900])("layers in register in WebKit at %i px", (width) => {
  it.each([
    ["fallback face", FALLBACK],
    ["web fonts", ""],
  ])("day editor and notebook view in the %s", async (face, base) => {
    await app.browser.setWindowSize(width, 760);
    await app.browser.waitUntil(async () => (await app.browser.execute(() => innerWidth)) === width);
    await driver(base).setStyle("");
    const tag = `webkit-${width}-${face.replace(" ", "-")}`;
    await showView("day");
    await expectInRegister(DAY_LAYERS, base, `${tag}-day`);
    await showView("notebook");
    await expectInRegister(NOTEBOOK_LAYERS, base, `${tag}-notebook`);
  });
});

// Every script at once, in the system's fonts beside the web fonts (Noto, as the package recommends).
describe.each([1100, 760])("a multilingual day in register in WebKit at %i px", (width) => {
  it("draws field and layer alike, and highlights exactly the clip's characters", async () => {
    await app.browser.setWindowSize(width, 760);
    await app.browser.waitUntil(async () => (await app.browser.execute(() => innerWidth)) === width);
    await driver("").setStyle("");
    await showView("day");
    await (await app.browser.$('button[aria-label="Previous day"]')).click();
    await app.browser.waitUntil(
      () => app.browser.execute((sel, text) => (document.querySelector(sel) as HTMLTextAreaElement | null)?.value === text, DAY_LAYERS.field, MULTILINGUAL_TEXT),
      { timeout: 20_000, timeoutMsg: "the multilingual day did not open" },
    );
    await expectInRegister(DAY_LAYERS, "", `webkit-${width}-multilingual`);
    await expectClipInRegister(driver(""), DAY_LAYERS);
  });
});
