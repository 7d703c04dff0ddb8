// Browser mode: the built page served on loopback and opened in Debian's Chromium through Playwright.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";
import { afterAll, afterEach, beforeAll } from "vitest";

const PAGE_DIR = path.resolve("build/page");

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".woff2": "font/woff2",
  ".woff": "font/woff",
};

export interface PageServer {
  url: string;
  close(): Promise<void>;
}

/** Serves the built page the way the host does: unknown paths fall back to the entry document. */
export async function servePage(): Promise<PageServer> {
  const server = http.createServer((req, res) => {
    const wanted = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    let file = path.join(PAGE_DIR, path.normalize(wanted));
    if (!file.startsWith(PAGE_DIR) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      file = path.join(PAGE_DIR, "index.html");
    }
    res.setHeader("Content-Type", TYPES[path.extname(file)] ?? "application/octet-stream");
    res.end(fs.readFileSync(file));
  });
  await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
  const port = (server.address() as { port: number }).port;
  return { url: `http://127.0.0.1:${port}/`, close: () => new Promise((r) => server.close(() => r())) };
}

export async function launchChromium(): Promise<Browser> {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: [
      "--headless",
      "--no-sandbox",
      "--disable-gpu",
      "--disable-quic",
      "--no-first-run",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
    ],
  });
}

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

export interface BrowserApp {
  browser: Browser;
  context: BrowserContext;
  page: Page;
  server: PageServer;
  close(): Promise<void>;
}

/** A fresh browser profile (empty local storage) with the page open at the given size. */
export async function openBrowserApp(opts: { width?: number; height?: number; localStorage?: Record<string, string> } = {}): Promise<BrowserApp> {
  const server = await servePage();
  const browser = await launchChromium();
  const context = await browser.newContext({ viewport: { width: opts.width ?? 1100, height: opts.height ?? 760 } });
  if (opts.localStorage) {
    await context.addInitScript((entries: Record<string, string>) => {
      if (sessionStorage.getItem("seeded")) return;
      for (const [k, v] of Object.entries(entries)) localStorage.setItem(k, v);
      sessionStorage.setItem("seeded", "1");
    }, opts.localStorage);
  }
  const page = await context.newPage();
  await page.goto(server.url);
  return {
    browser,
    context,
    page,
    server,
    async close() {
      await browser.close();
      await server.close();
    },
  };
}
