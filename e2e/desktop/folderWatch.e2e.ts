// The real app tells its page which journal files another program changed in the watched folder.
import fs from "node:fs";
import path from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostCall, launchDesktop, makeSandbox, type DesktopApp } from "../support/desktop";
import { defaultFolder, rememberFolder, untilFrame } from "../support/journalFolder";

describe("folder watch", () => {
  let app: DesktopApp;
  let folder: string;

  beforeAll(async () => {
    // The host watches only a journal folder: the page keeps its journal in a remembered one, and
    // the test watches the default one, which the host also takes as the journal's.
    const sandbox = makeSandbox();
    rememberFolder(sandbox, path.join(sandbox.root, "journal"));
    folder = defaultFolder(sandbox);
    fs.mkdirSync(path.join(folder, "journals"), { recursive: true });
    app = await launchDesktop(sandbox);
    // The page asks to watch its own folder while it starts; once the frame shows, that request
    // was sent, so the test's own request below is the one that stays.
    await untilFrame(app);
  });

  afterAll(async () => {
    await app?.quit();
  });

  it("delivers a rename over a journal file as a change of that file, through onFolderChanged", async () => {
    expect(await hostCall(app.browser, "watch_folder", { root: folder })).toEqual({ value: null });
    await app.browser.execute(() => {
      const host = (window as unknown as { __tarnvaleHost: { onFolderChanged(l: (e: unknown) => void): () => void } }).__tarnvaleHost;
      const seen: unknown[] = [];
      (window as unknown as { seenChanges: unknown[] }).seenChanges = seen;
      host.onFolderChanged((event) => seen.push(event));
    });
    // A name with quotes and a line separator travels as data, not as script.
    const name = 'day "one"\u2028<script>\\.md';
    fs.writeFileSync(path.join(folder, "journals", `${name}.tmp`), "text");
    fs.renameSync(path.join(folder, "journals", `${name}.tmp`), path.join(folder, "journals", name));
    fs.writeFileSync(path.join(folder, "journals", "notes.txt"), "not a journal file");

    let seen: unknown[] = [];
    await app.browser.waitUntil(async () => {
      seen = await app.browser.execute(() => (window as unknown as { seenChanges: unknown[] }).seenChanges);
      return seen.length > 0;
    });
    expect(seen[0]).toEqual({ root: folder, paths: [`journals/${name}`] });

    expect(await hostCall(app.browser, "watch_folder", { root: "" })).toEqual({ value: null });
  });
});
