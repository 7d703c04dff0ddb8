// The calendar's costs, with the ten-year journal: counting its words from nothing against one
// plain pass over its text, one keystroke's recount against counting that day alone (Node), and
// keystroke to next frame in Chromium and in the real app with the rail's calendar shown against
// it hidden, and
// start-up to first render in Chromium against the same page built without the calendar.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import type { Browser } from "playwright-core";
import { build } from "vite";
import type { FileMap } from "../host/bridge/bridge";
import { countWords, dayText, EMPTY_TALLY, tallyJournal, todayKey, withDayText, type JournalState } from "../model/index";
import { filesToState, stateToFiles } from "../storage/layout";
import { launchChromium, servePage } from "../e2e/support/browser";
import { launchDesktop } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { figure, KEY_FRAME_PROBE, makeTenYearJournal, median, sandboxOnFiles, openOnStandInHost, timeMs } from "./support";

const TODAY = todayKey();
const ROUNDS = 5;
const STARTS = 9; // start-ups measured on each side, after two of each to warm up
const KEYSTROKES = 200;
const BLOCK = 25; // keystrokes per block; blocks with the calendar shown and hidden alternate
const TYPED = "the quick brown fox jumps over the lazy dog ";

function readFolder(root: string): FileMap {
  const files: FileMap = {};
  for (const entry of fs.readdirSync(root, { recursive: true, withFileTypes: true })) {
    if (entry.isFile()) files[path.relative(root, path.join(entry.parentPath, entry.name))] = fs.readFileSync(path.join(entry.parentPath, entry.name), "utf8");
  }
  return files;
}

function tenYearJournal(): JournalState {
  const folder = makeTenYearJournal();
  const state = filesToState(readFolder(folder)).state;
  fs.rmSync(folder, { recursive: true, force: true });
  return state;
}

function inNode(state: JournalState): void {
  const texts = state.journals.entryList().map(([, text]) => text);
  const characters = texts.reduce((sum, text) => sum + text.length, 0);
  console.log(`ten-year journal: ${texts.length} days, ${characters.toLocaleString("en")} characters`);
  let sink = 0;
  const plain = median(
    Array.from({ length: ROUNDS }, () =>
      timeMs(() => {
        for (const text of texts) for (let i = 0; i < text.length; i++) if (text.charCodeAt(i) === 32) sink++;
      }),
    ),
  );
  let total = 0;
  const counting = median(Array.from({ length: 3 }, () => timeMs(() => (total = tallyJournal(EMPTY_TALLY, state.journals, state.keywords).total))));
  console.log(`  ${total.toLocaleString("en")} words (${sink} spaces seen)`);
  figure("counting the ten-year journal's words from nothing", counting, "ms", { name: "one plain pass over its text", value: plain, unit: "ms" });

  // One keystroke at a time on a day in the middle: the tally recounts that day, as counting it alone does.
  const tally = tallyJournal(EMPTY_TALLY, state.journals, state.keywords);
  const day = state.journals.keyList()[Math.floor(state.journals.size / 2)] as string;
  const text = dayText(state, day) ?? "";
  const keywords = new Set(state.keywords);
  const edits = Array.from({ length: 200 }, (_, i) => state.journals.with(day, `${text}${TYPED.slice(0, (i % TYPED.length) + 1)}`));
  const recount = median(Array.from({ length: ROUNDS }, () => timeMs(() => edits.forEach((journals) => tallyJournal(tally, journals, state.keywords))))) / edits.length;
  const alone = median(Array.from({ length: ROUNDS }, () => timeMs(() => edits.forEach((_, i) => countWords(`${text}${TYPED.slice(0, (i % TYPED.length) + 1)}`, keywords))))) / edits.length;
  figure("one keystroke's word recount, ten-year journal", recount, "ms", { name: "counting that day alone", value: alone, unit: "ms" });
}

// ---- keystroke to next frame in Chromium ----------------------------------------------------

/** What the measurement needs of a page, in Chromium or in the real app. */
interface Driver {
  run<R>(script: string): Promise<R>;
  press(key: string): Promise<void>;
}

const HIDE_CALENDAR = (hidden: boolean) => `(() => {
  let style = document.getElementById("bench-hide-calendar");
  if (style === null) {
    style = document.createElement("style");
    style.id = "bench-hide-calendar";
    document.head.appendChild(style);
  }
  style.textContent = ${hidden} ? ".month-calendar { display: none; }" : "";
})()`;

async function typeBlock(driver: Driver, from: number): Promise<number[]> {
  const before = await driver.run<number>("window.__keyFrames.length");
  for (let i = 0; i < BLOCK; i++) {
    await driver.press(TYPED[(from + i) % TYPED.length] as string);
    const deadline = Date.now() + 30_000;
    while ((await driver.run<number>("window.__keyFrames.length")) < before + i + 1) {
      if (Date.now() > deadline) throw new Error("no frame after a key press");
    }
  }
  return driver.run<number[]>(`window.__keyFrames.slice(${before})`);
}

/** Blocks of keys with the calendar shown and hidden (taken out of the layout, the rail left open), alternately. */
async function shownAgainstHidden(where: string, driver: Driver): Promise<void> {
  await driver.run(`(() => {${KEY_FRAME_PROBE}})()`);
  await driver.run(`document.querySelector("textarea.editor-face").focus()`);
  await typeBlock(driver, 0); // warm-up
  const shown: number[] = [];
  const hidden: number[] = [];
  for (let typed = 0; typed < KEYSTROKES; typed += BLOCK) {
    for (const side of [shown, hidden]) {
      await driver.run(HIDE_CALENDAR(side === hidden));
      side.push(...(await typeBlock(driver, typed)));
    }
  }
  figure(`${where}: keystroke to next frame, ten-year journal, calendar shown, p50`, median(shown), "ms", {
    name: "the same with the calendar hidden, p50",
    value: median(hidden),
    unit: "ms",
  });
}

/** The counts are complete: the first count of the whole journal is over. */
const COUNTED = `document.querySelector(".rail [role=grid]") !== null && !document.querySelector(".journal-counts")?.textContent?.includes("counting")`;

async function inChromium(state: JournalState): Promise<void> {
  const files = stateToFiles(withDayText(state, TODAY, "Morning pages.\n"));
  const server = await servePage();
  const browser = await launchChromium();
  try {
    const page = await openOnStandInHost(browser, server.url, JSON.stringify({ files, missing: false, unreadable: {} }));
    await page.waitForFunction(COUNTED, null, { timeout: 120_000 });
    await shownAgainstHidden("Chromium", { run: (script) => page.evaluate(script), press: (key) => page.keyboard.press(key) });
  } finally {
    await browser.close();
    await server.close();
  }
}

// ---- start-up with and without the calendar --------------------------------------------------

/** The page built again with the rail's calendar left out (its module renders nothing). */
async function buildWithoutCalendar(): Promise<string> {
  const outDir = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-bench-page-"));
  await build({
    configFile: path.resolve("vite.config.ts"),
    logLevel: "warn",
    build: { outDir, emptyOutDir: true },
    plugins: [
      {
        name: "without-calendar",
        enforce: "pre",
        resolveId: (source) => (source === "./MonthCalendar" ? "\0without-calendar" : null),
        load: (id) => (id === "\0without-calendar" ? "export const MonthCalendar = () => null;" : null),
      },
    ],
  });
  // A baseline that still held the calendar would measure nothing.
  const scripts = fs.readdirSync(path.join(outDir, "assets")).filter((f) => f.endsWith(".js"));
  if (scripts.some((f) => fs.readFileSync(path.join(outDir, "assets", f), "utf8").includes("show the year"))) throw new Error("the calendar is still in the page built without it");
  return outDir;
}

/** From navigation to the first contentful paint, which is the frame's first render (nothing is drawn before it). */
async function firstRender(browser: Browser, url: string, tree: string): Promise<number> {
  const page = await openOnStandInHost(browser, url, tree);
  try {
    const paint = () => page.evaluate(() => performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint")?.startTime ?? null);
    await page.waitForFunction(() => performance.getEntriesByType("paint").some((e) => e.name === "first-contentful-paint"), null, { timeout: 60_000 });
    return (await paint()) as number;
  } finally {
    await page.context().close();
  }
}

async function startUp(state: JournalState): Promise<void> {
  const tree = JSON.stringify({ files: stateToFiles(state), missing: false, unreadable: {} });
  const without = await buildWithoutCalendar();
  const servers = [await servePage(), await servePage(without)];
  const browser = await launchChromium();
  try {
    const withTimes: number[] = [];
    const withoutTimes: number[] = [];
    for (let round = 0; round < 2 + STARTS; round++) {
      const a = await firstRender(browser, (servers[0] as { url: string }).url, tree);
      const b = await firstRender(browser, (servers[1] as { url: string }).url, tree);
      if (round < 2) continue; // warm-up
      withTimes.push(a);
      withoutTimes.push(b);
    }
    console.log(`start-up to first render: with ${withTimes.map((t) => t.toFixed(0)).join(", ")} ms; without ${withoutTimes.map((t) => t.toFixed(0)).join(", ")} ms`);
    figure("Chromium: start-up to first render, ten-year journal, with the calendar", median(withTimes), "ms", {
      name: "the same page built without the calendar",
      value: median(withoutTimes),
      unit: "ms",
    });
  } finally {
    await browser.close();
    for (const server of servers) await server.close();
    fs.rmSync(without, { recursive: true, force: true });
  }
}

async function inDesktopApp(state: JournalState): Promise<void> {
  const display = await startXvfb();
  const app = await launchDesktop(sandboxOnFiles(display.name, stateToFiles(withDayText(state, TODAY, "Morning pages.\n"))));
  try {
    await app.browser.waitUntil(async () => Boolean(await app.browser.execute(`return ${COUNTED}`)), { timeout: 120_000 });
    await shownAgainstHidden("desktop app (WebKit)", {
      run: (script) => app.browser.execute(`return ${script}`) as Promise<never>,
      press: (key) => app.browser.keys(key),
    });
  } finally {
    await app.quit().catch(() => undefined);
    display.stop();
  }
}

const state = tenYearJournal();
inNode(state);
await inChromium(state);
await inDesktopApp(state);
await startUp(state);
