// The real app as assistive technology finds it: on the desktop's accessibility bus (started for
// this test), the window, the page's landmarks, the editor and the controls, with their roles and
// names, also after the keyboard has opened a notebook.
import { execFileSync } from "node:child_process";
import path from "node:path";
import { afterEach, expect, it } from "vitest";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, sandboxWithJournal, sidecarText, untilFrame } from "../support/journalFolder";

const TREE_SCRIPT = path.resolve("e2e/support/atspiTree.py");

interface AxNode {
  role: string;
  name: string;
  depth: number;
  states: string[];
  xmlRoles: string;
}

let app: DesktopApp | undefined;
afterEach(async () => {
  if (app) await quitApp(app);
  app = undefined;
});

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
async function treeWhen(running: DesktopApp, ready: (node: AxNode) => boolean): Promise<AxNode[]> {
  let nodes: AxNode[] = [];
  for (let i = 0; i < 40; i++) {
    nodes = readTree(running) ?? [];
    if (nodes.some(ready)) return nodes;
    await new Promise((r) => setTimeout(r, 500));
  }
  return nodes;
}

/** The node and everything under it. */
function subtree(nodes: readonly AxNode[], node: AxNode): AxNode[] {
  const at = nodes.indexOf(node);
  const end = nodes.findIndex((n, i) => i > at && n.depth <= node.depth);
  return nodes.slice(at, end === -1 ? nodes.length : end);
}

function only(nodes: readonly AxNode[], match: Partial<AxNode>): AxNode {
  const found = nodes.filter((n) => Object.entries(match).every(([k, v]) => n[k as keyof AxNode] === v));
  expect(found.map((n) => `${n.role} "${n.name}"`), JSON.stringify(match)).toHaveLength(1);
  return found[0] as AxNode;
}

const named = (nodes: readonly AxNode[], role: string) => nodes.filter((n) => n.role === role).map((n) => n.name);

it("shows the window, the rail's landmarks, the editor and the buttons with their names and roles", async () => {
  const { sandbox } = sandboxWithJournal(
    {
      "journals/2025-03-04.md": "Morning.\n/idea foo\n\nmore\n",
      "notebooks/idea.md": "2025-03-04 — foo\n\n",
      "tarnvale.json": sidecarText(["idea"], ["2025-03-04\nidea\nfoo"]),
    },
    undefined,
    { accessibilityBus: true },
  );
  app = await launchDesktop(sandbox);
  await untilFrame(app);

  const nodes = await treeWhen(app, (n) => n.role === "landmark" && n.name === "Sidebar");
  expect(nodes[0]).toMatchObject({ role: "application", depth: 0 });
  const window = only(nodes, { role: "frame", name: "Tarnvale" });
  const page = subtree(nodes, window);
  const documentWeb = only(page, { role: "document web", name: "Tarnvale" });
  const inPage = subtree(nodes, documentWeb);

  const rail = subtree(nodes, only(inPage, { role: "landmark", xmlRoles: "navigation", name: "Sidebar" }));
  const desk = subtree(nodes, only(inPage, { role: "landmark", xmlRoles: "main" }));
  // The rail and the desk hold the page between them.
  expect(only(rail, { role: "landmark", xmlRoles: "search" })).toBeDefined();
  expect(named(rail, "combo box")).toEqual(["Search the journal"]);
  expect(named(rail, "push button")).toEqual(
    expect.arrayContaining(["Rename /idea", "idea", "Open folder", "Change folder", "Export markdown", "Import markdown"]),
  );
  expect(named(rail, "entry")).toContain("New keyword");
  const tree = subtree(nodes, only(rail, { role: "tree", name: "All days by year and month" }));
  expect(named(tree, "tree item")).toContain(new Date().getFullYear().toString());

  expect(named(desk, "push button")).toEqual(["Hide sidebar", "Previous day", "Next day"]);
  const editor = only(desk, { role: "entry", name: "Journal" });
  expect(editor.states).toEqual(expect.arrayContaining(["editable", "focused"]));

  // From the editor to the rail's notebook by keys alone; the notebook's controls then show.
  const focused = () => app!.browser.execute(() => document.activeElement?.textContent ?? "");
  for (let i = 0; i < 12 && (await focused()) !== "idea"; i++) {
    await app.browser.action("key").down("\uE008").down("\uE004").up("\uE004").up("\uE008").perform();
  }
  expect(await focused()).toBe("idea");
  await app.browser.keys("Enter");
  const notebook = await treeWhen(app, (n) => n.role === "entry" && n.name === "Notebook idea (read only)");
  const notebookDesk = subtree(notebook, only(notebook, { role: "landmark", xmlRoles: "main" }));
  expect(named(notebookDesk, "push button")).toEqual(["Hide sidebar", "Hide log dates", "Activate editing"]);
  expect(named(notebookDesk, "entry")).toEqual(["Search this notebook", "Notebook idea (read only)"]);
});
