// The benchmark journal generator, run as the benchmarks run it, and its folder read by the app's
// own mapping: the folder must be one the app would have written itself, with every clip filed.
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { afterAll, describe, expect, it } from "vitest";
import { completeClips, dayEntries, fileAllDays, formatLogEntry, makeFiledKey, notebookEntries } from "../model/index";
import { filesToState, stateToFiles } from "../storage/layout";

const SCRIPT = fileURLToPath(new URL("./make-journal.mjs", import.meta.url));
const temp = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-make-journal-"));
afterAll(() => fs.rmSync(temp, { recursive: true, force: true }));

let runs = 0;

/** Runs the generator into a new folder; its summary line and every file it wrote. */
function generate(...args: string[]): { summary: Record<string, string>; files: Record<string, string> } {
  const out = path.join(temp, `run-${++runs}`);
  const line = execFileSync(process.execPath, [SCRIPT, "--out", out, ...args], { encoding: "utf8" }).trim();
  const summary = Object.fromEntries(line.split(" ").map((field) => field.split("=", 2) as [string, string]));
  const files: Record<string, string> = {};
  for (const entry of fs.readdirSync(out, { recursive: true, withFileTypes: true })) {
    if (entry.isFile()) files[path.relative(out, path.join(entry.parentPath, entry.name))] = fs.readFileSync(path.join(entry.parentPath, entry.name), "utf8");
  }
  return { summary, files };
}

describe("make-journal", () => {
  const year = generate("--years", "1", "--seed", "7");

  it("writes a folder the app maps back to exactly the same files", () => {
    const { sidecar, state } = filesToState(year.files);
    expect(sidecar).toBe("ok");
    expect(stateToFiles(state)).toEqual(year.files);
    const bytes = Object.values(year.files).reduce((sum, text) => sum + Buffer.byteLength(text), 0);
    expect(year.summary).toMatchObject({
      days: String(dayEntries(state).length),
      notebooks: String(notebookEntries(state).length),
      clips: String(state.filed.length),
      keywords: "24",
      bytes: String(bytes),
    });
    // About a year of days, most of them written.
    expect(dayEntries(state).length).toBeGreaterThan(250);
    expect(dayEntries(state).length).toBeLessThan(366);
  });

  it("has every clip filed: one record and one log entry each, in filing order", () => {
    const { state } = filesToState(year.files);
    const records: string[] = [];
    const entries = new Map<string, string>();
    let multiLine = 0;
    let withoutClips = 0;
    for (const [day, text] of [...dayEntries(state)].sort(([a], [b]) => (a < b ? -1 : 1))) {
      const clips = completeClips(text, state.keywords);
      if (clips.length === 0) withoutClips++;
      for (const clip of clips) {
        if (clip.text.includes("\n")) multiLine++;
        records.push(makeFiledKey(day, clip.slug, clip.text));
        entries.set(clip.slug, (entries.get(clip.slug) ?? "") + formatLogEntry(day, clip.text));
      }
    }
    expect(state.filed.keys()).toEqual(records);
    expect(new Map(notebookEntries(state))).toEqual(entries);
    expect(multiLine).toBeGreaterThan(0);
    expect(withoutClips).toBeGreaterThan(0);

    const refiled = fileAllDays(state);
    expect(refiled.filedNew).toBe(false);
    expect(refiled.state.filed.keys()).toEqual(state.filed.keys());
    expect(notebookEntries(refiled.state)).toEqual(notebookEntries(state));
  });

  it("is deterministic for a seed and differs between seeds", () => {
    expect(generate("--years", "1", "--seed", "7").files).toEqual(year.files);
    expect(generate("--years", "1", "--seed", "8").files["tarnvale.json"]).not.toBe(year.files["tarnvale.json"]);
  });

  it("ends the range on --end and spans --years", () => {
    const days = Object.keys(generate("--years", "2", "--end", "2024-03-01", "--keywords", "3").files)
      .filter((p) => p.startsWith("journals/"))
      .sort();
    expect(days.at(-1)! <= "journals/2024-03-01.md").toBe(true);
    expect(days[0]! >= "journals/2022-03-02.md").toBe(true);
    expect(days.length).toBeGreaterThan(2 * 250);
  });

  it.each([
    { args: ["--years", "ten"], error: "--years must be a whole number" },
    { args: ["--end", "2026-02-30"], error: "--end must be a date" },
    { args: ["--keywords", "0"], error: "--keywords must be a whole number" },
    { args: ["--colour", "red"], error: "Unknown option '--colour'" },
  ])("refuses $args with a clear message and writes nothing", ({ args, error }) => {
    const out = path.join(temp, `bad-${++runs}`);
    const run = spawnSync(process.execPath, [SCRIPT, "--out", out, ...args], { encoding: "utf8" });
    expect(run.status).toBe(2);
    expect(run.stderr).toContain(error);
    expect(fs.existsSync(out)).toBe(false);
  });

  it("refuses a folder that already holds files and leaves them as they were", () => {
    const out = path.join(temp, "taken");
    fs.mkdirSync(out);
    fs.writeFileSync(path.join(out, "tarnvale.json"), "mine");
    const run = spawnSync(process.execPath, [SCRIPT, "--out", out], { encoding: "utf8" });
    expect(run.status).toBe(2);
    expect(run.stderr).toContain("is not empty");
    expect(fs.readdirSync(out)).toEqual(["tarnvale.json"]);
    expect(fs.readFileSync(path.join(out, "tarnvale.json"), "utf8")).toBe("mine");
  });
});
