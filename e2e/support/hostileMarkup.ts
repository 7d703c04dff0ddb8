// Journal text that would run script or build elements if any view interpreted it as markup,
// and an in-page probe of what the views actually hold. Shared by the Chromium and desktop tests.
import { makeFiledKey } from "../../model/index";

export const HOSTILE = [
  "<img src=x onerror=window.__pwned=1>",
  "</textarea><b>bold</b>",
  "{{constructor.constructor('window.__pwned=2')()}}",
  "<script>window.__pwned=3</script>",
] as const;

const CLIP_TEXT = `${HOSTILE[2]} ${HOSTILE[3]}`;

export function hostileJournal(today: string) {
  const day = `${HOSTILE[0]}\n${HOSTILE[1]}\n/idea ${CLIP_TEXT}\n\nafter ${HOSTILE[0]}\n`;
  const notebook = `2025-03-04 — ${HOSTILE[0]}\n\t${HOSTILE[1]}\n\n${today} — ${CLIP_TEXT}\n\n`;
  // The clip counts as filed already, so opening the notebook files nothing more into it.
  const filed = [makeFiledKey(today, "idea", CLIP_TEXT)];
  return { day, notebook, keywords: ["idea", HOSTILE[0]], filed };
}

export interface Probe {
  pwned: string;
  /** tag names of img, b, script, iframe, svg, object or embed elements inside the app's frame */
  injected: string[];
  editorValue: string | null;
  layerText: string | null;
  notebookValue: string | null;
  hitsText: string | null;
  hitTags: string[];
  railText: string;
  keywordSlugs: string[];
}

/** Runs in the page; self-contained, since both drivers send it as source. */
export function probe(): Probe {
  const app = document.querySelector(".app") ?? document.body;
  const text = (sel: string) => document.querySelector(sel)?.textContent ?? null;
  const value = (sel: string) => (document.querySelector(sel) as HTMLTextAreaElement | null)?.value ?? null;
  return {
    // typeof, since WebDriver carries undefined back as null
    pwned: typeof (window as unknown as { __pwned?: unknown }).__pwned,
    injected: [...app.querySelectorAll("img, b, script, iframe, svg, object, embed")].map((el) => el.tagName.toLowerCase()),
    editorValue: value("textarea.editor-face"),
    layerText: text(".editor pre.highlight"),
    notebookValue: value("textarea.notebook-face"),
    hitsText: text(".notebook-hits"),
    hitTags: [...(document.querySelector(".notebook-hits")?.querySelectorAll("*") ?? [])].map((el) => el.tagName.toLowerCase()),
    railText: document.querySelector("aside.rail")?.textContent ?? "",
    keywordSlugs: [...document.querySelectorAll(".keyword-slug")].map((el) => el.textContent ?? ""),
  };
}
