// Soak: a scripted session in the real app typing SOAK_KEYSTROKES (20,000) real key events across
// six days and three notebooks: keywords registered in the rail, prose, clips ended by
// Shift+Enter, navigation by the header's day buttons and the rail, notebooks opened from the rail.
// After every batch the folder must hold what the page shows for the day, every piece typed in
// order, and every clip filed into its notebook; at the end the app is started again on the folder
// and a load and close must leave every file unchanged. Memory (PSS) is read every batch and its
// start, middle and end printed. Throws on any mismatch; times nothing against a limit.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { addDays, formatLogEntry, todayKey } from "../model/index";
import { launchDesktop, makeSandbox, type DesktopApp } from "../e2e/support/desktop";
import { startXvfb } from "../e2e/support/xvfb";
import { figure, pssTreeKb, quitApp } from "./support";

const TOTAL = Number(process.env.SOAK_KEYSTROKES ?? 20_000);
const DAYS = 6;
const SLUGS = ["idea", "plan", "walk"];
const WORDS = "the tide came in over the flats while gulls argued about bread and the light went copper".split(" ");

function readTree(folder: string): Record<string, string> {
  const files: Record<string, string> = {};
  if (!fs.existsSync(folder)) return files;
  for (const entry of fs.readdirSync(folder, { recursive: true, withFileTypes: true })) {
    if (entry.isFile()) files[path.relative(folder, path.join(entry.parentPath, entry.name))] = fs.readFileSync(path.join(entry.parentPath, entry.name), "utf8");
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
  const pss: number[] = [];
  let app = await launchDesktop(sandbox);
  try {
    await (await app.browser.$("textarea.editor-face")).waitForExist({ timeout: 60_000 });
    for (const slug of SLUGS) {
      await (await app.browser.$("#new-keyword")).setValue(slug);
      await (await app.browser.$(".keyword-form button[type=submit]")).click();
    }
    await until("keywords not saved", () => SLUGS.every((s) => (readTree(folder)["tarnvale.json"] ?? "").includes(`"${s}"`)));
    pss.push(pssTreeKb(app.pid()));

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
      for (let line = 0; line < 6 && keys < TOTAL; line++) {
        const words = Array.from({ length: 12 }, (_, i) => WORDS[(batch * 7 + line * 3 + i) % WORDS.length]);
        if (line % 3 === 2) {
          const slug = SLUGS[(batch + line) % SLUGS.length]!;
          const text = `b${batch} l${line} ${words.slice(0, 6).join(" ")}`;
          await (await app.browser.$("textarea.editor-face")).addValue(`/${slug} ${text}`);
          await app.browser.keys(["Shift", "Enter"]);
          keys += slug.length + text.length + 3;
          typed[back]!.push(`/${slug} ${text}`);
          clips.push({ day, slug, text });
        } else {
          const text = `b${batch} l${line} ${words.join(" ")}.`;
          await (await app.browser.$("textarea.editor-face")).addValue(`${text}\uE007`);
          keys += text.length + 1;
          typed[back]!.push(text);
        }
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
      pss.push(pssTreeKb(app.pid()));
      if (batch % 5 === 0) console.log(`batch ${batch}: ${keys} keystrokes, ${clips.length} clips, PSS ${(pss.at(-1)! / 1024).toFixed(0)} MiB`);
    }
    console.log(`${keys} keystrokes over ${DAYS} days, ${clips.length} clips into ${SLUGS.length} notebooks`);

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

    const mib = (kb: number) => kb / 1024;
    const start = { name: "start", value: mib(pss[0]!), unit: "MiB" };
    figure(`soak PSS after ${Math.round(keys / 2)} keystrokes (middle)`, mib(pss[pss.length >> 1]!), "MiB", start);
    figure(`soak PSS after ${keys} keystrokes (end)`, mib(pss.at(-1)!), "MiB", start);
  } finally {
    await quitApp(app).catch(() => {});
    fs.rmSync(folder, { recursive: true, force: true });
    display.stop();
  }
}

// About ten minutes: make soak runs it; make bench, which runs every bench, passes over it.
if (process.env.TARNVALE_SOAK === "1") await main();
else console.log("soak: skipped here; run make soak");
