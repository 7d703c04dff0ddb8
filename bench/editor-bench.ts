// Keystroke-to-next-frame latency in the day editor, with the ten-year journal loaded and a
// 50,000-character day on screen, against a plain text area on the same page in the same run:
// in Chromium (browser page, journal handed in through a stand-in host object) and in the
// real app (WebKit under Xvfb, real journal folder).
import fs from "node:fs";
import path from "node:path";
import type { Page } from "playwright-core";
import type { FileMap } from "../host/bridge/bridge";
import { applyDayEdit, dayText, todayKey } from "../model/index";
import { filesToState, stateToFiles } from "../storage/layout";
import { launchChromium, servePage } from "../e2e/support/browser";
import { launchDesktop } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { figure, fmt, makeTenYearJournal, median, percentile, openOnStandInHost, sandboxOnFiles } from "./support";

const TODAY = todayKey();
const DAY_LENGTH = 50_000;
const BLOCK = 40; // keystrokes per block; blocks of editor and plain text area alternate
const BLOCKS = 8; // 320 measured keystrokes on each side
const WARM_UP = 20;
const TYPED = "the quick brown fox jumps over the lazy dog ";

function readFolder(root: string): FileMap {
  const files: FileMap = {};
  for (const entry of fs.readdirSync(root, { recursive: true, withFileTypes: true })) {
    if (!entry.isFile()) continue;
    const full = path.join(entry.parentPath, entry.name);
    files[path.relative(root, full)] = fs.readFileSync(full, "utf8");
  }
  return files;
}

/** About 50,000 characters of prose with clips of the journal's keywords, their clips filed (locked). */
function bigDay(keywords: readonly string[]): string {
  const words = "morning river letter quiet market friend chapter reading garden window thought".split(" ");
  const lines: string[] = [];
  let length = 0;
  for (let i = 0; length < DAY_LENGTH; i++) {
    let line: string;
    if (i % 9 === 4) line = `/${keywords[i % keywords.length]} ${words[i % words.length]} number ${i}`;
    else if (i % 9 === 5) line = `      and its continuation ${i}`;
    else if (i % 9 === 6) line = "";
    else line = Array.from({ length: 14 }, (_, j) => words[(i * 7 + j) % words.length]).join(" ");
    lines.push(line);
    length += line.length + 1;
  }
  return lines.join("\n").slice(0, DAY_LENGTH).replace(/\n*$/, "\n");
}

/** The folder's journal with today's big day added and its clips filed, as folder files. */
function benchJournal(): { files: FileMap; caret: number } {
  const folder = makeTenYearJournal();
  const loaded = filesToState(readFolder(folder)).state;
  fs.rmSync(folder, { recursive: true, force: true });
  const text = bigDay(loaded.keywords);
  const state = applyDayEdit(loaded, TODAY, "", text);
  // Somewhere in the middle, inside ordinary prose: everything after the caret moves with each key.
  const middle = text.indexOf("\nmorning", DAY_LENGTH / 2) + 1;
  console.log(`today: ${(dayText(state, TODAY) ?? "").length} characters, caret at ${middle}`);
  return { files: stateToFiles(state), caret: middle };
}

// ---- in the page -------------------------------------------------------------------------
// Plain script text: functions handed over as values would carry the TypeScript runner's helpers.

/**
 * `probe` records, for every key press, the time from its key-down to the end of the next
 * frame (the task that follows the frame's animation callbacks, so style, layout and paint are
 * in). `install` also adds the plain text area: a copy of the editor's field in place, face
 * and text, shown only while it is measured.
 */
const PAGE_SCRIPT = String.raw`
window.__bench = (() => {
  const latencies = [];
  const face = () => document.querySelector("textarea.editor-face");
  const plain = () => document.getElementById("bench-plain");
  return {
    install(caret) {
      window.addEventListener("keydown", () => {
        const start = performance.now();
        requestAnimationFrame(() => {
          const channel = new MessageChannel();
          channel.port1.onmessage = () => latencies.push(performance.now() - start);
          channel.port2.postMessage(0);
        });
      }, true);
      const copy = document.createElement("textarea");
      copy.id = "bench-plain";
      const style = getComputedStyle(face());
      for (const name of ["font", "font-family", "font-size", "font-weight", "letter-spacing", "line-height",
        "padding", "white-space", "overflow-wrap", "tab-size", "font-kerning", "font-variant-ligatures"]) {
        copy.style.setProperty(name, style.getPropertyValue(name));
      }
      const box = face().getBoundingClientRect();
      Object.assign(copy.style, { position: "fixed", top: box.top + "px", left: box.left + "px", width: box.width + "px",
        height: box.height + "px", margin: "0", border: "0", resize: "none", background: "#f3efe4", zIndex: "50", display: "none" });
      copy.value = face().value;
      document.body.appendChild(copy);
      return latencies.length;
    },
    use([side, caret]) {
      plain().style.display = side === "plain" ? "block" : "none";
      const target = side === "plain" ? plain() : face();
      target.focus();
      target.setSelectionRange(caret, caret);
      return caret;
    },
    caret(side) {
      return (side === "plain" ? plain() : face()).selectionStart;
    },
    count() {
      return latencies.length;
    },
    take(from) {
      return latencies.slice(from);
    },
  };
})();
`;

/** True once the editor shows today's big day. */
const DAY_SHOWN = `(document.querySelector("textarea.editor-face")?.value.length ?? 0) >= ${DAY_LENGTH - 10}`;

// ---- driving -------------------------------------------------------------------------------

interface Driver {
  run(script: string): Promise<unknown>;
  call<R>(name: string, arg?: unknown): Promise<R>;
  press(key: string): Promise<void>;
}

type Side = "editor" | "plain";

function key(i: number): string {
  return i % 40 === 39 ? "Backspace" : (TYPED[i % TYPED.length] as string);
}

/** Types one key at a time, each after the previous one's frame, and returns the latencies. */
async function typeMeasured(driver: Driver, count: number, offset: number): Promise<number[]> {
  const before = await driver.call<number>("count");
  for (let i = 0; i < count; i++) {
    await driver.press(key(offset + i));
    const deadline = Date.now() + 30_000;
    while ((await driver.call<number>("count")) < before + i + 1) {
      if (Date.now() > deadline) throw new Error("no frame after a key press");
    }
  }
  return driver.call<number[]>("take", before);
}

async function measure(driver: Driver, caret: number): Promise<Record<Side, number[]>> {
  await driver.run(PAGE_SCRIPT);
  await driver.call("install");
  const result: Record<Side, number[]> = { editor: [], plain: [] };
  const carets: Record<Side, number> = { editor: caret, plain: caret };
  const run = async (side: Side, count: number, offset: number) => {
    await driver.call("use", [side, carets[side]]);
    const latencies = await typeMeasured(driver, count, offset);
    carets[side] = await driver.call<number>("caret", side);
    return latencies;
  };
  await run("editor", WARM_UP, 0);
  await run("plain", WARM_UP, 0);
  for (let block = 0; block < BLOCKS; block++) {
    for (const side of ["editor", "plain"] as const) {
      result[side].push(...(await run(side, BLOCK, WARM_UP + block * BLOCK)));
    }
  }
  return result;
}

function report(where: string, result: Record<Side, number[]>): void {
  const row = (name: string, xs: number[]) =>
    `  ${name.padEnd(18)} n=${xs.length}  p50 ${fmt(median(xs))} ms  p95 ${fmt(percentile(xs, 95))} ms`;
  console.log(`${where}: keystroke to next frame, today ${DAY_LENGTH.toLocaleString("en")} characters`);
  console.log(row("day editor", result.editor));
  console.log(row("plain text area", result.plain));
  console.log(
    `  ratio editor/plain  p50 ${fmt(median(result.editor) / median(result.plain), 2)}  p95 ${fmt(percentile(result.editor, 95) / percentile(result.plain, 95), 2)}`,
  );
  for (const [label, stat] of [["p50", median], ["p95", (xs: number[]) => percentile(xs, 95)]] as const) {
    figure(`${where}: keystroke to next frame, ten-year journal, ${DAY_LENGTH.toLocaleString("en")}-character day, ${label}`, stat(result.editor), "ms", {
      name: `plain text area on the same page, ${label}`,
      value: stat(result.plain),
      unit: "ms",
    });
  }
}

async function inChromium(files: FileMap, caret: number): Promise<void> {
  const server = await servePage();
  const browser = await launchChromium();
  try {
    const page: Page = await openOnStandInHost(browser, server.url, JSON.stringify({ files, missing: false, unreadable: {} }));
    await page.waitForFunction(DAY_SHOWN, null, { timeout: 60_000 });
    const driver: Driver = {
      run: (script) => page.evaluate(script),
      call: (name, arg) => page.evaluate(`window.__bench.${name}(${JSON.stringify(arg ?? null)})`),
      press: (k) => page.keyboard.press(k),
    };
    report("Chromium", await measure(driver, caret));
  } finally {
    await browser.close();
    await server.close();
  }
}

const WEBDRIVER_KEYS: Record<string, string> = { Backspace: "\uE003" };

async function inDesktopApp(files: FileMap, caret: number): Promise<void> {
  const display = await startXvfb();
  const app = await launchDesktop(sandboxOnFiles(display.name, files));
  try {
    await app.browser.waitUntil(async () => Boolean(await app.browser.execute(`return ${DAY_SHOWN}`)), { timeout: 60_000 });
    const driver: Driver = {
      run: (script) => app.browser.execute(script),
      call: (name, arg) => app.browser.execute(`return window.__bench.${name}(${JSON.stringify(arg ?? null)})`) as Promise<never>,
      press: (k) => app.browser.keys(WEBDRIVER_KEYS[k] ?? k),
    };
    report("desktop app (WebKit)", await measure(driver, caret));
  } finally {
    await app.quit().catch(() => undefined);
    display.stop();
  }
}

const { files, caret } = benchJournal();
await inChromium(files, caret);
await inDesktopApp(files, caret);
