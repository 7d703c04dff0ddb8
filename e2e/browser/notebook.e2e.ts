// The notebook view in Chromium: read-only until activated, log dates hidden and remembered,
// the tab as wide as a date prefix, search hits painted in the layer, the no-match status, and
// the way from a filed entry back to its day.
import type { Page } from "playwright-core";
import { afterEach, describe, expect, it } from "vitest";
import { makeFiledKey } from "../../model/index";
import { openBrowserApp, type BrowserApp } from "../support/browser";
import { storedJournal } from "../support/browserRecords";
import { layerCharBox, middle } from "./editorPage";

const NOTEBOOK = "2025-03-04 — foo\n\tbar\n\n2025-03-05 — baz a.b axb, met 2025-03-04 — again\n\n";
const NO_DATES = "foo\n\tbar\n\nbaz a.b axb, met 2025-03-04 — again\n\n";
const HIDE_KEY = "tarnvale.hide-notebook-log-dates";

let app: BrowserApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

async function openNotebook(extra: Record<string, string> = {}): Promise<Page> {
  const state = { version: 2, journals: {}, keywords: ["idea"], notebooks: { idea: NOTEBOOK }, filed: [] };
  app = await openBrowserApp({ localStorage: { "tarnvale.v2": JSON.stringify(state), ...extra } });
  await showNotebook(app.page);
  return app.page;
}

async function showNotebook(page: Page) {
  await page.locator(".rail .nav-item", { hasText: /^idea$/ }).click({ timeout: 30_000 });
  await page.waitForSelector(".notebook-face");
  await page.evaluate(() => document.fonts.ready);
}

const field = (page: Page) => page.locator("textarea.notebook-face");
const search = (page: Page) => page.getByRole("textbox", { name: "Search this notebook" });
const header = (page: Page, name: string) => page.locator(".mast").getByRole("button", { name, exact: true });
const hits = (page: Page) => page.locator(".notebook-layer .search-hit").allInnerTexts();
const notebookStored = async (page: Page) => (await storedJournal(page)).notebooks.idea;

/** Tab sizes of the field and the layer, and the width of the sample in the field's face. */
function tabWidths(page: Page, sample: string) {
  return page.evaluate((text) => {
    const face = document.querySelector(".notebook-face")!;
    const span = document.createElement("span");
    const style = getComputedStyle(face);
    for (const name of ["font-family", "font-size", "font-weight", "font-style"]) span.style.setProperty(name, style.getPropertyValue(name));
    span.style.letterSpacing = style.letterSpacing;
    span.style.fontKerning = style.fontKerning;
    span.style.fontVariantLigatures = style.fontVariantLigatures;
    span.style.whiteSpace = "pre";
    span.style.position = "absolute";
    span.textContent = text;
    document.body.appendChild(span);
    const width = Math.round(span.getBoundingClientRect().width);
    span.remove();
    return {
      field: style.tabSize,
      layer: getComputedStyle(document.querySelector(".notebook-hits")!).tabSize,
      sample: `${width}px`,
    };
  }, sample);
}

describe("notebook view", () => {
  it("opens read-only with its dates; hiding them strips the prefixes, narrows the tab and is remembered", async () => {
    const page = await openNotebook();
    expect(await field(page).inputValue()).toBe(NOTEBOOK);
    expect(await field(page).getAttribute("aria-label")).toBe("Notebook idea (read only)");
    expect(await field(page).evaluate((el) => (el as HTMLTextAreaElement).readOnly)).toBe(true);
    const shown = await tabWidths(page, "2025-03-04 — ");
    expect(shown.field).toBe(shown.sample);
    expect(shown.layer).toBe(shown.sample);

    await header(page, "Hide log dates").click();
    await expect.poll(() => field(page).inputValue()).toBe(NO_DATES);
    await expect
      .poll(async () => {
        const hidden = await tabWidths(page, "  ");
        return [hidden.field, hidden.layer].every((size) => size === hidden.sample);
      })
      .toBe(true);
    expect(await page.locator(".hint").innerText()).toBe("Log dates are hidden.");
    expect(await page.evaluate((key) => localStorage.getItem(key), HIDE_KEY)).toBe("1");

    // A restart keeps the choice.
    await page.reload();
    await showNotebook(page);
    expect(await field(page).inputValue()).toBe(NO_DATES);
    await header(page, "Show log dates").click();
    await expect.poll(() => field(page).inputValue()).toBe(NOTEBOOK);
    expect(await page.evaluate((key) => localStorage.getItem(key), HIDE_KEY)).toBeNull();
  });

  it("continuation lines start under the text of their entry's first line", async () => {
    const page = await openNotebook();
    await search(page).fill("bar");
    await page.waitForSelector(".notebook-layer:not([hidden]) .search-hit");
    // Where "bar" (after the tab) and "foo" (after the date) start, in the layer.
    const starts = await page.evaluate((fooAt) => {
      const block = document.querySelector(".notebook-hits")!;
      const range = document.createRange();
      range.setStart(block.firstChild!, fooAt);
      range.setEnd(block.firstChild!, fooAt + 1);
      return { foo: range.getBoundingClientRect().left, bar: block.querySelector(".search-hit")!.getBoundingClientRect().left };
    }, NOTEBOOK.indexOf("foo"));
    expect(Math.abs(starts.bar - starts.foo)).toBeLessThan(1);
  });

  it.each([
    ["FOO", ["foo"]],
    ["a.b", ["a.b"]],
    ["  BAZ ", ["baz"]],
    ["AGAIN", ["again"]],
  ])("query %j marks %j in the layer, over a transparent field", async (query, marked) => {
    const page = await openNotebook();
    await search(page).fill(query);
    await expect.poll(() => hits(page)).toEqual(marked);
    expect(await page.locator(".notebook-search").getAttribute("class")).toBe("notebook-search");
    expect(await field(page).getAttribute("class")).toBe("notebook-face notebook-face-over");
    expect(await field(page).evaluate((el) => getComputedStyle(el).color)).toBe("rgba(0, 0, 0, 0)");
    expect(await page.locator(".notebook-hits").innerText()).toBe(`${NOTEBOOK}\n`);
  });

  it("a blank query shows the plain text; no match hides it behind a status until cleared", async () => {
    const page = await openNotebook();
    await search(page).fill("   ");
    expect(await page.locator(".notebook-search").getAttribute("class")).toBe("notebook-search plain");
    expect(await page.locator(".notebook-layer").isHidden()).toBe(true);
    expect(await field(page).isVisible()).toBe(true);

    await search(page).fill("  nothing here ");
    const status = page.getByRole("status");
    await expect.poll(() => status.innerText()).toBe("No matches for “nothing here”.");
    expect(await field(page).isHidden()).toBe(true);
    expect(await page.locator(".notebook-layer").isHidden()).toBe(true);

    await search(page).fill("");
    await expect.poll(() => field(page).isVisible()).toBe(true);
    expect(await status.count()).toBe(0);
    expect(await field(page).inputValue()).toBe(NOTEBOOK);
  });

  it("with dates hidden a date is found only where it is not a prefix", async () => {
    const page = await openNotebook({ [HIDE_KEY]: "1" });
    await search(page).fill("2025-03-05");
    await expect.poll(() => page.getByRole("status").innerText()).toBe("No matches for “2025-03-05”.");
    await search(page).fill("2025-03-04");
    await expect.poll(() => hits(page)).toEqual(["2025-03-04"]);
  });

  it("Ctrl+Z takes back a typed run whole and Ctrl+Shift+Z brings it back", async () => {
    const page = await openNotebook();
    await header(page, "Activate editing").click();
    await field(page).click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("one more line");
    await expect.poll(() => notebookStored(page)).toBe(`${NOTEBOOK}one more line`);
    await page.keyboard.press("Control+z");
    await expect.poll(() => notebookStored(page)).toBe(NOTEBOOK);
    expect(await field(page).inputValue()).toBe(NOTEBOOK);
    await page.keyboard.press("Control+Shift+z");
    await expect.poll(() => notebookStored(page)).toBe(`${NOTEBOOK}one more line`);
    expect(await field(page).evaluate((el) => (el as HTMLTextAreaElement).selectionStart)).toBe(NOTEBOOK.length + 13);
  });

  it("editing shows the dates even when hidden, saves typing, and the hits follow the text", async () => {
    const page = await openNotebook({ [HIDE_KEY]: "1" });
    expect(await field(page).inputValue()).toBe(NO_DATES);
    await header(page, "Activate editing").click();
    await expect.poll(() => field(page).inputValue()).toBe(NOTEBOOK);
    expect(await field(page).getAttribute("aria-label")).toBe("Notebook idea");
    expect(await page.locator(".hint").innerText()).toBe("Log dates show while editing. Lock to hide them again.");

    await search(page).fill("qux");
    await expect.poll(() => page.getByRole("status").count()).toBe(1);
    await search(page).fill("");
    await field(page).click();
    await page.keyboard.press("Control+End");
    await page.keyboard.type("qux by hand");
    await expect.poll(() => notebookStored(page)).toBe(`${NOTEBOOK}qux by hand`);
    await search(page).fill("QUX");
    await expect.poll(() => hits(page)).toEqual(["qux"]);
    await field(page).press("End");
    await page.keyboard.type(" qux");
    await expect.poll(() => hits(page)).toEqual(["qux", "qux"]);

    await header(page, "Lock").click();
    await expect.poll(() => field(page).inputValue()).toBe(`${NO_DATES}qux by hand qux`);
    expect(await field(page).evaluate((el) => (el as HTMLTextAreaElement).readOnly)).toBe(true);
  });
});

describe("from an entry to its day", () => {
  const DAY = "2025-03-05";
  const TEXT = `${"an earlier line\n".repeat(60)}/idea two\n  lines\n\n/idea foo\n\nafter`;
  const LINKED = "2025-03-04 — typed by hand\n\n2025-03-05 — two\n\tlines\n\n2025-03-05 — foo\n\n";

  async function openLinked(): Promise<Page> {
    const state = {
      version: 2,
      journals: { [DAY]: TEXT },
      keywords: ["idea"],
      notebooks: { idea: LINKED },
      filed: [makeFiledKey(DAY, "idea", "two\nlines"), makeFiledKey(DAY, "idea", "foo")],
    };
    app = await openBrowserApp({ localStorage: { "tarnvale.v2": JSON.stringify(state) } });
    await showNotebook(app.page);
    return app.page;
  }

  /** The day shown, the field's selection, whether it has the focus and whether the selection's start is in view. */
  const dayShown = (page: Page) =>
    page.evaluate(() => {
      const face = document.querySelector<HTMLTextAreaElement>("textarea.editor-face");
      if (face === null) return null;
      const before = face.value.slice(0, face.selectionStart).split("\n").length - 1;
      const lineTop = 12 + before * parseFloat(getComputedStyle(face).lineHeight);
      return {
        date: document.querySelector(".mast time")?.getAttribute("datetime"),
        selected: face.value.slice(face.selectionStart, face.selectionEnd),
        focused: document.activeElement === face,
        inView: lineTop >= face.scrollTop && lineTop <= face.scrollTop + face.clientHeight,
      };
    });

  /** Clicks the character at a position of the notebook field, found in the layer beneath that holds the same text. */
  async function clickAt(page: Page, position: number) {
    const point = middle(await layerCharBox(page, position, ".notebook-hits"));
    await page.mouse.click(point.x, point.y);
  }

  it("a click on a filed entry's date opens its day with the clip selected and in view", async () => {
    const page = await openLinked();
    // The layer is painted while a query has hits; one that matches every entry's date shows it.
    await search(page).fill("2025");
    await clickAt(page, LINKED.indexOf("2025-03-05 — foo") + 3);
    await expect.poll(() => dayShown(page)).toEqual({ date: DAY, selected: "/idea foo", focused: true, inView: true });
  });

  it.each<[string, number]>([
    ["an entry typed by hand", LINKED.indexOf("2025-03-04") + 2],
    ["a filed entry's text rather than its date", LINKED.indexOf("foo") + 1],
  ])("a click on %s stays in the notebook", async (_, position) => {
    const page = await openLinked();
    await search(page).fill("2025");
    await clickAt(page, position);
    await new Promise((r) => setTimeout(r, 300));
    expect(await dayShown(page)).toBeNull();
    expect(await field(page).count()).toBe(1);
  });

  it("Ctrl+Enter on the entry the caret is in opens its day, by keyboard alone; on an entry typed by hand it does nothing", async () => {
    const page = await openLinked();
    await header(page, "Activate editing").click();
    await field(page).focus();
    await page.keyboard.press("Control+Home");
    await page.keyboard.press("Control+Enter");
    await new Promise((r) => setTimeout(r, 300));
    expect(await dayShown(page)).toBeNull();
    expect(await field(page).inputValue()).toBe(LINKED);
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("ArrowDown");
    await page.keyboard.press("End");
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => dayShown(page)).toEqual({ date: DAY, selected: "/idea two\n  lines", focused: true, inView: true });
  });

  it("with the dates hidden, Ctrl+Enter after a click in an entry still finds its day", async () => {
    const page = await openLinked();
    await header(page, "Hide log dates").click();
    await search(page).fill("foo");
    const shown = await field(page).inputValue();
    expect(shown).toBe("typed by hand\n\ntwo\n\tlines\n\nfoo\n\n");
    await clickAt(page, shown.indexOf("foo") + 1);
    await page.keyboard.press("Control+Enter");
    await expect.poll(() => dayShown(page)).toEqual({ date: DAY, selected: "/idea foo", focused: true, inView: true });
  });
});
