// axe-core, the accessibility rule suite, run on the page as it stands.
import axe from "axe-core";
import type { Page } from "playwright-core";

export interface Violation {
  id: string;
  impact: string | null;
  /** the elements at fault, as selectors, with what is wrong */
  nodes: string[];
}

/** Rules whose every violation counts, whatever axe rates its impact. */
const ALWAYS = new Set(["color-contrast", "landmark-one-main", "region"]);

/** The violations that matter here: serious and critical ones, and any of the rules above. */
export async function axeViolations(page: Page): Promise<Violation[]> {
  if (!(await page.evaluate(() => "axe" in window))) await page.addScriptTag({ content: axe.source });
  const results = await page.evaluate(() => (window as unknown as { axe: typeof axe }).axe.run(document));
  return results.violations
    .filter((v) => v.impact === "serious" || v.impact === "critical" || ALWAYS.has(v.id))
    .map((v) => ({ id: v.id, impact: v.impact ?? null, nodes: v.nodes.map((n) => `${n.target.join(" ")}: ${n.failureSummary ?? ""}`) }));
}
