// A browser page whose local storage refuses every write (a full disk, a quota), until restored.
import type { Page } from "playwright-core";

export async function refuseStorage(page: Page): Promise<void> {
  await page.evaluate(() => {
    const w = window as unknown as { restoreStorage(): void };
    const setItem = Storage.prototype.setItem;
    Storage.prototype.setItem = () => {
      throw new DOMException("full", "QuotaExceededError");
    };
    w.restoreStorage = () => (Storage.prototype.setItem = setItem);
  });
}

export async function restoreStorage(page: Page): Promise<void> {
  await page.evaluate(() => (window as unknown as { restoreStorage(): void }).restoreStorage());
}
