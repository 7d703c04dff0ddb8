// The page in an ordinary browser: no host bridge, the journal kept in local storage.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { openBrowserApp, type BrowserApp } from "../support/browser";

describe("browser mode", () => {
  let app: BrowserApp;
  beforeAll(async () => {
    app = await openBrowserApp();
  });
  afterAll(async () => app?.close());

  it("renders without the host and loads nothing from another origin", async () => {
    const foreign: string[] = [];
    app.page.on("request", (r) => {
      if (!r.url().startsWith(app.server.url)) foreign.push(r.url());
    });
    await app.page.reload();
    await app.page.waitForSelector("#root > *");
    expect(await app.page.evaluate(() => "__tarnvaleHost" in window)).toBe(false);
    expect(await app.page.title()).toBe("Tarnvale");
    expect(foreign).toEqual([]);
  });
});
