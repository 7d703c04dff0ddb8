import { describe, expect, it } from "vitest";
import { DiskRecord } from "./diskRecord";
import { notebookSpellings } from "./fileMapping";
import { SIDECAR_NAME } from "./folderPaths";
import { conflictCopyOf, isSyncServiceFile } from "./syncFiles";

// Day files beside every kind of name a sync service or a conflict leaves next to them.
const PATHS = [
  "journals/2024-01-01.md",
  "journals/2024-02-30.md",
  "journals\\2024-01-02.md",
  "journals/2024-01-01.sync-conflict-20240501-120000-ABCDEFG.md",
  "journals/2024-01-01.conflict-20240501-120000-2.md",
  "journals/2024-01-01 (conflicted copy 2024-05-01 120000).md",
  "journals/2024-01-01 (Jane's conflicted copy 2024-05-01) (1).md",
  "journals/2024-01-01_conflict-20240501-120000.md",
  "journals/2024-01-01 (SFConflict a@example.com 2024-05-01-12-00-00).md",
  "journals/.2024-01-01.md.a1B2c3",
  "journals/.syncthing.2024-01-01.md.tmp",
  "journals/~syncthing~2024-01-01.md.tmp",
  "journals/2024-01-01.md.!sync",
  "journals/.2024-01-01.md.~1a2b",
  "notebooks/idea.md",
  "notebooks/Idea.md",
  "notebooks\\IDEA.md",
  "notebooks/idea.sync-conflict-20240501-120000-ABCDEFG.md",
  SIDECAR_NAME,
  "tarnvale.sync-conflict-20240501-120000-ABCDEFG.json",
  "tarnvale (conflicted copy 2024-05-01).json",
  ".stfolder",
  ".dropbox",
];

// Files that exist but could not be read count alike.
const UNREADABLE = ["journals/2024-01-05.md", "journals/2024-01-03.conflict-20240601-120000.md", "notebooks/IDEA.md", "journals/.syncthing.2024-01-05.md.tmp"];

describe("DiskRecord", () => {
  const record = DiskRecord.fromTree({
    files: Object.fromEntries(PATHS.map((path) => [path, `text of ${path}`])),
    unreadable: Object.fromEntries(UNREADABLE.map((path) => [path, "unreadable"])),
  });
  const kept = [...PATHS, ...UNREADABLE].filter((path) => !isSyncServiceFile(path));

  it.each(PATHS)("%j is recorded unless a sync service keeps it for itself", (path) => {
    expect(record.seen(path)).toBe(isSyncServiceFile(path) ? undefined : `text of ${path}`);
  });

  it("lists the conflict copies of days and notebooks, and those of the sidecar apart", () => {
    const copies = kept.filter((path) => conflictCopyOf(path) !== undefined);
    expect(copies.length).toBeGreaterThan(5);
    expect(record.conflictCopies().map((copy) => copy.path)).toEqual(copies.filter((path) => conflictCopyOf(path)?.original !== SIDECAR_NAME).sort());
    expect(record.sidecarCopies()).toEqual(copies.filter((path) => conflictCopyOf(path)?.original === SIDECAR_NAME && record.seen(path) !== undefined));
  });

  it("lists the notebooks the folder spells more than once", () => {
    expect(record.spellings().map((spelled) => spelled.used)).toEqual(["notebooks/idea.md"]);
    expect(record.spellings()).toEqual(notebookSpellings(kept));
  });

  it("forgets the copies it listed once one comes or goes", () => {
    const later = DiskRecord.fromTree({ files: { "journals/2024-01-01.md": "a" } });
    expect(later.conflictCopies()).toEqual([]);
    later.sawText("journals/2024-01-01.conflict-20240501-120000.md", "b");
    expect(later.conflictCopies().map((copy) => copy.path)).toEqual(["journals/2024-01-01.conflict-20240501-120000.md"]);
    later.sawGone("journals/2024-01-01.conflict-20240501-120000.md");
    expect(later.conflictCopies()).toEqual([]);
  });
});
