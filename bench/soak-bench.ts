// Soak: a scripted session in the real app typing SOAK_KEYSTROKES (20,000) real key events across
// six days and three notebooks: keywords registered in the rail, prose, clips ended by
// Shift+Enter, navigation by the header's day buttons and the rail, notebooks opened from the rail.
// After every batch the folder must hold what the page shows for the day, every piece typed in
// order, and every clip filed into its notebook; at the end the app is started again on the folder
// and a load and close must leave every file unchanged. Memory (PSS) is read every batch; its
// start, middle, end and the reading after half a minute of rest are printed against the same
// keystrokes typed into a plain text area of a bare page in the same host and web view.
// Throws on any mismatch; times nothing against a limit.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { addDays, formatLogEntry, todayKey } from "../model/index";
import { APP_BINARY, launchDesktop, makeSandbox, type DesktopApp } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { figure, pssByProcessMiB, pssTreeKb, quitApp } from "./support";

const TOTAL = Number(process.env.SOAK_KEYSTROKES ?? 20_000);
const DAYS = 6;
const SLUGS = ["idea", "plan", "walk"];
const WORDS = "the tide came in over the flats while gulls argued about bread and the light went copper".split(" ");
const LINES_PER_BATCH = 6;
const REST_MS = 30_000;
// The same host and web view carrying a bare page with one plain text area.
const BARE_BINARY = path.join(path.dirname(APP_BINARY), "tarnvale_bare");

/** What the script types as one line of a batch: every third line a clip, the others prose. */
function lineOf(batch: number, line: number): { slug: string | null; text: string } {
  const words = Array.from({ length: 12 }, (_, i) => WORDS[(batch * 7 + line * 3 + i) % WORDS.length]);
  if (line % 3 !== 2) return { slug: null, text: `b${batch} l${line} ${words.join(" ")}.` };
  return { slug: SLUGS[(batch + line) % SLUGS.length]!, text: `b${batch} l${line} ${words.slice(0, 6).join(" ")}` };
}

/** The key events a line costs: its characters and the Enter or Shift+Enter that ends it. */
const keysOf = ({ slug, text }: { slug: string | null; text: string }) => (slug === null ? text.length + 1 : slug.length + text.length + 3);

interface MemoryCurve {
  keys: number[];
  pssKb: number[];
  restedKb: number;
}

/** The baseline: the app's keystrokes, batch by batch, into the bare page's plain text area. */
async function bareSession(display: string, total: number): Promise<MemoryCurve> {
  const app = await launchDesktop(makeSandbox(display), BARE_BINARY);
  try {
    const field = await app.browser.$("textarea.plain");
    await field.waitForExist({ timeout: 60_000 });
    const curve: MemoryCurve = { keys: [0], pssKb: [pssTreeKb(app.pid())], restedKb: 0 };
    console.log(`bare page PSS by process at its start (MiB): ${JSON.stringify(pssByProcessMiB(app.pid()))}`);
    let keys = 0;
    for (let batch = 0; keys < total; batch++) {
      await app.browser.execute(() => {
        const plain = document.querySelector("textarea.plain") as HTMLTextAreaElement;
        plain.focus();
        plain.setSelectionRange(plain.value.length, plain.value.length);
      });
      for (let line = 0; line < LINES_PER_BATCH && keys < total; line++) {
        const typed = lineOf(batch, line);
        if (typed.slug === null) {
          await field.addValue(`${typed.text}\uE007`);
        } else {
          await field.addValue(`/${typed.slug} ${typed.text}`);
          await app.browser.keys(["Shift", "Enter"]);
        }
        keys += keysOf(typed);
      }
      await app.browser.pause(500);
      curve.keys.push(keys);
      curve.pssKb.push(pssTreeKb(app.pid()));
    }
    await app.browser.pause(REST_MS);
    curve.restedKb = pssTreeKb(app.pid());
    console.log(`bare page PSS by process ${REST_MS / 1000} s after the last keystroke (MiB): ${JSON.stringify(pssByProcessMiB(app.pid()))}`);
    return curve;
  } finally {
    await quitApp(app).catch(() => {});
  }
}

function readTree(folder: string): Record<string, string> {
  const files: Record<string, string> = {};
  if (!fs.existsSync(folder)) return files;
  for (const entry of fs.readdirSync(folder, { recursive: true, withFileTypes: true })) {
    // A save's temporary file may be renamed between the listing and the read; it is not journal content.
    if (!entry.isFile() || entry.name.endsWith(".tmp")) continue;
    try {
      files[path.relative(folder, path.join(entry.parentPath, entry.name))] = fs.readFileSync(path.join(entry.parentPath, entry.name), "utf8");
    } catch (e) {
      if ((e as NodeJS.ErrnoException).code !== "ENOENT") throw e;
    }
  }
  return files;
}

async function until(what: string, ok: () => boolean | Promise<boolean>, ms = 30_000): Promise<void> {
  const deadline = Date.now() + ms;
  while (!(await ok())) {
    if (Date.now() > deadline) throw new Error(`soak: ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

const editorValue = (app: DesktopApp) => app.browser.execute(() => (document.querySelector("textarea.editor-face") as HTMLTextAreaElement | null)?.value ?? null);

/** To the day `back` days before today: the rail's Today, then the header's Previous day button. */
async function goToDay(app: DesktopApp, back: number) {
  await (await app.browser.$("aside.rail .rail-section .nav-item")).click();
  await (await app.browser.$("textarea.editor-face")).waitForExist({ timeout: 30_000 });
  for (let i = 0; i < back; i++) await (await app.browser.$("button[aria-label='Previous day']")).click();
  await until("the day did not show", async () => (await app.browser.execute(() => document.querySelector(".mast .today") === null)) === (back > 0));
  // The caret to the end, where the script's typing belongs.
  await app.browser.execute(() => {
    const field = document.querySelector("textarea.editor-face") as HTMLTextAreaElement;
    field.focus();
    field.setSelectionRange(field.value.length, field.value.length);
  });
}

/** The app's curve against its own start and against the bare page's curve for the same keystrokes. */
function report(app: MemoryCurve, bare: MemoryCurve): void {
  const mib = (kb: number) => kb / 1024;
  const middle = (c: MemoryCurve) => c.keys.length >> 1;
  const total = app.keys.at(-1)!;
  const start = { name: "the app's start", value: mib(app.pssKb[0]!), unit: "MiB" };
  figure("soak PSS at the start, all processes", start.value, "MiB", { name: "bare page with a plain text area, at its start", value: mib(bare.pssKb[0]!), unit: "MiB" });
  figure(`soak PSS after ${app.keys[middle(app)]} keystrokes (middle)`, mib(app.pssKb[middle(app)]!), "MiB", start);
  figure(`soak PSS after ${total} keystrokes (end)`, mib(app.pssKb.at(-1)!), "MiB", start);
  figure(`soak PSS ${REST_MS / 1000} s after the last keystroke`, mib(app.restedKb), "MiB", start);
  const bareStart = { name: "its start", value: mib(bare.pssKb[0]!), unit: "MiB" };
  figure(`bare page PSS after the same ${bare.keys.at(-1)} keystrokes into a plain text area (end)`, mib(bare.pssKb.at(-1)!), "MiB", bareStart);
  figure(`bare page PSS ${REST_MS / 1000} s after the last keystroke`, mib(bare.restedKb), "MiB", bareStart);
  figure("soak PSS, highest reading while typing", mib(Math.max(...app.pssKb)), "MiB", start);
  // What stays after the rest: the app's growth against the plain text area's for the same keys.
  figure(
    `soak PSS growth from the start to ${REST_MS / 1000} s after the last keystroke`,
    mib(app.restedKb - app.pssKb[0]!),
    "MiB",
    { name: "bare page, plain text area, same keystrokes", value: mib(bare.restedKb - bare.pssKb[0]!), unit: "MiB" },
  );
}

async function main() {
  const display = await startXvfb();
  const sandbox = makeSandbox(display.name);
  // Outside the sandbox, which goes with the first app; the second opens the same folder.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-soak-journal-"));
  const settings = path.join(sandbox.env.XDG_CONFIG_HOME as string, "com.fenwold.tarnvale", "settings.json");
  fs.mkdirSync(path.dirname(settings), { recursive: true });
  fs.writeFileSync(settings, JSON.stringify({ dataDir: folder }));
  const today = todayKey();
  const typed: string[][] = Array.from({ length: DAYS }, () => []);
  const clips: Array<{ day: string; slug: string; text: string }> = [];
  const curve: MemoryCurve = { keys: [], pssKb: [], restedKb: 0 };
  let app = await launchDesktop(sandbox);
  try {
    await (await app.browser.$("textarea.editor-face")).waitForExist({ timeout: 60_000 });
    for (const slug of SLUGS) {
      await (await app.browser.$("#new-keyword")).setValue(slug);
      await (await app.browser.$(".keyword-form button[type=submit]")).click();
    }
    await until("keywords not saved", () => SLUGS.every((s) => (readTree(folder)["tarnvale.json"] ?? "").includes(`"${s}"`)));
    curve.keys.push(0);
    curve.pssKb.push(pssTreeKb(app.pid()));
    console.log(`soak PSS by process at the start (MiB): ${JSON.stringify(pssByProcessMiB(app.pid()))}`);

    let keys = 0;
    for (let batch = 0; keys < TOTAL; batch++) {
      const back = batch % DAYS;
      const day = addDays(today, -back);
      if (batch % 4 === 3) {
        const slug = SLUGS[batch % SLUGS.length]!;
        await (await app.browser.$(`//aside//button[normalize-space()='${slug}']`)).click();
        await (await app.browser.$("textarea.notebook-face")).waitForExist({ timeout: 30_000 });
      }
      await goToDay(app, back);
      for (let line = 0; line < LINES_PER_BATCH && keys < TOTAL; line++) {
        const { slug, text } = lineOf(batch, line);
        if (slug !== null) {
          await (await app.browser.$("textarea.editor-face")).addValue(`/${slug} ${text}`);
          await app.browser.keys(["Shift", "Enter"]);
          typed[back]!.push(`/${slug} ${text}`);
          clips.push({ day, slug, text });
        } else {
          await (await app.browser.$("textarea.editor-face")).addValue(`${text}\uE007`);
          typed[back]!.push(text);
        }
        keys += keysOf({ slug, text });
      }
      await app.browser.pause(500);

      // The folder holds what the page shows, which holds every piece typed on that day, in order.
      const file = `journals/${day}.md`;
      let shown: string | null = null;
      await until(`${file} differs from the page after batch ${batch}`, async () => {
        shown = await editorValue(app);
        return readTree(folder)[file] === shown;
      });
      let at = 0;
      for (const piece of typed[back]!) {
        at = shown!.indexOf(piece, at);
        if (at < 0) throw new Error(`soak: "${piece}" missing from ${file} after batch ${batch}; it holds ${JSON.stringify(shown)}`);
        at += piece.length;
      }
      await until(`a clip missing from its notebook after batch ${batch}`, () => {
        const files = readTree(folder);
        return clips.every((c) => (files[`notebooks/${c.slug}.md`] ?? "").includes(formatLogEntry(c.day, c.text)));
      });
      curve.keys.push(keys);
      curve.pssKb.push(pssTreeKb(app.pid()));
      if (batch % 5 === 0) console.log(`batch ${batch}: ${keys} keystrokes, ${clips.length} clips, PSS ${(curve.pssKb.at(-1)! / 1024).toFixed(0)} MiB`);
    }
    console.log(`${keys} keystrokes over ${DAYS} days, ${clips.length} clips into ${SLUGS.length} notebooks`);
    await app.browser.pause(REST_MS);
    curve.restedKb = pssTreeKb(app.pid());
    console.log(`soak PSS by process ${REST_MS / 1000} s after the last keystroke (MiB): ${JSON.stringify(pssByProcessMiB(app.pid()))}`);

    await app.closeWindow();
    await app.exitStatus(60_000);
    const closed = readTree(folder);
    await quitApp(app).catch(() => {});

    // Loaded again and closed, the journal must leave its folder exactly as it was.
    const again = makeSandbox(display.name);
    fs.mkdirSync(path.dirname(path.join(again.env.XDG_CONFIG_HOME as string, "com.fenwold.tarnvale", "settings.json")), { recursive: true });
    fs.writeFileSync(path.join(again.env.XDG_CONFIG_HOME as string, "com.fenwold.tarnvale", "settings.json"), JSON.stringify({ dataDir: folder }));
    app = await launchDesktop(again);
    await until("today did not load back", async () => (await editorValue(app)) === (closed[`journals/${today}.md`] ?? ""), 60_000);
    await app.browser.pause(1500);
    await app.closeWindow();
    await app.exitStatus(60_000);
    const reloaded = readTree(folder);
    const changed = Object.keys({ ...closed, ...reloaded }).filter((f) => closed[f] !== reloaded[f]);
    if (changed.length > 0) throw new Error(`soak: a load and close changed ${changed.join(", ")}`);
    console.log(`load and close: ${Object.keys(closed).length} files unchanged`);

    report(curve, await bareSession(display.name, keys));
  } finally {
    await quitApp(app).catch(() => {});
    fs.rmSync(folder, { recursive: true, force: true });
    display.stop();
  }
}

// About seven minutes, in make bench with the others or alone with make soak.
await main();
