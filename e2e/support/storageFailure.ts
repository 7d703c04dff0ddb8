// A browser page whose journal records refuse every write (a full disk, a quota), until restored.
import type { Page } from "playwright-core";

export async function refuseStorage(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { restoreStorage(): void };
    const { put, add, delete: remove } = IDBObjectStore.prototype;
    const refuse = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
    Object.assign(IDBObjectStore.prototype, { put: refuse, add: refuse, delete: refuse });
    w.restoreStorage = () => Object.assign(IDBObjectStore.prototype, { put, add, delete: remove });
  });
}

export async function restoreStorage(page: Page): Promise<void> {
  await page.evaluate(() => (window as unknown as { restoreStorage(): void }).restoreStorage());
}
