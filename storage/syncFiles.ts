// Files that sync services keep in a journal folder they carry between computers: their own
// temporary and marker files, which the app never loads, counts or removes, and the conflict
// copies they make when a file changed on two computers before either saw the other's change.
// The app's own conflict copies are recognised the same way. Pure.
import { SIDECAR_NAME, isJournalFilePath, posixPath } from "./folderPaths";

/**
 * Temporary and marker names: Syncthing (`.syncthing.NAME.tmp`, `~syncthing~NAME.tmp`, `.stfolder`,
 * `.stignore`, `.stversions`), Nextcloud and ownCloud (`.NAME.~1a2b`, `._sync_*.db`, `.sync_*.db`,
 * their logs), Resilio Sync (`NAME.!sync`, `.sync`), Unison (`.unison.*`), Dropbox (`.dropbox*`),
 * and rsync's `.NAME.XXXXXX` beside a journal file.
 */
const SYNC_SERVICE_NAME = [
  /^\.syncthing\./,
  /^~syncthing~/,
  /^\.st(?:folder|ignore|versions)(?:$|[.-])/,
  /^\..+\.~[0-9A-Za-z]+$/,
  /^\.?_?sync_.*\.db(?:-wal|-shm)?$/,
  /^\.(?:owncloud|nextcloud)sync\.log$/,
  /^\.csync_journal\.db/,
  /\.!sync$/,
  /^\.sync$/,
  /^\.unison\./,
  /^\.dropbox(?:\.attr|\.cache)?$/,
  /^\..+\.(?:md|json)\.[0-9A-Za-z]{6}$/,
];

/** The last segment of a folder-relative path. */
function baseName(path: string): string {
  const p = posixPath(path);
  return p.slice(p.lastIndexOf("/") + 1);
}

/** Whether a file belongs to a sync service's own housekeeping, not to the journal. */
export function isSyncServiceFile(path: string): boolean {
  const name = baseName(path);
  return SYNC_SERVICE_NAME.some((pattern) => pattern.test(name));
}

/** Who made a conflict copy. */
export type ConflictMaker = "syncthing" | "sync service" | "app";

export interface ConflictCopyName {
  /** The journal file it is a copy of: `journals/DAY.md`, `notebooks/SLUG.md` or the sidecar. */
  readonly original: string;
  readonly madeBy: ConflictMaker;
  /** The other computer's short device ID, where the name carries one (Syncthing's do). */
  readonly device: string | null;
  /** When the copy was made, as `YYYY-MM-DD HH:MM:SS` or `YYYY-MM-DD`, where the name says. */
  readonly at: string | null;
}

interface Rule {
  readonly madeBy: ConflictMaker;
  /** Matches a stem (the name without its extension); group 1 is the original's stem. */
  readonly pattern: RegExp;
  readonly device?: number;
  readonly date?: number;
  readonly time?: number;
}

const RULES: readonly Rule[] = [
  // Syncthing: NAME.sync-conflict-20240501-120000-ABCDEFG.md
  { madeBy: "syncthing", pattern: /^(.+)\.sync-conflict-(\d{8})-(\d{6})-([A-Z0-9]{7})$/, date: 2, time: 3, device: 4 },
  // This app: NAME.conflict-20240501-120000.md, then -2, -3...
  { madeBy: "app", pattern: /^(.+)\.conflict-(\d{8})-(\d{6})(?:-\d+)?$/, date: 2, time: 3 },
  // Nextcloud and ownCloud: NAME (conflicted copy 2024-05-01 120000).md; Dropbox: NAME (Jane's
  // conflicted copy 2024-05-01).md, sometimes followed by (1).
  { madeBy: "sync service", pattern: /^(.+?) \([^()]*conflicted copy(?: (\d{4}-\d{2}-\d{2}))?(?: (\d{6}))?[^()]*\)(?: \(\d+\))?$/i, date: 2, time: 3 },
  // Older Nextcloud and ownCloud: NAME_conflict-20240501-120000.md
  { madeBy: "sync service", pattern: /^(.+)_conflict-(\d{8})-(\d{6})$/, date: 2, time: 3 },
  // Seafile: NAME (SFConflict someone@example.com 2024-05-01-12-00-00).md
  { madeBy: "sync service", pattern: /^(.+?) \(SFConflict [^()]*?(?:(\d{4}-\d{2}-\d{2})-(\d{2}-\d{2}-\d{2}))?\)$/, date: 2, time: 3 },
];

function dateText(raw: string | undefined): string | null {
  if (raw === undefined) return null;
  return raw.includes("-") ? raw : `${raw.slice(0, 4)}-${raw.slice(4, 6)}-${raw.slice(6, 8)}`;
}

function timeText(raw: string | undefined): string | null {
  if (raw === undefined) return null;
  const digits = raw.replaceAll("-", "");
  return `${digits.slice(0, 2)}:${digits.slice(2, 4)}:${digits.slice(4, 6)}`;
}

/** The stem and extension of a name: `a.b.md` → [`a.b`, `.md`]. */
function splitExtension(name: string): [string, string] {
  const dot = name.lastIndexOf(".");
  return dot <= 0 ? [name, ""] : [name.slice(0, dot), name.slice(dot)];
}

/**
 * What a conflict copy of a day, a notebook or the sidecar is a copy of, or undefined for any
 * other path. A copy of a copy names the first original.
 */
export function conflictCopyOf(path: string): ConflictCopyName | undefined {
  const p = posixPath(path);
  const slash = p.lastIndexOf("/");
  const dir = p.slice(0, slash + 1);
  const [stem, extension] = splitExtension(p.slice(slash + 1));
  if (isSyncServiceFile(p)) return undefined;
  for (const rule of RULES) {
    const match = rule.pattern.exec(stem);
    if (match === null) continue;
    const originalPath = `${dir}${match[1]}${extension}`;
    const deeper = conflictCopyOf(originalPath);
    const original = deeper?.original ?? originalPath;
    const isOriginal = original === SIDECAR_NAME ? dir === "" : dir !== "" && isJournalFilePath(original);
    if (!isOriginal) return undefined;
    const date = dateText(rule.date === undefined ? undefined : match[rule.date]);
    const time = timeText(rule.time === undefined ? undefined : match[rule.time]);
    return Object.freeze({
      original,
      madeBy: rule.madeBy,
      device: rule.device === undefined ? null : (match[rule.device] ?? null),
      at: date === null ? null : time === null ? date : `${date} ${time}`,
    });
  }
  return undefined;
}

/** Whether the host should hand this path to the page: a journal file or a conflict copy of one. */
export function isWatchedPath(path: string): boolean {
  return isJournalFilePath(path) || conflictCopyOf(path) !== undefined;
}
