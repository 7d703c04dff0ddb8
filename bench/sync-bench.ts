// One journal on two computers, played by two apps and two Syncthing instances on loopback: the
// time from a keystroke's save in app A (its day file holding the new text) to that text shown in
// app B's open day, against Syncthing's own time to carry a plain file write from A's folder to
// B's, measured in the same run, the two kinds of round taking turns. Prints figures; asserts nothing.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { killQuietly, launchDesktop, makeSandbox, type DesktopApp } from "../e2e/support/desktop";
import { settingsPath, writeFolder } from "../e2e/support/journalFolder";
import { startSyncthingPair } from "../e2e/support/syncthing";
import { startXvfb } from "../e2e/support/xvfb";
import { todayKey } from "../model/index";
import { figure, median, percentile, quitApp, shownAt } from "./support";

const ROUNDS = 20;
const LIMIT_MS = 30_000;
const DAY = `journals/${todayKey()}.md`;

/** Polls until `ready` holds; the epoch ms at which it was first seen. */
async function seenAt(ready: () => boolean, what: string): Promise<number> {
  const deadline = Date.now() + LIMIT_MS;
  while (!ready()) {
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 2));
  }
  return Date.now();
}

function holds(file: string, text: string): boolean {
  try {
    return fs.readFileSync(file, "utf8") === text;
  } catch {
    return false;
  }
}

async function main() {
  const display = await startXvfb();
  const base = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-sync-bench-"));
  const sides = ["a", "b"].map(() => {
    const sandbox = makeSandbox(display.name);
    const folder = path.join(sandbox.root, "Journal");
    fs.mkdirSync(path.dirname(settingsPath(sandbox)), { recursive: true });
    fs.writeFileSync(settingsPath(sandbox), JSON.stringify({ dataDir: folder }));
    return { sandbox, folder };
  });
  const [a, b] = sides as [(typeof sides)[0], (typeof sides)[0]];
  writeFolder(a.folder, { [DAY]: "start" });
  fs.mkdirSync(b.folder, { recursive: true });
  const pair = await startSyncthingPair(base, { a: a.folder, b: b.folder }, { rescanIntervalS: 5, watcherDelayS: 1 });
  const apps: DesktopApp[] = [];
  try {
    await pair.connected();
    await seenAt(() => holds(path.join(b.folder, DAY), "start"), "the journal in B's folder");
    await pair.settled();
    for (const side of sides) apps.push(await launchDesktop(side.sandbox));
    const [appA, appB] = apps as [DesktopApp, DesktopApp];
    await shownAt(appA, "start");
    await shownAt(appB, "start");
    await (await appA.browser.$("textarea.editor-face")).click();
    await appA.browser.keys(["Control", "End"]);

    const appRounds: number[] = [];
    const plainRounds: number[] = [];
    // The same rounds in two parts: Syncthing carrying the app's save, then B taking it in.
    const carriedRounds: number[] = [];
    const shownRounds: number[] = [];
    let text = "start";
    for (let i = 0; i < ROUNDS; i++) {
      // One character a round: the driver drops the second of two equal keys sent together.
      const typed = ` ${i.toString(36)}`;
      text += typed;
      const shown = shownAt(appB, text);
      // Handled at once: a failure below must not leave it unhandled and end the run before clean-up.
      shown.catch(() => undefined);
      await appA.browser.keys(typed);
      const saved = await seenAt(() => holds(path.join(a.folder, DAY), text), "A's save");
      const arrived = await seenAt(() => holds(path.join(b.folder, DAY), text), "the text in B's folder");
      appRounds.push((await shown) - saved);
      carriedRounds.push(arrived - saved);
      shownRounds.push((await shown) - arrived);

      const plain = `plain write ${i}\n`;
      const written = Date.now();
      fs.writeFileSync(path.join(a.folder, "plain.txt"), plain);
      plainRounds.push((await seenAt(() => holds(path.join(b.folder, "plain.txt"), plain), "the plain file in B's folder")) - written);
      await pair.settled();
    }
    const carried = { name: "Syncthing carrying a plain file write, median", value: median(plainRounds), unit: "ms" };
    figure("keystroke's save in A to text shown in B, median", median(appRounds), "ms", carried);
    figure("keystroke's save in A to the text in B's folder, median", median(carriedRounds), "ms", carried);
    figure("the text in B's folder to shown in B, median", median(shownRounds), "ms");
    figure("keystroke's save in A to text shown in B, p95", percentile(appRounds, 95), "ms", {
      ...carried,
      name: "Syncthing carrying a plain file write, p95",
      value: percentile(plainRounds, 95),
    });
  } finally {
    for (const app of apps) {
      await app.closeWindow().catch(() => undefined);
      // Nothing of a run may outlive it: an app that did not close is ended here.
      if (!(await app.exitStatus().then(() => true, () => false))) killQuietly(app.pid());
      await quitApp(app);
    }
    await pair.stop();
    for (const side of sides) side.sandbox.remove();
    fs.rmSync(base, { recursive: true, force: true });
    display.stop();
  }
}

await main();
