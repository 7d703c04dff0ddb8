// The one-document markdown form of the journal: its writer and its forgiving reader. Pure.
import {
  compareStrings,
  completeClips,
  FiledList,
  dayEntries,
  fileAllDays,
  isBlank,
  isValidDayKey,
  isValidSlug,
  isWhiteSpaceCode,
  makeJournalState,
  normalizeJournalState,
  normalizeSlug,
  notebookEntries,
  trim,
  type FiledRecord,
  type JournalState,
} from "../model/index";

const TITLE = "Tarnvale";

/**
 * Each section is a heading, an empty line, its lines and an empty line; joined by line breaks.
 * The journal is written as if every day had been left, so a clip still open at the end of a day
 * is in the document as filed, its notebook entry included; the journal itself is not changed.
 * A text's lines that the reader would take for the document's own structure get one more
 * leading backslash, which the reader takes off again.
 */
export function buildExportDocument(journal: JournalState): string {
  const state = fileAllDays(journal).state;
  const parts: string[] = [`# ${TITLE}`, ""];
  if (state.keywords.length > 0) {
    parts.push("## Keywords", "", ...state.keywords.map((slug) => `- /${slug}`), "");
  }
  const notebooks = notebookEntries(state).sort(([a], [b]) => compareStrings(a, b));
  if (notebooks.length > 0) {
    parts.push("## Notebooks", "");
    for (const [slug, text] of notebooks) parts.push(`### /${slug}`, "", escapeText(text), "");
  }
  const days = dayEntries(state).sort(([a], [b]) => compareStrings(b, a));
  if (days.length > 0) {
    parts.push("## Journal", "");
    for (const [day, text] of days) parts.push(`### ${day}`, "", escapeText(text), "");
  }
  if (parts.length === 2) parts.push("Nothing written yet.", "");
  // The last part is always an empty line, so the document ends with a line break.
  return parts.join("\n");
}

/** Named by today's date in UTC. */
export function exportFileName(now: Date = new Date()): string {
  return `tarnvale-${now.toISOString().slice(0, 10)}.md`;
}

export function withFinalNewline(text: string): string {
  return text === "" || text.endsWith("\n") ? text : `${text}\n`;
}

/** Drops one empty line at each end, at most. */
export function trimBlankEdgeLines(lines: readonly string[]): string {
  let start = 0;
  let end = lines.length;
  if (end > 0 && lines[0] === "") start = 1;
  if (end > start && lines[end - 1] === "") end -= 1;
  return lines.slice(start, end).join("\n");
}

interface Heading {
  level: number;
  title: string;
}

/** One to three "#" and white space; four or more is text. */
function headingOf(line: string): Heading | undefined {
  let level = 0;
  while (level < line.length && line.charCodeAt(level) === 0x23) level++;
  if (level < 1 || level > 3 || level >= line.length || !isWhiteSpaceCode(line.charCodeAt(level))) return undefined;
  return { level, title: trim(line.slice(level)) };
}

const SECTION_TITLES: ReadonlySet<string> = new Set([TITLE, "Keywords", "Notebooks", "Journal"]);

/**
 * Whether a line, with its leading backslashes set aside, is a heading the reader could take for
 * structure: level 1 to 3, titled like a section, a day or a notebook.
 */
function isStructural(line: string): boolean {
  let escapes = 0;
  while (line.charCodeAt(escapes) === 0x5c) escapes++;
  const heading = headingOf(escapes === 0 ? line : line.slice(escapes));
  return heading !== undefined && (SECTION_TITLES.has(heading.title) || isValidDayKey(heading.title) || heading.title.startsWith("/"));
}

function escapeText(text: string): string {
  if (!text.includes("#")) return text;
  return text
    .split("\n")
    .map((line) => (isStructural(line) ? `\\${line}` : line))
    .join("\n");
}

function unescapeLine(line: string): string {
  return line.charCodeAt(0) === 0x5c && isStructural(line) ? line.slice(1) : line;
}

function isTitleLine(line: string): boolean {
  const heading = headingOf(line);
  return heading !== undefined && heading.level === 1 && heading.title === TITLE;
}

/** "- /name" with optional white space around; the name as written, or undefined. */
function keywordLineName(line: string): string | undefined {
  let i = 0;
  while (i < line.length && isWhiteSpaceCode(line.charCodeAt(i))) i++;
  if (line[i] !== "-") return undefined;
  const afterDash = ++i;
  while (i < line.length && isWhiteSpaceCode(line.charCodeAt(i))) i++;
  if (i === afterDash) return undefined;
  if (line[i] === "/") i++;
  const nameStart = i;
  if (!/[A-Za-z]/.test(line[i] ?? "")) return undefined;
  while (i < line.length && /[A-Za-z0-9-]/.test(line[i] as string)) i++;
  const name = line.slice(nameStart, i);
  while (i < line.length && isWhiteSpaceCode(line.charCodeAt(i))) i++;
  return i === line.length ? name : undefined;
}

type Section = "none" | "keywords" | "notebooks" | "journal";

/** The journal in an export document (also one edited by hand), or null when the text is not one. */
export function parseExportDocument(input: string): JournalState | null {
  let text = input.replaceAll("\r\n", "\n").replaceAll("\r", "\n");
  if (text.startsWith("\uFEFF")) text = text.slice(1);
  const lines = text.split("\n");
  if (!lines.some(isTitleLine)) return null;

  let section = "none" as Section;
  let notebook = null as string | null;
  let day = null as string | null;
  let collected: string[] = [];
  const keywords: string[] = [];
  const notebooks = new Map<string, string>();
  const days = new Map<string, string>();

  const flush = () => {
    const body = trimBlankEdgeLines(collected);
    if (notebook !== null) notebooks.set(notebook, withFinalNewline(body));
    if (day !== null && !isBlank(body)) days.set(day, withFinalNewline(body));
    notebook = null;
    day = null;
    collected = [];
  };

  for (const line of lines) {
    const heading = headingOf(line);
    if (heading !== undefined) {
      const { level, title } = heading;
      if (level === 1 && title === TITLE) continue;
      if (level === 2) {
        const next: Section | undefined =
          title === "Keywords" && section === "none"
            ? "keywords"
            : title === "Notebooks" && (section === "none" || section === "keywords")
              ? "notebooks"
              : title === "Journal" && section !== "journal"
                ? "journal"
                : undefined;
        if (next !== undefined) {
          flush();
          section = next;
          continue;
        }
      }
      if (level === 3 && section === "notebooks" && title.startsWith("/")) {
        flush();
        const slug = normalizeSlug(title.slice(1));
        notebook = isValidSlug(slug) ? slug : null;
        continue;
      }
      if (level === 3 && section === "journal" && isValidDayKey(title)) {
        flush();
        day = title;
        continue;
      }
    }
    if (section === "keywords") {
      const name = keywordLineName(line);
      const slug = name === undefined ? "" : normalizeSlug(name);
      if (isValidSlug(slug) && !keywords.includes(slug)) keywords.push(slug);
    } else if (notebook !== null || day !== null) {
      collected.push(unescapeLine(line));
    }
  }
  flush();

  const state = normalizeJournalState({
    version: 2,
    journals: Object.fromEntries(days),
    keywords,
    notebooks: Object.fromEntries(notebooks),
    filed: [],
  });
  return makeJournalState(state.journals, state.keywords, state.notebooks, filedForImport(state));
}

/** Every complete clip of the imported days counts as filed, one record per clip. */
function filedForImport(state: JournalState): FiledList {
  const filed: FiledRecord[] = [];
  for (const [day, text] of dayEntries(state)) {
    for (const clip of completeClips(text, state.keywords)) filed.push({ day, slug: clip.slug, text: clip.text });
  }
  return FiledList.of(filed);
}
