// The day editor in browser mode: a journal seeded into local storage (moved into the page's records at start), the field's text and
// selection, and where characters of the highlight layer stand on screen.
import type { Browser, BrowserContext, Page } from "playwright-core";
import { makeFiledKey, todayKey } from "../../model/index";
import { launchChromium, servePage, type PageServer } from "../support/browser";
import { openOnStandInHost } from "../support/standInHost";

export const STORAGE_KEY = "tarnvale.v2";
export const TODAY = todayKey();
export const FIELD = "textarea.editor-face";
/** Ctrl on Linux; the editor treats Meta the same. */
export const MOD = "Control";

export interface Seed {
  days?: Record<string, string>;
  keywords?: string[];
  notebooks?: Record<string, string>;
  /** records as [day, slug, text] */
  filed?: Array<[string, string, string]>;
}

export function journalJson(seed: Seed): string {
  return JSON.stringify({
    version: 2,
    journals: seed.days ?? {},
    keywords: seed.keywords ?? [],
    notebooks: seed.notebooks ?? {},
    filed: (seed.filed ?? []).map(([day, slug, text]) => makeFiledKey(day, slug, text)),
  });
}

/**
 * One browser and page server for a test file; each `open` starts a fresh profile holding
 * the seeded journal (the page writes its journal back when it unloads, so a reload could
 * not replace it).
 */
export class EditorBrowser {
  #context: BrowserContext | null = null;

  private constructor(
    readonly browser: Browser,
    readonly server: PageServer,
  ) {}

  static async start(): Promise<EditorBrowser> {
    const server = await servePage();
    return new EditorBrowser(await launchChromium(), server);
  }

  async open(seed: Seed, size: { width?: number; height?: number } = {}): Promise<Page> {
    await this.#context?.close();
    const context = await this.browser.newContext({ viewport: { width: size.width ?? 1100, height: size.height ?? 760 } });
    this.#context = context;
    await context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: this.server.url });
    // The seed is for the first load only; later loads keep what the page stored.
    await context.addInitScript(
      ([key, json]) => {
        if (sessionStorage.getItem("seeded") !== null) return;
        localStorage.setItem(key, json);
        sessionStorage.setItem("seeded", "1");
      },
      [STORAGE_KEY, journalJson(seed)] as const,
    );
    const page = await context.newPage();
    await page.goto(this.server.url);
    await page.waitForSelector(FIELD, { timeout: 30_000 });
    return page;
  }

  /** The page as the desktop app runs it, on a stand-in host whose journal folder holds the files. */
  async openOnFolder(files: Record<string, string>): Promise<Page> {
    await this.#context?.close();
    const context = await this.browser.newContext({ viewport: { width: 1100, height: 760 } });
    this.#context = context;
    const page = await openOnStandInHost(context, this.server.url, files);
    await page.waitForSelector(FIELD, { timeout: 30_000 });
    return page;
  }

  async close(): Promise<void> {
    await this.browser.close();
    await this.server.close();
  }
}

export { storedJournal as stored, type StoredJournal } from "../support/browserRecords";

export interface FieldState {
  value: string;
  start: number;
  end: number;
  label: string | null;
}

export async function field(page: Page): Promise<FieldState> {
  return page.$eval(FIELD, (el: HTMLTextAreaElement) => ({
    value: el.value,
    start: el.selectionStart,
    end: el.selectionEnd,
    label: el.getAttribute("aria-label"),
  }));
}

/** Puts the selection into the focused field the way a caret move would. */
export async function select(page: Page, start: number, end = start): Promise<void> {
  await page.$eval(
    FIELD,
    (el: HTMLTextAreaElement, [s, e]) => {
      el.focus();
      el.setSelectionRange(s, e);
    },
    [start, end] as const,
  );
  // The editor learns of the selection through the selection events; wait until they have run.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

/** Waits until the field shows the text. */
export async function waitForText(page: Page, text: string): Promise<void> {
  await page.waitForFunction(([sel, t]) => (document.querySelector(sel) as HTMLTextAreaElement | null)?.value === t, [FIELD, text] as const, {
    timeout: 10_000,
  });
}

/** Two animation frames: whatever the editor deferred has run. */
export async function settle(page: Page): Promise<void> {
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

export interface CharBox {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

/** The screen box of the character at a text position, as the highlight layer (or another layer under a field) draws it. */
export async function layerCharBox(page: Page, position: number, layer = "pre.highlight"): Promise<CharBox> {
  return page.$eval(
    layer,
    (pre, pos) => {
      const walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
      let offset = 0;
      for (let node = walker.nextNode(); node !== null; node = walker.nextNode()) {
        if ((node.parentElement as Element).classList.contains("clip-editing-note")) continue;
        const length = (node.textContent ?? "").length;
        if (pos < offset + length) {
          const range = document.createRange();
          range.setStart(node, pos - offset);
          range.setEnd(node, pos - offset + 1);
          const box = range.getBoundingClientRect();
          return { left: box.left, top: box.top, right: box.right, bottom: box.bottom };
        }
        offset += length;
      }
      throw new Error(`no character at ${pos}`);
    },
    position,
  );
}

/** The middle of the character's box, in whole pixels as pointer events report it. */
export function middle(box: CharBox): { x: number; y: number } {
  return { x: Math.round((box.left + box.right) / 2), y: Math.round((box.top + box.bottom) / 2) };
}

/**
 * Holds the page's animation-frame callbacks until `releaseFrames`: keys pressed meanwhile
 * arrive before the next frame, as they do on a slow machine.
 */
export async function holdFrames(page: Page): Promise<void> {
  await page.evaluate(() => {
    const held: FrameRequestCallback[] = [];
    const own = window.requestAnimationFrame;
    Object.assign(window, {
      releaseHeldFrames: () => {
        window.requestAnimationFrame = own;
        for (const callback of held.splice(0)) callback(performance.now());
      },
    });
    window.requestAnimationFrame = (callback) => held.push(callback);
  });
}

export async function releaseFrames(page: Page): Promise<void> {
  await page.evaluate(() => (window as unknown as { releaseHeldFrames: () => void }).releaseHeldFrames());
}
