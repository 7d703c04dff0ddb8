// Promises over IndexedDB's requests and transactions. A transaction stays open while its
// requests' promises are awaited within it (each continuation runs before it can commit), so
// a read and the write it decides on share one transaction.

export function requestResult<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error ?? new Error("The request failed."));
  });
}

/** Settles once the transaction has committed; rejects when it aborted (a full store, for one). */
export function transactionDone(transaction: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    const failed = () => reject(transaction.error ?? new DOMException("The transaction was aborted.", "AbortError"));
    transaction.onabort = failed;
    transaction.onerror = (event) => {
      // Reported again as the abort that follows; keeps it from reaching the window's error handler.
      event.preventDefault();
    };
  });
}

/** Runs `work` in one transaction; its result once the transaction committed, its failure or the abort's otherwise. */
export async function inTransaction<T>(
  db: IDBDatabase,
  stores: string[],
  mode: IDBTransactionMode,
  work: (transaction: IDBTransaction) => Promise<T>,
): Promise<T> {
  const transaction = db.transaction(stores, mode, { durability: "strict" });
  const done = transactionDone(transaction);
  let result: T;
  try {
    result = await work(transaction);
  } catch (failure) {
    try {
      transaction.abort();
    } catch {
      // Already finished or aborted.
    }
    await done.catch(() => undefined);
    throw failure;
  }
  await done;
  return result;
}

export function openDatabase(factory: IDBFactory, name: string, version: number, upgrade: (db: IDBDatabase) => void): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(name, version);
    request.onupgradeneeded = () => upgrade(request.result);
    request.onsuccess = () => {
      // A newer page upgrading the database is not held up by this one.
      request.result.addEventListener("versionchange", () => request.result.close());
      resolve(request.result);
    };
    request.onerror = () => reject(request.error ?? new Error("The database could not be opened."));
    request.onblocked = () => reject(new Error("The database is held open by an older page."));
  });
}
