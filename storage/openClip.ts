// A clip being typed at the end of a day stays the person's when another program adds lines below
// it: those lines would end the clip's line, and the next key would find it complete, file it
// without its entry and lock it under the caret. The other program's lines go before it instead,
// and the clip stays open where the person goes on writing.
import { openClips } from "../model/index";

/**
 * `adopted` (what the folder's text gives the day) with `ours`' open clip kept last, when the
 * only difference is lines added after that clip; otherwise `adopted` as it is.
 */
export function keepOpenClipLast(ours: string, adopted: string, keywords: Iterable<string>): string {
  const [open] = openClips(ours, keywords);
  if (open === undefined || !adopted.startsWith(`${ours}\n`)) return adopted;
  const added = adopted.slice(ours.length + 1);
  // Indented lines would continue the clip; nothing blank is worth moving.
  if (added.trim() === "" || added.startsWith(" ") || added.startsWith("\t")) return adopted;
  const lineStart = ours.lastIndexOf("\n", open.tokenStart - 1) + 1;
  return ours.slice(0, lineStart) + added + (added.endsWith("\n") ? "" : "\n") + ours.slice(lineStart);
}
