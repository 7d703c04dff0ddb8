import { describe, expect, it } from "vitest";
import { DiskRecord } from "./diskRecord";
import { looksLikeJournalTree } from "./layout";
import { conflictCopyOf, isSyncServiceFile, isWatchedPath } from "./syncFiles";

describe("sync services' own files", () => {
  it.each([
    "journals/.syncthing.2024-05-01.md.tmp",
    "journals/~syncthing~2024-05-01.md.tmp",
    ".stfolder",
    ".stignore",
    ".stversions",
    "journals/.2024-05-01.md.~3f9a",
    "._sync_4d2e.db",
    ".sync_journal.db-wal",
    ".nextcloudsync.log",
    "notebooks/idea.md.!sync",
    ".unison.tarnvale.json.1234.unison.tmp",
    ".dropbox.cache",
    "journals/.2024-05-01.md.Xa1b2C",
  ])("%s is a sync service's own file, and neither a journal file nor a conflict copy", (path) => {
    expect(isSyncServiceFile(path)).toBe(true);
    expect(isWatchedPath(path)).toBe(false);
    expect(conflictCopyOf(path)).toBeUndefined();
  });

  it.each(["journals/2024-05-01.md", "notebooks/idea.md", "tarnvale.json", "journals/2024-05-01.sync-conflict-20240502-101500-ABCDEFG.md"])(
    "%s is not",
    (path) => expect(isSyncServiceFile(path)).toBe(false),
  );

  it("are never recorded from a read of the folder, readable or not, and make no folder a journal", () => {
    const tree = {
      files: { "journals/.syncthing.2024-05-01.md.tmp": "half", "journals/2024-05-01.md": "day" },
      unreadable: { "journals/~syncthing~2024-05-02.md.tmp": "Permission denied (os error 13)" },
    };
    const disk = DiskRecord.fromTree(tree);
    expect(disk.seen("journals/.syncthing.2024-05-01.md.tmp")).toBeUndefined();
    expect([...disk.unreadable().keys()]).toEqual([]);
    expect(looksLikeJournalTree([".stfolder", "journals/.syncthing.2024-05-01.md.tmp", "notebooks/idea.md.!sync"])).toBe(false);
  });
});

describe("conflict copies", () => {
  it.each([
    ["journals/2024-05-01.sync-conflict-20240502-101500-ABCDEFG.md", "journals/2024-05-01.md", "syncthing", "ABCDEFG", "2024-05-02 10:15:00"],
    ["notebooks/idea.sync-conflict-20240502-101500-Z7Q2K3M.md", "notebooks/idea.md", "syncthing", "Z7Q2K3M", "2024-05-02 10:15:00"],
    ["journals/2024-05-01.conflict-20240502-101500.md", "journals/2024-05-01.md", "app", null, "2024-05-02 10:15:00"],
    ["journals/2024-05-01.conflict-20240502-101500-3.md", "journals/2024-05-01.md", "app", null, "2024-05-02 10:15:00"],
    ["journals/2024-05-01 (Jane's conflicted copy 2024-05-02).md", "journals/2024-05-01.md", "sync service", null, "2024-05-02"],
    ["journals/2024-05-01 (conflicted copy 2024-05-02 101500).md", "journals/2024-05-01.md", "sync service", null, "2024-05-02 10:15:00"],
    ["notebooks/idea (Jane's conflicted copy 2024-05-02) (1).md", "notebooks/idea.md", "sync service", null, "2024-05-02"],
    ["notebooks/idea_conflict-20240502-101500.md", "notebooks/idea.md", "sync service", null, "2024-05-02 10:15:00"],
    ["journals/2024-05-01 (SFConflict jane@example.com 2024-05-02-10-15-00).md", "journals/2024-05-01.md", "sync service", null, "2024-05-02 10:15:00"],
    // A copy of a copy names the first original.
    ["journals/2024-05-01.sync-conflict-20240502-101500-ABCDEFG.sync-conflict-20240503-090000-HIJKLMN.md", "journals/2024-05-01.md", "syncthing", "HIJKLMN", "2024-05-03 09:00:00"],
    ["tarnvale.sync-conflict-20240502-101500-ABCDEFG.json", "tarnvale.json", "syncthing", "ABCDEFG", "2024-05-02 10:15:00"],
    ["tarnvale (conflicted copy 2024-05-02 101500).json", "tarnvale.json", "sync service", null, "2024-05-02 10:15:00"],
  ])("%s is a copy of %s", (path, original, madeBy, device, at) => {
    expect(conflictCopyOf(path)).toEqual({ original, madeBy, device, at });
    expect(isWatchedPath(path)).toBe(true);
  });

  it.each([
    "journals/2024-05-01.md",
    // Copies of files that are no day, notebook or sidecar of the journal.
    "journals/notes.sync-conflict-20240502-101500-ABCDEFG.md",
    "journals/2024-02-30.sync-conflict-20240502-101500-ABCDEFG.md",
    "notebooks/con.sync-conflict-20240502-101500-ABCDEFG.md",
    "journals/tarnvale.sync-conflict-20240502-101500-ABCDEFG.json",
    "other.sync-conflict-20240502-101500-ABCDEFG.json",
    // Not the shape of any service's name.
    "journals/2024-05-01.sync-conflict-2024-ABCDEFG.md",
    "journals/2024-05-01 (copy).md",
  ])("%s is not a conflict copy", (path) => {
    expect(conflictCopyOf(path)).toBeUndefined();
  });
});
