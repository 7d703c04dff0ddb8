// The sidebar rail in the real app: damaged and missing sidecars with their warnings and
// "Retry save", the faces served from the executable, and screenshots kept for review.
import fs from "node:fs";
import path from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import { dayLabel, todayKey } from "../../model/index";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, readFolder, sandboxWithJournal, sidecarText, untilFrame } from "../support/journalFolder";

const SCREENS = path.resolve("build/test-artifacts/screens");
const DAMAGED = "tarnvale.json is damaged. Days and notebooks were loaded; keywords and filed clips may be incomplete.";
const MISSING = "tarnvale.json is missing. Days and notebooks were loaded; keywords and filed clips may be incomplete.";

const FILES = {
  "journals/2025-03-04.md": "Morning.\n/idea foo\n\nmore\n",
  "notebooks/idea.md": "2025-03-04 — foo\n\n",
};

let app: DesktopApp | undefined;
afterEach(async () => {
  if (app) await quitApp(app);
  app = undefined;
});

async function texts(app: DesktopApp, selector: string): Promise<string[]> {
  return app.browser.execute((sel) => [...document.querySelectorAll(sel)].map((el) => (el.textContent ?? "").trim()), selector);
}

describe("sidecar warnings", () => {
  it.each([
    ["damaged", "{ not json", DAMAGED, "{ not json"],
    ["missing", null, MISSING, sidecarText([], [])],
  ])("a %s sidecar: days and notebooks load, the warning shows, Retry save rewrites the folder but never a damaged sidecar", async (_, sidecar, warning, sidecarAfter) => {
    const { sandbox, folder } = sandboxWithJournal(sidecar === null ? FILES : { ...FILES, "tarnvale.json": sidecar });
    const old = new Date("2020-01-01T00:00:00Z");
    for (const file of Object.keys(FILES)) fs.utimesSync(path.join(folder, file), old, old);
    app = await launchDesktop(sandbox);
    await untilFrame(app);

    const error = await app.browser.$("aside.rail .rail-error[role=alert]");
    await error.waitForExist({ timeout: 20_000 });
    expect(await texts(app, ".rail-error[role=alert] p")).toEqual([warning]);
    // A damaged sidecar is also named among the files the app leaves untouched.
    expect((await texts(app, ".rail-folder-notes p")).some((t) => t.startsWith("tarnvale.json cannot be read"))).toBe(sidecar !== null);
    expect(await texts(app, ".rail-section:nth-of-type(1) > ul .nav-item")).toContain(dayLabel("2025-03-04"));
    expect(await texts(app, ".rail-section .nav-item")).toContain("idea");
    expect(await texts(app, ".keyword-row")).toEqual([]);

    await (await app.browser.$("//aside//button[normalize-space()='Retry save']")).click();
    await error.waitForExist({ reverse: true, timeout: 20_000 });
    // Every day and notebook written again; the sidecar from what was loaded, unless it is damaged.
    await app.browser.waitUntil(() => Object.keys(FILES).every((file) => fs.statSync(path.join(folder, file)).mtime.getTime() > old.getTime()), {
      timeout: 20_000,
    });
    await app.browser.waitUntil(() => readFolder(folder)["tarnvale.json"] === sidecarAfter, { timeout: 20_000 });
    expect(readFolder(folder)).toEqual({ ...FILES, "tarnvale.json": sidecarAfter });
  });
});

describe("look", () => {
  it("uses the faces served with the page and saves screenshots of the day, a notebook and the drawer", async () => {
    const { sandbox } = sandboxWithJournal({
      [`journals/${todayKey()}.md`]: "Morning pages. The light came in sideways.\n/idea a journal that files itself\n      and keeps going\n\nAfter the clip.\n",
      "journals/2025-03-04.md": "Morning.\n/idea foo\n\nmore\n",
      "notebooks/idea.md": "2025-03-04 — foo\n\tand a second line\n\n",
      "tarnvale.json": sidecarText(["idea", "plan"], ["2025-03-04\nidea\nfoo"]),
    });
    app = await launchDesktop(sandbox);
    await untilFrame(app);
    const browser = app.browser;
    await browser.waitUntil(() => browser.execute(() => document.fonts.status === "loaded"), { timeout: 30_000 });

    // The faces in use have loaded, and nothing came from anywhere but the page's own origin.
    const faces = await browser.execute(() => ({
      loaded: [...document.fonts].filter((face) => face.status === "loaded").map((face) => `${face.family} ${face.weight}`),
      foreign: performance
        .getEntriesByType("resource")
        .map((entry) => entry.name)
        .filter((url) => !url.startsWith(location.origin)),
    }));
    expect(faces.foreign).toEqual([]);
    expect(faces.loaded).toEqual(expect.arrayContaining([expect.stringMatching(/Fraunces Variable/), expect.stringMatching(/Outfit.* 600/)]));

    fs.mkdirSync(SCREENS, { recursive: true });
    const save = async (name: string) => fs.writeFileSync(path.join(SCREENS, `${name}.png`), Buffer.from(await browser.takeScreenshot(), "base64"));
    await (await browser.$("textarea.editor-face")).waitForExist({ timeout: 20_000 });
    await save("desktop-day-1100x760");

    await (await browser.$("//aside//button[normalize-space()='idea']")).click();
    await (await browser.$("textarea.notebook-face")).waitForExist({ timeout: 20_000 });
    await (await browser.$('input[placeholder="Search this notebook"]')).setValue("foo");
    await (await browser.$(".search-hit")).waitForExist({ timeout: 20_000 });
    await save("desktop-notebook-1100x760");

    await browser.setWindowSize(800, 700);
    await browser.waitUntil(async () => (await browser.execute(() => innerWidth)) === 800);
    // Crossing into the narrow width closes the rail; opened again, it is a drawer over the desk.
    await browser.waitUntil(async () => !(await (await browser.$("aside.rail.open")).isExisting()), { timeout: 20_000 });
    await (await browser.$('button[aria-label="Show sidebar"]')).click();
    await (await browser.$("aside.rail.open")).waitForExist({ timeout: 20_000 });
    await save("desktop-drawer-800x700");
    expect(await browser.execute(() => document.elementFromPoint(100, 350)?.closest("aside.rail") !== null)).toBe(true);
  });
});
