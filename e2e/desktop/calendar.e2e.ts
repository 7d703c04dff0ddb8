// The calendar in the real app: the cells named with WebKit's own word segmentation, the counts
// following the typing, a day opened from the keys, and the year view with Escape back.
import { Key } from "webdriverio";
import { afterEach, describe, expect, it } from "vitest";
import { addDays, fullDateLabel, monthName, todayKey } from "../../model/index";
import { only, subtree, treeWhen } from "../support/atspi";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, sandboxWithJournal, sidecarText, untilFrame } from "../support/journalFolder";

let app: DesktopApp | undefined;
afterEach(async () => {
  if (app) await quitApp(app);
  app = undefined;
});

const attribute = (app: DesktopApp, selector: string, name: string) =>
  app.browser.execute((sel, attr) => document.querySelector(sel)?.getAttribute(attr) ?? null, selector, name);
const text = (app: DesktopApp, selector: string) => app.browser.execute((sel) => document.querySelector(sel)?.textContent ?? null, selector);

describe("the calendar in the desktop app", () => {
  it("names written days with their words, counts what is typed, opens a day from the keys, and shows the year", async () => {
    const today = todayKey();
    const yesterday = addDays(today, -1);
    const twoAgo = addDays(today, -2);
    const { sandbox } = sandboxWithJournal({
      [`journals/${yesterday}.md`]: "One two three.\n",
      [`journals/${twoAgo}.md`]: "/idea a lamp\n  for the desk\n",
      "tarnvale.json": sidecarText(["idea"]),
    });
    app = await launchDesktop(sandbox);
    await untilFrame(app);
    const browser = app.browser;
    const cell = (day: string) => `.rail [role=gridcell][data-day="${day}"]`;

    await browser.waitUntil(async () => (await text(app!, ".journal-counts"))?.includes("8 words") === true, { timeout: 20_000 });
    if (yesterday.slice(0, 7) !== today.slice(0, 7)) await (await browser.$(".rail button[aria-label='Previous month']")).click();
    expect(await attribute(app, cell(yesterday), "aria-label")).toBe(`${fullDateLabel(yesterday)}, 3 words`);
    if (twoAgo.slice(0, 7) === yesterday.slice(0, 7)) expect(await attribute(app, cell(twoAgo), "aria-label")).toBe(`${fullDateLabel(twoAgo)}, 5 words`);

    // Typing on today's page: its count in the header, and a streak that now runs to today.
    await (await browser.$("textarea.editor-face")).click();
    await browser.keys("Four five six");
    await browser.waitUntil(async () => (await text(app!, ".mast .day-words")) === "3 words", { timeout: 10_000 });
    // A click into the page closes the rail: open it again.
    if (!(await browser.execute(() => document.querySelector(".rail.open") !== null))) await (await browser.$("button[aria-label='Show sidebar']")).click();
    await browser.waitUntil(async () => (await text(app!, ".journal-counts p"))?.startsWith("3-day streak") === true, { timeout: 10_000 });

    if (yesterday.slice(0, 7) !== today.slice(0, 7)) await (await browser.$(".rail button[aria-label='Next month']")).click();
    await browser.execute((sel) => (document.querySelector(sel) as HTMLElement).focus(), cell(today));
    await browser.keys([Key.ArrowLeft]);
    expect(await browser.execute(() => (document.activeElement as HTMLElement).dataset.day)).toBe(yesterday);
    await browser.keys([Key.Enter]);
    await browser.waitUntil(async () => (await attribute(app!, "h1 time", "datetime")) === yesterday, { timeout: 10_000 });

    await (await browser.$(".rail .calendar-title")).click();
    await browser.waitUntil(() => browser.execute(() => document.querySelectorAll(".year-view [role=grid]").length === 12), { timeout: 10_000 });
    expect(await text(app, ".mast h1")).toBe(yesterday.slice(0, 4));
    await browser.keys([Key.Escape]);
    await browser.waitUntil(() => browser.execute(() => document.activeElement?.matches("textarea.editor-face") === true), { timeout: 10_000 });
    expect(await attribute(app, "h1 time", "datetime")).toBe(yesterday);
  });

  it("is a grid on the accessibility bus whose cells a screen reader hears by date and words", async () => {
    const today = todayKey();
    const { sandbox } = sandboxWithJournal({ [`journals/${today}.md`]: "One two three.\n" }, undefined, { accessibilityBus: true });
    app = await launchDesktop(sandbox);
    await untilFrame(app);
    const name = `${fullDateLabel(today)}, 3 words`;
    const nodes = await treeWhen(app, (n) => n.name === name);
    const grid = only(nodes, { name: `${monthName(Number(today.slice(5, 7)))} ${today.slice(0, 4)}` });
    const cells = subtree(nodes, grid).filter((n) => n.role === "table cell");
    expect({ grid: grid.role, cell: only(nodes, { name }).role }).toEqual({ grid: "table", cell: "table cell" });
    expect(cells.map((n) => n.name)).toContain(name);
    expect(cells.filter((n) => /^[A-Z][a-z]+ \d+, \d{4}/.test(n.name)).length).toBe(new Date(Number(today.slice(0, 4)), Number(today.slice(5, 7)), 0).getDate());
  });
});
