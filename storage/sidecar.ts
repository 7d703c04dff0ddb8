// The sidecar file: the keyword list and the filed-clip records, as pretty-printed JSON.
import { normalizeJournalState } from "../model/index";

export type SidecarStatus = "ok" | "missing" | "corrupt";

export interface Sidecar {
  status: SidecarStatus;
  keywords: readonly string[];
  filed: readonly string[];
}

// States share their lists, so one text per pair of lists is enough; a save compares the
// sidecar of two states without serialising the filed records again.
const textCache = new WeakMap<readonly string[], WeakMap<readonly string[], string>>();

function buildSidecarText(keywords: readonly string[], filed: readonly string[]): string {
  return `${JSON.stringify({ version: 2, keywords, filed }, null, 2)}\n`;
}

export function sidecarText(keywords: readonly string[], filed: readonly string[]): string {
  if (!Object.isFrozen(keywords) || !Object.isFrozen(filed)) return buildSidecarText(keywords, filed);
  let byFiled = textCache.get(keywords);
  if (byFiled === undefined) {
    byFiled = new WeakMap();
    textCache.set(keywords, byFiled);
  }
  let text = byFiled.get(filed);
  if (text === undefined) {
    text = buildSidecarText(keywords, filed);
    byFiled.set(filed, text);
  }
  return text;
}

export function parseSidecar(text: string | null | undefined): Sidecar {
  if (text == null) return { status: "missing", keywords: [], filed: [] };
  let value: unknown;
  try {
    // Some editors save a byte-order mark; it is no part of the JSON.
    value = JSON.parse(text.startsWith("\uFEFF") ? text.slice(1) : text);
  } catch {
    return { status: "corrupt", keywords: [], filed: [] };
  }
  if (typeof value !== "object" || value === null || Array.isArray(value) || (value as { version?: unknown }).version !== 2) {
    return { status: "corrupt", keywords: [], filed: [] };
  }
  // The journal record's own rules for keywords and filed records.
  const record = value as { keywords?: unknown; filed?: unknown };
  const state = normalizeJournalState({ version: 2, keywords: record.keywords, filed: record.filed });
  return { status: "ok", keywords: state.keywords, filed: state.filed };
}
