// The form a file is written in. The journal works in LF line ends and in the app's own sidecar
// layout; at the folder's boundary a file the app read keeps its own line ends (CRLF from a Windows
// editor, say), and the sidecar keeps the fields the app does not own (a later version's, another
// tool's). A file the app has not seen is written as the journal holds it.
import { JOURNALS_DIR, NOTEBOOKS_DIR, SIDECAR_NAME } from "./layout";
import { keepingFields } from "./sidecar";

/** Whether most of a text's line ends are CRLF. */
function mostlyCrlf(text: string): boolean {
  let crlf = 0;
  let lf = 0;
  for (let at = text.indexOf("\n"); at >= 0; at = text.indexOf("\n", at + 1)) {
    if (at > 0 && text.charCodeAt(at - 1) === 0x0d) crlf++;
    else lf++;
  }
  return crlf > lf;
}

export function diskForm(path: string, text: string, seen: string | undefined): string {
  if (seen === undefined) return text;
  if (path === SIDECAR_NAME) return keepingFields(text, seen);
  const inFolder = path.startsWith(`${JOURNALS_DIR}/`) || path.startsWith(`${NOTEBOOKS_DIR}/`);
  return inFolder && mostlyCrlf(seen) ? text.replaceAll("\n", "\r\n") : text;
}
