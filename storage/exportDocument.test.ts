import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { emptyJournalState, fileAllDays, isBlank, makeFiledKey } from "../model/index";
import { journal } from "../testing/journal";
import { buildExportDocument, exportFileName, parseExportDocument, withFinalNewline } from "./exportDocument";


const sample = journal(
  [
    ["2025-03-01", "/plan x\n"],
    ["2025-03-04", "Morning.\n/idea foo\n\nmore"],
  ],
  ["idea", "plan"],
  [
    ["plan", ""],
    ["idea", "2025-03-04 — foo\n\n"],
  ],
);

const sampleLines = [
  "# Tarnvale", "",
  "## Keywords", "", "- /idea", "- /plan", "",
  "## Notebooks", "",
  "### /idea", "", "2025-03-04 — foo", "", "", "",
  "### /plan", "", "", "",
  "## Journal", "",
  "### 2025-03-04", "", "Morning.", "/idea foo", "", "more", "",
  "### 2025-03-01", "", "/plan x", "",
];

describe("buildExportDocument", () => {
  it("writes the empty journal as a title and a note", () => {
    expect(buildExportDocument(emptyJournalState())).toBe("# Tarnvale\n\nNothing written yet.\n");
  });

  it("writes keywords in list order, notebooks by slug, days newest first, texts unchanged", () => {
    expect(buildExportDocument(sample)).toBe(`${sampleLines.join("\n")}\n`);
  });

  it("writes every day key, valid or not", () => {
    expect(buildExportDocument(journal([["notes", "x"], ["2025-03-04", "y"]]))).toBe("# Tarnvale\n\n## Journal\n\n### notes\n\nx\n\n### 2025-03-04\n\ny\n");
  });

  it("names the file by the UTC date", () => {
    expect(exportFileName(new Date("2025-03-04T23:30:00-05:00"))).toBe("tarnvale-2025-03-05.md");
  });
});

describe("parseExportDocument", () => {
  it("reads the sample back, adds a final line break to days and rebuilds the filed records", () => {
    const state = parseExportDocument(buildExportDocument(sample));
    expect(state?.keywords).toEqual(["idea", "plan"]);
    expect(state?.notebooks.get("idea")).toBe("2025-03-04 — foo\n\n");
    expect(state?.notebooks.get("plan")).toBe("");
    expect(state?.journals.entryList()).toEqual([
      ["2025-03-04", "Morning.\n/idea foo\n\nmore\n"],
      ["2025-03-01", "/plan x\n"],
    ]);
    expect(state?.filed.keys()).toEqual([makeFiledKey("2025-03-04", "idea", "foo"), makeFiledKey("2025-03-01", "plan", "x")]);
  });

  it.each([
    ["hello", false],
    ["#Tarnvale", false],
    ["## Tarnvale", false],
    ["# Tarnvale notes", false],
    ["\uFEFFnotes first\r\n#\u3000Tarnvale  \r\n", true],
    ["x\r# Tarnvale\t", true],
  ])("recognises %j as an export: %s", (text, recognised) => {
    expect(parseExportDocument(text) !== null).toBe(recognised);
  });

  it("lets sections only advance and ignores the title line inside a day", () => {
    const state = parseExportDocument(
      "# Tarnvale\n\n## Journal\n\n### 2025-03-04\n\nline\n## Keywords\n## Journal\n# Tarnvale\n### 2025-03-03\nother\n### /idea\nz\n",
    );
    expect(state?.journals.entryList()).toEqual([
      ["2025-03-04", "line\n## Keywords\n## Journal\n"],
      ["2025-03-03", "other\n### /idea\nz\n"],
    ]);
    expect(state?.keywords).toEqual([]);
    expect(state?.notebooks.size).toBe(0);
  });

  it("takes only well-formed, valid and new keyword lines", () => {
    const state = parseExportDocument("# Tarnvale\n## Keywords\n- /Idea\n-  plan  \n* x\n- two words\n- /9x\n- idea\n-x\n### /ignored\n");
    expect(state?.keywords).toEqual(["idea", "plan"]);
  });

  it("reads notebook sections: invalid names dropped, later sections replace, other headings are text", () => {
    const state = parseExportDocument(
      [
        "# Tarnvale", "## Notebooks",
        "### /not valid", "dropped",
        "### /idea", "first",
        "### /Idea", "", "second", "### bad", "## Keywords", "#### 2025-03-04", "",
        "### /empty", "", "", "",
        "## Journal", "### 2025-02-30", "x", "### 2025-03-04", "", "  ", "",
      ].join("\n"),
    );
    expect(state?.notebooks.entryList()).toEqual([
      ["idea", "second\n### bad\n## Keywords\n#### 2025-03-04\n"],
      ["empty", ""],
    ]);
    expect(state?.journals.size).toBe(0);
  });

  it("keeps an earlier day when a later section of it is blank, and lets a later one replace it otherwise", () => {
    const doc = "# Tarnvale\n## Journal\n### 2025-03-04\nfirst\n### 2025-03-05\nb\n### 2025-03-04\n \n";
    expect(parseExportDocument(doc)?.journals.entryList()).toEqual([
      ["2025-03-04", "first\n"],
      ["2025-03-05", "b\n"],
    ]);
    expect(parseExportDocument(`${doc}### 2025-03-04\nlast`)?.journals.get("2025-03-04")).toBe("last\n");
  });
});

describe("export then import", () => {
  // Lines the reader takes as structure, their escaped forms, and lines that only look like them.
  const structural = ["# Tarnvale", "#  Tarnvale ", "## Journal", "## Keywords", "## Notebooks", "### 2025-01-02", "### /idea", "### /etc/hosts", "## Tarnvale", "### Journal"];
  const escaped = structural.flatMap((l) => [`\\${l}`, `\\\\${l}`]);
  const lookalikes = ["### 2025-02-30", "#### x", "### bad", "##Journal", " # Tarnvale", "\\### x", "# Title", "#### /idea"];

  it.each([...structural, ...escaped, ...lookalikes])("a day and a notebook holding %j read back as written", (line) => {
    const text = `before\n${line}\nafter\n`;
    const original = journal([["2024-12-24", text], ["2025-01-02", "First day back.\n"]], ["idea"], [["idea", text], ["plan", "x\n"]]);
    const document = buildExportDocument(original);
    const imported = parseExportDocument(document);
    expect(imported?.journals.get("2024-12-24")).toBe(text);
    expect(imported?.journals.get("2025-01-02")).toBe("First day back.\n");
    expect(Object.fromEntries(imported?.notebooks ?? [])).toEqual({ idea: text, plan: "x\n" });
    expect(imported?.keywords).toEqual(["idea"]);
    // Only what the reader would misread gets one more backslash: a lookalike is written as it stands.
    expect(document.includes(`\n\\${line}\n`)).toBe(!lookalikes.includes(line));
  });

  it("files a clip still open at the end of a day into the document, and the import files it once with its entry", () => {
    const original = journal([["2025-03-04", "Morning.\n/books Dune"]], ["books"], []);
    const document = buildExportDocument(original);
    expect(original.notebooks.get("books")).toBeUndefined();
    const imported = parseExportDocument(document);
    expect(imported?.journals.get("2025-03-04")).toBe("Morning.\n/books Dune\n");
    expect(imported?.notebooks.get("books")).toBe("2025-03-04 — Dune\n\n");
    expect(imported?.filed.keys()).toEqual([makeFiledKey("2025-03-04", "books", "Dune")]);
  });

  const line = fc.oneof(
    fc.constantFrom("", " ", "\t", "/idea foo", "/plan", "  continued", "#### 2025-03-04", "### bad", "# Title", "- /idea", "\u3000", "—"),
    fc.constantFrom(...structural, ...escaped, ...lookalikes),
    fc.string({ unit: fc.constantFrom("a", "b", " ", "/", "-", "#", "\\", "é", "\u2028") }),
  );
  // CR characters are left out: the reader turns them into line breaks.
  const text = fc.array(line, { maxLength: 6 }).map((lines) => lines.join("\n"));
  const day = fc
    .date({ min: new Date("2000-01-01T00:00:00Z"), max: new Date("2030-12-31T00:00:00Z"), noInvalidDate: true })
    .map((d) => d.toISOString().slice(0, 10));
  const slug = fc.stringMatching(/^[a-z][a-z0-9]{0,6}(-[a-z0-9]{1,3})?$/);
  const state = fc
    .record({
      days: fc.array(fc.tuple(day, text), { maxLength: 6 }),
      keywords: fc.uniqueArray(fc.oneof(slug, fc.constantFrom("idea", "plan")), { maxLength: 4 }),
      notebooks: fc.array(fc.tuple(slug, text), { maxLength: 4 }),
    })
    .map(({ days, keywords, notebooks }) => journal(days, keywords, notebooks));

  it("keeps keywords, notebooks and every non-blank day of the journal as leaving every day leaves it, a final line break added", () => {
    fc.assert(
      fc.property(state, (original) => {
        const left = fileAllDays(original).state;
        const imported = parseExportDocument(buildExportDocument(original));
        expect(imported).not.toBeNull();
        expect(imported?.keywords).toEqual(left.keywords);
        const withBreak = (entries: Array<readonly [string, string]>) =>
          Object.fromEntries(entries.map(([key, value]) => [key, withFinalNewline(value)]));
        expect(Object.fromEntries(imported?.notebooks ?? [])).toEqual(withBreak(left.notebooks.entryList()));
        const written = left.journals.entryList().filter(([, value]) => !isBlank(value));
        expect(Object.fromEntries(imported?.journals ?? [])).toEqual(withBreak(written));
      }),
      { numRuns: 500 },
    );
  });
});
