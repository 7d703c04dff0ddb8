// Which day or notebook a journal file holds, for showing its conflict copies beside it. Pure.
import { JOURNALS_DIR, NOTEBOOKS_DIR, notebookSlugOfStem, stemIn } from "../storage/folderPaths";
import type { PageView } from "./view";

export function conflictCopyView(path: string): PageView | null {
  const day = stemIn(JOURNALS_DIR, path);
  if (day !== undefined) return { kind: "journal", date: day };
  const stem = stemIn(NOTEBOOKS_DIR, path);
  const slug = stem === undefined ? undefined : notebookSlugOfStem(stem);
  return slug === undefined ? null : { kind: "notebook", slug };
}
