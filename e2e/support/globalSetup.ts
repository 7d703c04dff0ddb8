// One virtual display for every desktop test of the run.
import { spawn, type ChildProcess } from "node:child_process";
import fs from "node:fs";
import type { TestProject } from "vitest/node";

let xvfb: ChildProcess | undefined;

function freeDisplay(): number {
  for (let n = 90; n < 200; n++) {
    if (!fs.existsSync(`/tmp/.X11-unix/X${n}`) && !fs.existsSync(`/tmp/.X${n}-lock`)) return n;
  }
  throw new Error("no free X display number");
}

export default async function setup(project: TestProject) {
  const n = freeDisplay();
  xvfb = spawn("Xvfb", [`:${n}`, "-screen", "0", "1600x1200x24", "-nolisten", "tcp"], { stdio: "ignore" });
  const socket = `/tmp/.X11-unix/X${n}`;
  const deadline = Date.now() + 15_000;
  while (!fs.existsSync(socket)) {
    if (Date.now() > deadline || xvfb.exitCode !== null) throw new Error("Xvfb did not start");
    await new Promise((r) => setTimeout(r, 50));
  }
  project.provide("display", `:${n}`);
  return () => {
    xvfb?.kill("SIGTERM");
  };
}

declare module "vitest" {
  export interface ProvidedContext {
    display: string;
  }
}
