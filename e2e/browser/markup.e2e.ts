// Hostile markup in Chromium: day, notebook and keyword text that looks like HTML, a template or
// script stays text in the editor, its highlight layer, the rail and the notebook view.
import { afterEach, expect, it } from "vitest";
import { todayKey } from "../../model/index";
import { openBrowserApp, type BrowserApp } from "../support/browser";
import { storedJournal } from "../support/browserRecords";
import { HOSTILE, hostileJournal, probe } from "../support/hostileMarkup";

let app: BrowserApp | undefined;
afterEach(async () => {
  await app?.close();
  app = undefined;
});

it("shows markup in day, notebook and keyword text as text and runs none of it", async () => {
  const today = todayKey();
  const journal = hostileJournal(today);
  const record = { version: 2, journals: { [today]: journal.day }, keywords: journal.keywords, notebooks: { idea: journal.notebook }, filed: journal.filed };
  app = await openBrowserApp({ localStorage: { "tarnvale.v2": JSON.stringify(record) } });
  const page = app.page;
  await page.waitForSelector("textarea.editor-face", { timeout: 30_000 });
  await page.waitForFunction(() => (document.querySelector(".editor pre.highlight")?.textContent ?? "").includes("after"), undefined, { timeout: 30_000 });

  const day = await page.evaluate(probe);
  expect(day.editorValue).toBe(journal.day);
  for (const piece of HOSTILE) expect(day.layerText).toContain(piece);
  expect(day.injected).toEqual([]);
  // The keyword that is not a name is left out of the rail, not rendered there.
  expect(day.keywordSlugs).toEqual(["/idea"]);
  expect(day.railText).not.toContain("onerror");

  // Typed into the keyword form, markup is not accepted as a keyword.
  await page.locator("#new-keyword").fill(HOSTILE[1]);
  expect(await page.locator(".keyword-form button[type=submit]").isDisabled()).toBe(true);

  await page.locator(".rail .nav-item", { hasText: /^idea$/ }).click({ timeout: 30_000 });
  await page.waitForSelector("textarea.notebook-face", { timeout: 30_000 });
  await page.getByRole("textbox", { name: "Search this notebook" }).fill("</textarea>");
  await page.waitForSelector(".notebook-hits .search-hit", { timeout: 30_000 });

  const notebook = await page.evaluate(probe);
  expect(notebook.notebookValue).toBe(journal.notebook);
  expect(notebook.hitsText).toBe(`${journal.notebook}\n`);
  expect(notebook.hitTags).toEqual(["mark"]);
  expect(notebook.injected).toEqual([]);
  expect(notebook.pwned).toBe("undefined");
  // The stored record still holds the text exactly: nothing was escaped or filed again.
  const stored = await storedJournal(page);
  expect(stored.journals[today]).toBe(journal.day);
  expect(stored.notebooks.idea).toBe(journal.notebook);
});
