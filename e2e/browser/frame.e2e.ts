// The application frame in Chromium: header and navigation, committing the day being left,
// the notebook's header controls and hints, the note a filed clip shows, what the hint line leaves
// in view, and when the sidebar opens and closes.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { addDays, dayLabel } from "../../model/index";
import { EditorBrowser, FIELD, TODAY, field, layerCharBox, middle, settle, stored, waitForText } from "./editorPage";

const YESTERDAY = addDays(TODAY, -1);
const JOURNAL_HINT = "Write here. Enter stays in a /name clip. Shift+Enter, changing day, or closing the app files it.";

let chromium: EditorBrowser;
beforeAll(async () => {
  chromium = await EditorBrowser.start();
});
afterAll(async () => chromium?.close());

const button = (page: Page, label: string) => page.locator(`.mast button[aria-label="${label}"]`);
const railItem = (page: Page, text: string) => page.locator(".rail .nav-item", { hasText: text }).first();

async function shownDate(page: Page): Promise<string | null> {
  return page.locator(".mast time").getAttribute("datetime");
}

describe("days", () => {
  it("today's page: the marker, the disabled next arrow, and stepping back and forth", async () => {
    const page = await chromium.open({ days: { [TODAY]: "today's words" } });
    expect(await shownDate(page)).toBe(TODAY);
    expect(await page.locator(".mast .when .kicker").textContent()).toBe("Journal");
    expect(await page.locator(".mast h1 time").textContent()).toBe(dayLabel(TODAY));
    expect(await page.locator(".mast h1 .today").textContent()).toBe("today");
    expect(await button(page, "Next day").isDisabled()).toBe(true);
    expect(await page.locator(".hint").textContent()).toBe(JOURNAL_HINT);
    expect(await page.locator(".mast button.ghost.nav").allTextContents()).toEqual(["☰", "←", "→"]);

    await button(page, "Previous day").click();
    await page.waitForFunction((day) => document.querySelector(".mast time")?.getAttribute("datetime") === day, YESTERDAY);
    expect(await page.locator(".mast h1 .today").count()).toBe(0);
    expect((await field(page)).value).toBe("");
    expect(await button(page, "Next day").isDisabled()).toBe(false);

    // The rail lists a day once it holds text, and drops it again when it is emptied.
    const listed = page.locator(".rail .nav-item", { hasText: dayLabel(YESTERDAY) }).first();
    expect(await listed.count()).toBe(0);
    await page.keyboard.type("words");
    await listed.waitFor();
    await page.keyboard.press("Control+a");
    await page.keyboard.press("Backspace");
    await listed.waitFor({ state: "detached" });

    await button(page, "Next day").click();
    await waitForText(page, "today's words");
    expect(await shownDate(page)).toBe(TODAY);
    expect(await button(page, "Next day").isDisabled()).toBe(true);
  });

  it("leaving a day files its open clip; re-opening the shown day files nothing", async () => {
    const page = await chromium.open({
      days: { [TODAY]: "/idea open thought" },
      keywords: ["idea"],
      notebooks: { idea: "older entry\n\n" },
    });
    await railItem(page, "Today").click();
    await settle(page);
    expect(await stored(page)).toMatchObject({ notebooks: { idea: "older entry\n\n" }, filed: [] });
    expect(await page.locator("pre.highlight .locked").count()).toBe(0);

    await button(page, "Previous day").click();
    await page.waitForFunction((day) => document.querySelector(".mast time")?.getAttribute("datetime") === day, YESTERDAY);
    expect(await stored(page)).toMatchObject({
      notebooks: { idea: `older entry\n\n${TODAY} — open thought\n\n` },
      filed: [`${TODAY}\nidea\nopen thought`],
    });
    await button(page, "Next day").click();
    await page.locator("pre.highlight .clip.locked").waitFor();

    // Opening a notebook from a day files that day's open clip before the notebook shows.
    await page.keyboard.press("Control+End");
    await page.keyboard.press("Shift+Enter");
    await page.keyboard.type("/idea second");
    await waitForText(page, "/idea open thought\n\n/idea second");
    await railItem(page, "idea").click();
    const notebook = page.locator("textarea.notebook-face");
    await notebook.waitFor();
    expect(await notebook.inputValue()).toBe(`older entry\n\n${TODAY} — open thought\n\n${TODAY} — second\n\n`);

    // Leaving a notebook commits nothing; the day comes back with both clips locked.
    await railItem(page, "Today").click();
    await waitForText(page, "/idea open thought\n\n/idea second");
    expect(await page.locator("pre.highlight .clip.locked").count()).toBe(2);
    expect((await stored(page)).filed).toHaveLength(2);
  });
});

describe("notebooks", () => {
  it("header controls and hints; any navigation locks the notebook and empties its search", async () => {
    const page = await chromium.open({ keywords: ["idea"], notebooks: { idea: `${TODAY} — foo\n\n` } });
    await railItem(page, "idea").click();
    await page.locator("textarea.notebook-face").waitFor();
    expect(await page.locator(".mast .when .kicker").textContent()).toBe("Notebook");
    expect(await page.locator(".mast h1").textContent()).toBe("idea");
    expect(await page.locator(".mast .hint-inline").textContent()).toBe("/idea");
    const search = page.locator(".notebook-search-field input");
    expect(await page.locator(".notebook-search-field .sr-only").textContent()).toBe("Search this notebook");
    expect(await search.getAttribute("placeholder")).toBe("Search this notebook");
    const hint = page.locator(".hint");
    const hideDates = page.locator(".mast button.ghost", { hasText: /log dates/ });
    const editing = page.locator(".mast button.ghost", { hasText: /Activate editing|Lock/ });

    expect(await hint.textContent()).toBe("This notebook is read-only until you activate editing.");
    await hideDates.click();
    expect(await hideDates.textContent()).toBe("Show log dates");
    expect(await hint.textContent()).toBe("Log dates are hidden.");
    expect(await page.evaluate(() => localStorage.getItem("tarnvale.hide-notebook-log-dates"))).toBe("1");
    await editing.click();
    expect(await editing.textContent()).toBe("Lock");
    expect(await hint.textContent()).toBe("Log dates show while editing. Lock to hide them again.");
    await hideDates.click();
    expect(await hint.textContent()).toBe(
      "Editing this notebook does not change the journal. New clips still append at the bottom.",
    );
    expect(await page.evaluate(() => localStorage.getItem("tarnvale.hide-notebook-log-dates"))).toBeNull();

    await search.fill("foo");
    await railItem(page, "idea").click();
    expect(await editing.textContent()).toBe("Activate editing");
    expect(await search.inputValue()).toBe("");
    expect(await hint.textContent()).toBe("This notebook is read-only until you activate editing.");
  });
});

describe("a clip filed", () => {
  const note = (page: Page) => page.locator(".filed-note");

  it("shows \"Filed in …\" beside the clip, keeps the focus and the caret, and fades by itself", async () => {
    const page = await chromium.open({ keywords: ["idea"], days: { [TODAY]: "morning" } });
    await page.keyboard.press("Control+End");
    await page.keyboard.type("\n/idea first thought");
    expect(await note(page).count()).toBe(0);
    await page.keyboard.press("Shift+Enter");
    await note(page).waitFor();
    expect(await note(page).textContent()).toBe("Filed in idea");
    // On the clip's line, at the field's right.
    const box = (await note(page).boundingBox())!;
    const token = await layerCharBox(page, "morning\n".length);
    expect(box.y).toBeLessThan(token.bottom);
    expect(box.y + box.height).toBeGreaterThan(token.top);
    expect(box.x).toBeGreaterThan(token.right);
    expect(await page.evaluate(() => document.activeElement?.className)).toBe("editor-face");
    await page.keyboard.type("more");
    await waitForText(page, "morning\n/idea first thought\n\nmore");
    await note(page).waitFor({ state: "detached", timeout: 8000 });
  });

  it("a click on it opens the notebook at the clip's entry", async () => {
    const page = await chromium.open({ keywords: ["idea"], notebooks: { idea: `${addDays(TODAY, -1)} — older\n\n` } });
    await page.keyboard.type("/idea first thought");
    await page.keyboard.press("Shift+Enter");
    await note(page).click();
    await page.locator("textarea.notebook-face").waitFor();
    expect(await page.locator(".mast h1").textContent()).toBe("idea");
    const shown = await page.$eval("textarea.notebook-face", (face: HTMLTextAreaElement) => ({
      selected: face.value.slice(face.selectionStart, face.selectionEnd),
      focused: document.activeElement === face,
    }));
    expect(shown).toEqual({ selected: `${TODAY} — first thought`, focused: true });
  });
});

describe("the hint line", () => {
  /** Where the bottom of a surface's last line stands on screen, and the hint line's top. */
  async function lastLineAndHint(page: Page, surface: string) {
    return page.$eval(
      surface,
      (el) => {
        const box = el.getBoundingClientRect();
        const bottomPadding = el.tagName === "TEXTAREA" ? parseFloat(getComputedStyle(el).paddingBottom) : 0;
        const last = el.tagName === "TEXTAREA" ? null : [...el.querySelectorAll(".search-result")].at(-1)!.getBoundingClientRect().bottom;
        return {
          last: last ?? box.top + el.scrollHeight - bottomPadding - el.scrollTop,
          hint: document.querySelector(".hint")!.getBoundingClientRect().top,
        };
      },
    );
  }

  const entries = Array.from({ length: 40 }, (_, i) => `${addDays(TODAY, -i - 1)} — entry gjy ${i}\n\n`).join("");
  const days: Record<string, string> = { [TODAY]: Array.from({ length: 60 }, (_, i) => `line gjpqy ${i}`).join("\n") };
  for (let i = 1; i <= 30; i++) days[addDays(TODAY, -i)] = `Day ${i} by the harbour.`;

  // The smallest window the app allows is 720 x 520; the search, kept in the rail, is at the narrowest column width.
  it.each<[string, number, string, (page: Page) => Promise<void>]>([
    ["the day's last line, reached with the caret", 720, FIELD, async (page) => {
      await page.keyboard.press("Control+End");
    }],
    ["the notebook's last entry, reached with the caret", 720, "textarea.notebook-face", async (page) => {
      await page.getByRole("button", { name: "Show sidebar" }).click();
      await railItem(page, "idea").click();
      await page.getByRole("button", { name: "Activate editing" }).click();
      await page.locator("textarea.notebook-face").focus();
      await page.keyboard.press("Control+End");
    }],
    ["the last search result, reached with End", 901, ".search-results", async (page) => {
      await page.getByRole("combobox", { name: "Search the journal" }).fill("harbour");
      await page.locator(".search-results").focus();
      await page.keyboard.press("End");
      await expect.poll(() => page.locator(".search-result").count()).toBe(30);
      await page.keyboard.press("End");
    }],
  ])("at the smallest window, %s stands wholly above it", async (_, width, surface, reach) => {
    const page = await chromium.open({ keywords: ["idea"], notebooks: { idea: entries }, days }, { width, height: 520 });
    await reach(page);
    await settle(page);
    const { last, hint } = await lastLineAndHint(page, surface);
    expect(hint).toBeGreaterThan(400);
    expect(last).toBeLessThanOrEqual(hint - 16);
  });
});

describe("the sidebar", () => {
  it("at 900 px it starts closed, and choosing a day in it closes it; the arrows do not", async () => {
    const page = await chromium.open({ days: { [YESTERDAY]: "yesterday's words" } }, { width: 900, height: 700 });
    const app = page.locator(".app");
    expect(await app.getAttribute("class")).toBe("app");
    const toggle = page.locator(".mast button.ghost.nav").first();
    expect(await toggle.getAttribute("aria-label")).toBe("Show sidebar");
    await toggle.click();
    expect(await app.getAttribute("class")).toBe("app rail-open");
    expect(await toggle.getAttribute("aria-label")).toBe("Hide sidebar");
    // The open drawer covers the header's arrows; they are reached from the keyboard.
    await button(page, "Previous day").focus();
    await page.keyboard.press("Enter");
    await page.waitForFunction((day) => document.querySelector(".mast time")?.getAttribute("datetime") === day, YESTERDAY);
    expect(await app.getAttribute("class")).toBe("app rail-open");
    await railItem(page, "Today").click();
    await page.waitForFunction((day) => document.querySelector(".mast time")?.getAttribute("datetime") === day, TODAY);
    expect(await app.getAttribute("class")).toBe("app");
  });

  it("at 901 px it starts open, stays open when a day is chosen, and a click in the text closes it", async () => {
    const page = await chromium.open({ days: { [TODAY]: "words to click" } }, { width: 901, height: 700 });
    const app = page.locator(".app");
    expect(await app.getAttribute("class")).toBe("app rail-open");
    await button(page, "Previous day").click();
    await railItem(page, "Today").click();
    await waitForText(page, "words to click");
    expect(await app.getAttribute("class")).toBe("app rail-open");
    const word = middle(await layerCharBox(page, 2));
    await page.mouse.click(word.x, word.y);
    await page.waitForSelector(".app:not(.rail-open)");
    expect(await page.$eval(FIELD, (el) => el === document.activeElement)).toBe(true);
  });
});
