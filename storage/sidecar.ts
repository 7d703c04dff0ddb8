// The sidecar file: the keyword list and the filed-clip records, as pretty-printed JSON.
import { FiledList, KeywordList, normalizeJournalState } from "../model/index";

export type SidecarStatus = "ok" | "missing" | "corrupt";

export interface Sidecar {
  status: SidecarStatus;
  keywords: KeywordList;
  filed: FiledList;
}

/** A member's JSON as it stands one level into the sidecar's object. */
function nested(json: string): string {
  return json.replaceAll("\n", "\n  "); // JSON strings hold no raw line breaks
}

/**
 * `JSON.stringify({ version: 2, keywords, filed }, null, 2)` and a final line break. The filed
 * list keeps its own JSON, so a save compares the sidecars of two states without writing the
 * records out again.
 */
export function sidecarText(keywords: readonly string[], filed: FiledList): string {
  return `{\n  "version": 2,\n  "keywords": ${nested(JSON.stringify(keywords, null, 2))},\n  "filed": ${nested(filed.prettyJson())}\n}\n`;
}

const OWNED_FIELDS: ReadonlySet<string> = new Set(["version", "keywords", "filed"]);

/**
 * `text` (the app's sidecar) with the fields of `seen` (the sidecar on disk) that the app does not
 * own, after its own, with their values as they were.
 */
export function keepingFields(text: string, seen: string): string {
  let value: unknown;
  try {
    value = JSON.parse(seen.startsWith("\uFEFF") ? seen.slice(1) : seen);
  } catch {
    return text;
  }
  if (typeof value !== "object" || value === null || Array.isArray(value)) return text;
  const others = Object.entries(value).filter(([field]) => !OWNED_FIELDS.has(field));
  if (others.length === 0 || !text.endsWith("\n}\n")) return text;
  const kept = others.map(([field, v]) => `,\n  ${JSON.stringify(field)}: ${nested(JSON.stringify(v, null, 2))}`).join("");
  return `${text.slice(0, -3)}${kept}\n}\n`;
}

const NOTHING = { keywords: KeywordList.EMPTY, filed: FiledList.EMPTY };

export function parseSidecar(text: string | null | undefined): Sidecar {
  if (text == null) return { status: "missing", ...NOTHING };
  let value: unknown;
  try {
    // Some editors save a byte-order mark; it is no part of the JSON.
    value = JSON.parse(text.startsWith("\uFEFF") ? text.slice(1) : text);
  } catch {
    return { status: "corrupt", ...NOTHING };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value) || (value as { version?: unknown }).version !== 2) {
    return { status: "corrupt", ...NOTHING };
  }
  // The journal record's own rules for keywords and filed records.
  const record = value as { keywords?: unknown; filed?: unknown };
  const state = normalizeJournalState({ version: 2, keywords: record.keywords, filed: record.filed });
  return { status: "ok", keywords: state.keywords, filed: state.filed };
}
