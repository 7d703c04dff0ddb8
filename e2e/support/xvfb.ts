// A virtual X display of our own, for the real app in tests and benchmarks.
import { spawn } from "node:child_process";
import fs from "node:fs";

export interface Display {
  name: string;
  stop(): void;
}

function freeDisplayNumber(): number {
  for (let n = 90; n < 200; n++) {
    if (!fs.existsSync(`/tmp/.X11-unix/X${n}`) && !fs.existsSync(`/tmp/.X${n}-lock`)) return n;
  }
  throw new Error("no free X display number");
}

export async function startXvfb(): Promise<Display> {
  const n = freeDisplayNumber();
  const xvfb = spawn("Xvfb", [`:${n}`, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"], { stdio: "ignore" });
  const socket = `/tmp/.X11-unix/X${n}`;
  const deadline = Date.now() + 15_000;
  while (!fs.existsSync(socket)) {
    if (Date.now() > deadline || xvfb.exitCode !== null) throw new Error("Xvfb did not start");
    await new Promise((r) => setTimeout(r, 50));
  }
  return { name: `:${n}`, stop: () => void xvfb.kill("SIGTERM") };
}
