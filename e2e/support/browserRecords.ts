// What browser mode keeps: the page's IndexedDB records, read in the page once its saves have
// settled, and the same records shaped as the whole journal record local storage once held.
import type { Page } from "playwright-core";

export interface StoredJournal {
  journals: Record<string, string>;
  keywords: string[];
  notebooks: Record<string, string>;
  filed: string[];
}

/** Every record (path → text) as stored now; empty while the page has made no database. */
export function readRecords(page: Page): Promise<Record<string, string>> {
  return page.evaluate(async () => {
    // Opening a database that does not exist would make an empty one the page could not upgrade.
    if (!(await indexedDB.databases()).some((db) => db.name === "tarnvale")) return {};
    const db = await new Promise<IDBDatabase>((resolve, reject) => {
      const request = indexedDB.open("tarnvale");
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => reject(request.error);
    });
    try {
      if (!db.objectStoreNames.contains("records")) return {};
      const store = db.transaction("records").objectStore("records");
      const [keys, values] = await Promise.all(
        [store.getAllKeys(), store.getAll()].map((request) => new Promise<unknown[]>((resolve) => (request.onsuccess = () => resolve(request.result as unknown[])))),
      );
      return Object.fromEntries(keys!.map((key, i) => [String(key), (values![i] as { text: string }).text]));
    } finally {
      db.close();
    }
  });
}

/** The records once two reads a moment apart agree: the page's saves start at once and run in turn. */
export async function settledRecords(page: Page): Promise<Record<string, string>> {
  let last = JSON.stringify(await readRecords(page));
  for (let i = 0; i < 50; i++) {
    await page.waitForTimeout(100);
    const now = JSON.stringify(await readRecords(page));
    if (now === last) return JSON.parse(now) as Record<string, string>;
    last = now;
  }
  throw new Error("The page's records kept changing.");
}

export function journalOfRecords(records: Record<string, string>): StoredJournal {
  const journal: StoredJournal = { journals: {}, keywords: [], notebooks: {}, filed: [] };
  for (const [path, text] of Object.entries(records)) {
    const day = /^journals\/(\d{4}-\d{2}-\d{2})\.md$/.exec(path);
    const notebook = /^notebooks\/([a-z][a-z0-9-]*?)_?\.md$/.exec(path);
    if (day) journal.journals[day[1]!] = text;
    else if (notebook) journal.notebooks[notebook[1]!] = text;
    else if (path === "tarnvale.json") {
      const lists = JSON.parse(text) as Partial<StoredJournal>;
      journal.keywords = lists.keywords ?? [];
      journal.filed = lists.filed ?? [];
    }
  }
  return journal;
}

/** The journal as the page keeps it, once its saves have settled. */
export async function storedJournal(page: Page): Promise<StoredJournal> {
  return journalOfRecords(await settledRecords(page));
}
