// Browser mode: the built page served on loopback and opened in Debian's Chromium through Playwright.
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { chromium, type Browser, type BrowserContext, type Page } from "playwright-core";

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

/** Serves the built page (or another build of it) the way the host does: unknown paths fall back to the entry document. */
export async function servePage(pageDir = PAGE_DIR): Promise<PageServer> {
  const server = http.createServer((req, res) => {
    const wanted = decodeURIComponent(new URL(req.url ?? "/", "http://x").pathname);
    let file = path.join(pageDir, path.normalize(wanted));
    if (!file.startsWith(pageDir) || !fs.existsSync(file) || fs.statSync(file).isDirectory()) {
      file = path.join(pageDir, "index.html");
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
