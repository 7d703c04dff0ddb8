// The real app as assistive technology finds it: on the desktop's accessibility bus (started for
// this test), the window, the page's landmarks, the editor and the controls, with their roles and
// names, also after the keyboard has opened a notebook.
import { afterEach, expect, it } from "vitest";
import { only, subtree, treeWhen, type AxNode } from "../support/atspi";
import { launchDesktop, type DesktopApp } from "../support/desktop";
import { quitApp, sandboxWithJournal, sidecarText, untilFrame } from "../support/journalFolder";

let app: DesktopApp | undefined;
afterEach(async () => {
  if (app) await quitApp(app);
  app = undefined;
});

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
