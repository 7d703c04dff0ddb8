// Browser mode's tests of a whole file share one served page and one Chromium; each test opens
// fresh profiles of it, closed after the test.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";
import { launchChromium, servePage, type PageServer } from "./browser";

/** One served page and one Chromium for a whole test file, there from its first test on. */
export function useChromium(): { readonly browser: Browser; readonly server: PageServer } {
  const held = {} as { browser: Browser; server: PageServer };
  beforeAll(async () => {
    held.server = await servePage();
    held.browser = await launchChromium();
  });
  afterAll(async () => {
    await held.browser?.close();
    await held.server?.close();
  });
  return held;
}

/**
 * Fresh browser profiles for a test file's tests, each closed after its test: `profile` finds
 * `items` in local storage before its first page runs (as an earlier version of the page left
 * them), and `open` shows the page in a new tab of it.
 */
export function useProfiles() {
  const chromium = useChromium();
  let contexts: BrowserContext[] = [];
  afterEach(async () => {
    await Promise.all(contexts.map((context) => context.close()));
    contexts = [];
  });
  return {
    chromium,
    async profile(items: Record<string, string> = {}): Promise<BrowserContext> {
      const context = await chromium.browser.newContext({ viewport: { width: 1100, height: 760 } });
      contexts.push(context);
      await context.addInitScript((entries: Record<string, string>) => {
        if (localStorage.getItem("seeded") !== null) return;
        for (const [key, value] of Object.entries(entries)) localStorage.setItem(key, value);
        localStorage.setItem("seeded", "1");
      }, items);
      return context;
    },
    async open(context: BrowserContext): Promise<Page> {
      const page = await context.newPage();
      await page.goto(chromium.server.url);
      await page.waitForSelector("textarea.editor-face", { timeout: 60_000 });
      return page;
    },
  };
}
