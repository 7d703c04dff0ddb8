// Large inputs in the real app: a folder holding a 1 MB day (today), a notebook of 100,000 entries
// and a sidecar of 5,000 keywords. Start-up to first render (median of three launches, against the
// bare page in the same host and against the app on an empty folder) and to the big day shown, one
// keystroke into the 1 MB day until the next animation frame, opening the big notebook, memory;
// then the window is closed and the folder must hold the typed text and everything else unchanged.
// Prints figures; throws only if something was lost.
import fs from "node:fs";
import path from "node:path";
import { addDays, formatLogEntry, todayKey } from "../model/index";
import { APP_BINARY, launchDesktop, makeSandbox, type DesktopApp } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { figure, median, pssTreeKb, quitApp } from "./support";

const KEYSTROKES = 25;
const STARTS = 3;
// The same host and web view carrying a bare page: the baseline for start-up and memory.
const BARE_BINARY = path.join(path.dirname(APP_BINARY), "tarnvale_bare");

function bigDay(bytes: number): string {
  const lines: string[] = [];
  for (let n = 0, size = 0; size < bytes; n++) {
    const line = `Line ${n}: walked to the harbour and wrote down what the light did.`;
    lines.push(line);
    size += line.length + 1;
  }
  return `${lines.join("\n")}\n`;
}

function notebook(entries: number): string {
  const parts: string[] = [];
  for (let i = 0; i < entries; i++) parts.push(formatLogEntry(`20${10 + (i % 17)}-0${1 + (i % 9)}-1${i % 10}`, `entry ${i}`));
  return parts.join("");
}

function writeTree(folder: string, files: Record<string, string>) {
  for (const [rel, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(folder, rel)), { recursive: true });
    fs.writeFileSync(path.join(folder, rel), text);
  }
}

function readTree(folder: string): Record<string, string> {
  const files: Record<string, string> = {};
  for (const entry of fs.readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (entry.isFile()) files[path.relative(folder, path.join(entry.parentPath, entry.name))] = fs.readFileSync(path.join(entry.parentPath, entry.name), "utf8");
  }
  return files;
}

/** A sandbox remembering `folder` as its journal. */
function sandboxFor(display: string, files: Record<string, string>) {
  const sandbox = makeSandbox(display);
  const folder = path.join(sandbox.root, "Journal");
  writeTree(folder, files);
  const settings = path.join(sandbox.env.XDG_CONFIG_HOME as string, "com.fenwold.tarnvale", "settings.json");
  fs.mkdirSync(path.dirname(settings), { recursive: true });
  fs.writeFileSync(settings, JSON.stringify({ dataDir: folder }));
  return { sandbox, folder };
}

async function firstRender(app: DesktopApp): Promise<number> {
  const paint = () =>
    app.browser.execute(() => {
      const p = performance.getEntriesByType("paint").find((e) => e.name === "first-contentful-paint");
      return p ? performance.timeOrigin + p.startTime : null;
    });
  await app.browser.waitUntil(async () => (await paint()) !== null, { timeout: 120_000, interval: 100 });
  return ((await paint()) as number) - app.startedAt;
}

/** Polls in the page, once a frame, until the selector's field holds `length` characters; wall-clock ms. */
async function untilFieldLength(app: DesktopApp, selector: string, length: number): Promise<number> {
  await app.browser.waitUntil(
    () => app.browser.execute((sel: string, n: number) => (document.querySelector(sel) as HTMLTextAreaElement | null)?.value.length === n, selector, length),
    { timeout: 180_000, interval: 50 },
  );
  return Date.now();
}

/**
 * Puts a plain text area over the field of `selector`, in its place and with its face, holding
 * `text` (or the field's own text): the baseline in the same web view. Plain script, so that the
 * TypeScript runner's helpers stay out of the page.
 */
const PLAIN_AREA = String.raw`
  const [selector, text] = arguments;
  const field = document.querySelector(selector);
  const copy = document.createElement("textarea");
  copy.id = "bench-plain";
  const style = getComputedStyle(field);
  for (const name of ["font", "font-family", "font-size", "font-weight", "letter-spacing", "line-height",
    "padding", "white-space", "overflow-wrap", "tab-size", "font-kerning", "font-variant-ligatures"]) {
    copy.style.setProperty(name, style.getPropertyValue(name));
  }
  const box = field.getBoundingClientRect();
  Object.assign(copy.style, { position: "fixed", top: box.top + "px", left: box.left + "px", width: box.width + "px",
    height: box.height + "px", margin: "0", border: "0", resize: "none", background: "#f3efe4", zIndex: "50" });
  copy.value = text ?? field.value;
  document.body.appendChild(copy);
`;

/** Types into the field of `selector` with WebDriver; each keystroke is timed in the page from keydown to the next frame. */
async function keystrokes(app: DesktopApp, char: string, selector = "textarea.editor-face"): Promise<number[]> {
  await app.browser.execute((selector: string) => {
    const field = document.querySelector(selector) as HTMLTextAreaElement;
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
    const w = window as unknown as { __keyTimes: number[] };
    w.__keyTimes = [];
    field.addEventListener(
      "keydown",
      () => {
        const t0 = performance.now();
        requestAnimationFrame(() => w.__keyTimes.push(performance.now() - t0));
      },
      { capture: true },
    );
  }, selector);
  for (let i = 0; i < KEYSTROKES; i++) {
    await app.browser.keys(char);
    await app.browser.pause(60);
  }
  await app.browser.waitUntil(() => app.browser.execute(() => (window as unknown as { __keyTimes: number[] }).__keyTimes.length), { timeout: 60_000 });
  await app.browser.pause(500);
  return (await app.browser.execute(() => (window as unknown as { __keyTimes: number[] }).__keyTimes)) as number[];
}

/**
 * Clicks the rail's notebook button in the page and times it until the notebook's full text is
 * in its field and that frame has been drawn.
 */
async function openNotebook(app: DesktopApp, slug: string, length: number): Promise<number> {
  return (await app.browser.executeAsync(
    (slug: string, length: number, done: (ms: number) => void) => {
      const button = [...document.querySelectorAll("aside.rail .nav-item")].find((b) => b.textContent === slug) as HTMLButtonElement;
      const t0 = performance.now();
      button.click();
      const check = () => {
        const field = document.querySelector("textarea.notebook-face") as HTMLTextAreaElement | null;
        if (field?.value.length !== length) {
          requestAnimationFrame(check);
          return;
        }
        const channel = new MessageChannel();
        channel.port1.onmessage = () => done(performance.now() - t0);
        channel.port2.postMessage(0);
      };
      requestAnimationFrame(check);
    },
    slug,
    length,
  )) as number;
}

/** The same for a plain text area given the text, over the day's field and with its face (the notebook's is the same). */
async function showInPlainArea(app: DesktopApp, text: string): Promise<number> {
  return (await app.browser.executeAsync(
    `const done = arguments[2];
     const t0 = performance.now();
     ${PLAIN_AREA}
     const check = () => {
       if (copy.value.length !== text.length) { requestAnimationFrame(check); return; }
       const channel = new MessageChannel();
       channel.port1.onmessage = () => { done(performance.now() - t0); copy.remove(); };
       channel.port2.postMessage(0);
     };
     requestAnimationFrame(check);`,
    "textarea.editor-face",
    text,
  )) as number;
}

async function main() {
  const display = await startXvfb();
  const today = todayKey();
  const yesterday = addDays(today, -1);
  const day = bigDay(1_000_000);
  const big = notebook(100_000);
  const small = notebook(10);
  const keywords = ["idea", "small", ...Array.from({ length: 5000 }, (_, i) => `keyword-${i}`)];
  const files: Record<string, string> = {
    [`journals/${today}.md`]: day,
    "notebooks/idea.md": big,
    "notebooks/small.md": small,
    "tarnvale.json": `${JSON.stringify({ version: 2, keywords, filed: [] }, null, 2)}\n`,
  };
  console.log(`day ${(day.length / 1e6).toFixed(2)} MB, notebook ${(big.length / 1e6).toFixed(2)} MB, ${keywords.length} keywords`);
  try {
    // Start-ups, interleaved so that the machine's other work falls on each alike: the bare page,
    // the app on an empty folder (also the day shown and memory), the app on the large folder.
    const barePage: number[] = [];
    const barePagePss: number[] = [];
    const emptyRender: number[] = [];
    const emptyShown: number[] = [];
    const emptyPss: number[] = [];
    const largeRender: number[] = [];
    for (let i = 0; i < STARTS; i++) {
      const page = await launchDesktop(makeSandbox(display.name), BARE_BINARY);
      barePage.push(await firstRender(page));
      await page.browser.pause(1000);
      barePagePss.push(pssTreeKb(page.pid()) / 1024);
      await quitApp(page);

      const empty = await launchDesktop(sandboxFor(display.name, {}).sandbox);
      emptyRender.push(await firstRender(empty));
      await (await empty.browser.$("textarea.editor-face")).waitForExist({ timeout: 60_000 });
      emptyShown.push(Date.now() - empty.startedAt);
      await empty.browser.pause(1000);
      emptyPss.push(pssTreeKb(empty.pid()) / 1024);
      await quitApp(empty);

      if (i === STARTS - 1) break;
      const large = await launchDesktop(sandboxFor(display.name, files).sandbox);
      largeRender.push(await firstRender(large));
      await quitApp(large);
    }

    const { sandbox, folder } = sandboxFor(display.name, files);
    const app = await launchDesktop(sandbox);
    try {
      largeRender.push(await firstRender(app));
      const shown = (await untilFieldLength(app, "textarea.editor-face", day.length)) - app.startedAt;
      const render = median(largeRender);
      console.log(`start-up to first render: large folder ${largeRender.map((t) => t.toFixed(0)).join(", ")} ms; bare page ${barePage.map((t) => t.toFixed(0)).join(", ")} ms; empty folder ${emptyRender.map((t) => t.toFixed(0)).join(", ")} ms`);
      figure("start-up to first render, 1 MB day, 100,000-entry notebook, 5,000 keywords", render, "ms", { name: "bare page in the same web view", value: median(barePage), unit: "ms" });
      figure("start-up to first render, 1 MB day, 100,000-entry notebook, 5,000 keywords", render, "ms", { name: "empty folder", value: median(emptyRender), unit: "ms" });
      figure("start-up to the 1 MB day in the editor (polled every 50 ms)", shown, "ms", { name: "empty folder, empty day shown", value: median(emptyShown), unit: "ms" });
      await app.browser.pause(1000);
      const largePss = pssTreeKb(app.pid()) / 1024;
      figure("memory after load (PSS, all processes), large inputs", largePss, "MiB", { name: "bare web view (bare page, same host)", value: median(barePagePss), unit: "MiB" });
      figure("memory after load (PSS, all processes), large inputs", largePss, "MiB", { name: "empty folder", value: median(emptyPss), unit: "MiB" });

      const bigKeys = await keystrokes(app, "x");
      await app.browser.pause(1000);
      await app.browser.execute(PLAIN_AREA, "textarea.editor-face", day);
      const plainKeys = await keystrokes(app, "x", "#bench-plain");
      await app.browser.execute(() => document.getElementById("bench-plain")?.remove());
      await app.browser.pause(1000);
      await (await app.browser.$("button[aria-label='Previous day']")).click();
      await untilFieldLength(app, "textarea.editor-face", 0);
      const smallKeys = await keystrokes(app, "y");
      console.log(`keystroke to next frame, 1 MB day: ${bigKeys.map((t) => t.toFixed(0)).join(", ")} ms`);
      console.log(`keystroke to next frame, plain text area holding the 1 MB day: ${plainKeys.map((t) => t.toFixed(0)).join(", ")} ms`);
      figure("keystroke into a 1 MB day to the next animation frame (median)", median(bigKeys), "ms", { name: "plain text area holding the same text, same web view", value: median(plainKeys), unit: "ms" });
      figure("keystroke into a 1 MB day to the next animation frame (median)", median(bigKeys), "ms", { name: "into an empty day", value: median(smallKeys), unit: "ms" });

      await app.browser.pause(1000);
      const plainOpen = await showInPlainArea(app, big);
      await app.browser.pause(1000);
      const smallOpen = await openNotebook(app, "small", small.length);
      const bigOpen = await openNotebook(app, "idea", big.length);
      figure("opening a notebook of 100,000 entries until its text is in the view", bigOpen, "ms", { name: "a plain text area showing the same text, same web view", value: plainOpen, unit: "ms" });
      figure("opening a notebook of 100,000 entries until its text is in the view", bigOpen, "ms", { name: "a notebook of 10 entries", value: smallOpen, unit: "ms" });
      figure("memory after opening the big notebook (PSS, all processes)", pssTreeKb(app.pid()) / 1024, "MiB");

      await app.closeWindow();
      await app.exitStatus(120_000);
      const after = readTree(folder);
      const expected = { ...files, [`journals/${today}.md`]: day + "x".repeat(KEYSTROKES), [`journals/${yesterday}.md`]: "y".repeat(KEYSTROKES) };
      const sidecar = JSON.parse(after["tarnvale.json"] ?? "null") as { keywords?: string[]; filed?: string[] } | null;
      const wrong = Object.keys({ ...expected, ...after }).filter((f) => (f === "tarnvale.json" ? JSON.stringify(sidecar?.keywords) !== JSON.stringify(keywords) || sidecar?.filed?.length !== 0 : after[f] !== expected[f]));
      if (wrong.length > 0) throw new Error(`the folder after closing differs in: ${wrong.join(", ")}`);
      console.log("after closing: the typed text is in both days, the notebooks and 5,000 keywords unchanged");
    } finally {
      await quitApp(app);
    }
  } finally {
    display.stop();
  }
}

await main();
