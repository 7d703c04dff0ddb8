// One virtual display for every desktop test of the run.
import type { TestProject } from "vitest/node";
import { startXvfb } from "./xvfb";

export default async function setup(project: TestProject) {
  const display = await startXvfb();
  project.provide("display", display.name);
  return () => display.stop();
}

declare module "vitest" {
  export interface ProvidedContext {
    display: string;
  }
}
