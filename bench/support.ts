// Small helpers shared by the benchmarks: statistics, the ten-year journal, memory readings.
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";

export function median(xs: number[]): number {
  const s = [...xs].sort((a, b) => a - b);
  const mid = s.length >> 1;
  return s.length % 2 ? s[mid]! : (s[mid - 1]! + s[mid]!) / 2;
}

export function percentile(xs: number[], p: number): number {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor((p / 100) * s.length))]!;
}

export function timeMs(fn: () => void): number {
  const t = process.hrtime.bigint();
  fn();
  return Number(process.hrtime.bigint() - t) / 1e6;
}

/** Writes the ten-year journal with the shared generator and returns its folder. */
export function makeTenYearJournal(): string {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tarnvale-bench-journal-"));
  const tool = path.resolve("../shared/tools/make-journal.mjs");
  const summary = execFileSync("node", [tool, "--out", dir], { encoding: "utf8" }).trim();
  console.log(`journal: ${summary}`);
  return dir;
}

/** Total proportional memory (PSS, kB) of a process and all its descendants. */
export function pssTreeKb(pid: number): number {
  const children = (p: number): number[] => {
    try {
      return fs
        .readFileSync(`/proc/${p}/task/${p}/children`, "utf8")
        .trim()
        .split(/\s+/)
        .filter(Boolean)
        .map(Number);
    } catch {
      return [];
    }
  };
  let total = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop()!;
    try {
      const m = /^Pss:\s+(\d+) kB/m.exec(fs.readFileSync(`/proc/${p}/smaps_rollup`, "utf8"));
      total += Number(m?.[1] ?? 0);
    } catch {
      // the process ended meanwhile
    }
    stack.push(...children(p));
  }
  return total;
}

export const fmt = (n: number, digits = 1) => n.toFixed(digits);

export interface Measure {
  name: string;
  value: number;
  unit: string;
}

/**
 * Prints one figure in the line form scripts/bench-report.mjs collects into docs/PERFORMANCE.md:
 *   FIGURE <name> | <value> <unit> | baseline <name> <value> <unit> | ratio <x>
 * The baseline is measured in the same run; the ratio is value / baseline.
 */
export function figure(name: string, value: number, unit: string, baseline?: Measure): void {
  const shown = (n: number) => (Math.abs(n) >= 100 ? n.toFixed(0) : Math.abs(n) >= 1 || n === 0 ? n.toFixed(2) : n.toPrecision(3));
  let line = `FIGURE ${name} | ${shown(value)} ${unit}`;
  if (baseline !== undefined) {
    const ratio = baseline.value === 0 ? "n/a" : shown(value / baseline.value);
    line += ` | baseline ${baseline.name} ${shown(baseline.value)} ${baseline.unit} | ratio ${ratio}`;
  }
  console.log(line);
}
