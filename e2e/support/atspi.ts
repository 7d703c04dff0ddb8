// The app as assistive technology finds it on the desktop's accessibility bus: its tree read
// through AT-SPI (atspiTree.py), and helpers to pick nodes out of it.
import { execFileSync } from "node:child_process";
import path from "node:path";
import { expect } from "vitest";
import type { DesktopApp } from "./desktop";

const TREE_SCRIPT = path.resolve("e2e/support/atspiTree.py");

export interface AxNode {
  role: string;
  name: string;
  depth: number;
  states: string[];
  xmlRoles: string;
}

/** The app's tree on the bus, or null while the app is not (yet) there. */
function readTree(running: DesktopApp): AxNode[] | null {
  try {
    return JSON.parse(execFileSync("/usr/bin/python3", [TREE_SCRIPT, String(running.pid())], { env: running.sandbox.env, encoding: "utf8", timeout: 30_000 })) as AxNode[];
  } catch (e) {
    if ((e as { status?: number }).status === 2) return null;
    throw e;
  }
}

/** Reads the tree until it holds a node that passes `ready`; the last tree read otherwise. */
export async function treeWhen(running: DesktopApp, ready: (node: AxNode) => boolean): Promise<AxNode[]> {
  let nodes: AxNode[] = [];
  for (let i = 0; i < 40; i++) {
    nodes = readTree(running) ?? [];
    if (nodes.some(ready)) return nodes;
    await new Promise((r) => setTimeout(r, 500));
  }
  return nodes;
}

/** The node and everything under it. */
export function subtree(nodes: readonly AxNode[], node: AxNode): AxNode[] {
  const at = nodes.indexOf(node);
  const end = nodes.findIndex((n, i) => i > at && n.depth <= node.depth);
  return nodes.slice(at, end === -1 ? nodes.length : end);
}

export function only(nodes: readonly AxNode[], match: Partial<AxNode>): AxNode {
  const found = nodes.filter((n) => Object.entries(match).every(([k, v]) => n[k as keyof AxNode] === v));
  expect(found.map((n) => `${n.role} "${n.name}"`), JSON.stringify(match)).toHaveLength(1);
  return found[0] as AxNode;
}
