// The folder mapping and the export reader on hostile input: file names and texts with lone
// surrogates, NUL characters, CR-only line ends, markup and prototype names. Nothing may throw,
// what is read keeps the journal's rules, and loading what a save would write changes nothing.
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import type { FileMap } from "../host/bridge/bridge";
import { isBlank, isValidDayKey, isValidSlug, type JournalState } from "../model/index";
import { buildExportDocument, parseExportDocument } from "./exportDocument";
import { SIDECAR_NAME, diffFiles, filesToState, parseSidecar, stateToFiles } from "./layout";

const PIECES = [
  "\u0000", "\ud800", "\udc00", "\r", "\r\n", "\n", "\n\n", " ", "\t", "\u3000", "\ufeff",
  "/idea a", "  cont", "/plan ", "# Tarnvale", "## Journal", "## Notebooks", "## Keywords", "### 2025-03-04", "### /idea", "- /idea",
  '<img src=x onerror="alert(1)">', "</textarea>", "{{7*7}}", "x", "é",
];
const text = fc.oneof(
  { weight: 4, arbitrary: fc.array(fc.constantFrom(...PIECES), { maxLength: 24 }).map((parts) => parts.join("")) },
  { weight: 1, arbitrary: fc.string({ unit: "binary", maxLength: 60 }) },
);

const STEMS = ["2025-03-04", "2024-02-29", "2024-02-30", "idea", "Idea", "con", "con_", "CON_", "idea_", "__proto__", "constructor", "a\u0000b", "\ud800", "", ".", "..", "x/y", "<b>"];
const path = fc.oneof(
  fc.tuple(fc.constantFrom("journals/", "notebooks/", "journals\\", "Journals/", "journals//", ""), fc.constantFrom(...STEMS), fc.constantFrom(".md", ".MD", ".md.tmp", "")).map(([dir, stem, ext]) => dir + stem + ext),
  fc.constantFrom(SIDECAR_NAME, "tarnvale.json.tmp", "__proto__", "toString"),
  fc.string({ unit: "binary", maxLength: 20 }),
);
const sidecar = fc.oneof(
  text,
  fc.record({ version: fc.constantFrom(2, "2", 1), keywords: fc.array(fc.oneof(text, fc.constantFrom("idea", "/Plan", "con")), { maxLength: 5 }), filed: fc.array(text, { maxLength: 4 }) }).map((v) => JSON.stringify(v)),
);
const fileMap: fc.Arbitrary<FileMap> = fc
  .tuple(fc.array(fc.tuple(path, text), { maxLength: 10 }), fc.option(sidecar))
  .map(([entries, side]) => {
    const files = Object.create(null) as FileMap;
    for (const [p, t] of entries) files[p] = t;
    if (side !== null) files[SIDECAR_NAME] = side;
    return files;
  });

function expectLoadable(state: JournalState) {
  for (const [day, dayText] of state.journals.entryList()) {
    expect(isValidDayKey(day)).toBe(true);
    expect(isBlank(dayText)).toBe(false);
    expect(dayText).not.toContain("\r");
  }
  for (const [slug, notebookText] of state.notebooks.entryList()) {
    expect(isValidSlug(slug) && slug === slug.toLowerCase()).toBe(true);
    expect(notebookText).not.toContain("\r");
  }
  for (const slug of state.keywords) expect(isValidSlug(slug)).toBe(true);
}

describe("loading a folder of hostile files", () => {
  it("keeps only valid days and notebooks with LF line ends, and loading what a save writes changes nothing", () => {
    fc.assert(
      fc.property(fileMap, (files) => {
        const loaded = filesToState(files);
        expect(["ok", "missing", "corrupt"]).toContain(loaded.sidecar);
        expectLoadable(loaded.state);
        const again = filesToState(stateToFiles(loaded.state));
        expect(again.sidecar).toBe("ok");
        expect(JSON.stringify(again.state)).toBe(JSON.stringify(loaded.state));
      }),
      { numRuns: 1000 },
    );
  });

  it("reads a sidecar as missing only when there is none, and never takes an invalid keyword from it", () => {
    fc.assert(
      fc.property(fc.option(sidecar), (side) => {
        const parsed = parseSidecar(side);
        expect(parsed.status === "missing").toBe(side === null);
        for (const slug of parsed.keywords) expect(isValidSlug(slug)).toBe(true);
        if (parsed.status !== "ok") expect([parsed.keywords, parsed.filed.keys()]).toEqual([[], []]);
      }),
      { numRuns: 500 },
    );
  });

  it("a save's writes and removals turn the previous folder into the next one", () => {
    fc.assert(
      fc.property(fileMap, fileMap, fc.boolean(), (a, b, alwaysSidecar) => {
        const prev = filesToState(a).state;
        const next = filesToState(b).state;
        const { writes, removes } = diffFiles(prev, next, { alwaysSidecar });
        const folder: FileMap = { ...stateToFiles(prev), ...writes };
        for (const p of removes) delete folder[p];
        expect(folder).toEqual(stateToFiles(next));
      }),
      { numRuns: 500 },
    );
  });
});

describe("importing a hostile export document", () => {
  const document = fc.oneof(
    text.map((t) => `# Tarnvale\n${t}`),
    fc.array(fc.oneof(text, fc.constantFrom("# Tarnvale", "## Journal", "### 2025-03-04", "## Notebooks", "### /idea", "## Keywords", "- /idea")), { maxLength: 14 }).map((lines) => lines.join("\n")),
    fc.array(fc.constantFrom("# Tarnvale", "## Journal", "### 2025-03-04", "/idea a", "  b", "x"), { maxLength: 10 }).map((lines) => lines.join("\r")),
  );

  it("never throws, keeps the journal's rules, and exporting what it read reads back the same", () => {
    fc.assert(
      fc.property(document, (doc) => {
        const state = parseExportDocument(doc);
        if (state === null) return;
        expectLoadable(state);
        for (const [, dayText] of state.journals.entryList()) expect(dayText.endsWith("\n")).toBe(true);
        const again = parseExportDocument(buildExportDocument(state));
        expect(again).not.toBeNull();
        expect(JSON.stringify(again)).toBe(JSON.stringify(state));
      }),
      { numRuns: 1500 },
    );
  });

  it("reads a document of one 200,000-character line and of 100,000 short lines", () => {
    const wide = parseExportDocument(`# Tarnvale\n## Journal\n### 2025-03-04\n${"<b>\u0000".repeat(50_000)}`);
    expect(wide?.journals.get("2025-03-04")).toHaveLength(200_001);
    const tall = parseExportDocument(`# Tarnvale\r## Journal\r### 2025-03-04\r${"/idea x\r".repeat(100_000)}`);
    expect(tall?.journals.get("2025-03-04")?.split("\n")).toHaveLength(100_001);
  });
});
