// Names for the other program's version of a file, kept beside it when both sides changed the
// same lines. The name ends in ".md" so any editor opens it, and its stem is neither a day key
// nor a keyword, so the app never loads it as a day or a notebook.
const CONFLICT_MARK = ".conflict-";

function stamp(at: Date): string {
  const two = (n: number) => String(n).padStart(2, "0");
  return `${at.getFullYear()}${two(at.getMonth() + 1)}${two(at.getDate())}-${two(at.getHours())}${two(at.getMinutes())}${two(at.getSeconds())}`;
}

/** `journals/2026-12-15.md` → `journals/2026-12-15.conflict-20261215-101502.md` (then `-2`, `-3`… if taken). */
export function conflictCopyPath(path: string, at: Date, attempt = 1): string {
  const stem = path.endsWith(".md") ? path.slice(0, -3) : path;
  return `${stem}${CONFLICT_MARK}${stamp(at)}${attempt > 1 ? `-${attempt}` : ""}.md`;
}

