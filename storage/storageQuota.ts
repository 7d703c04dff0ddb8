// The browser's own limits on the journal's records: persistent storage asked for once, so the
// browser does not evict the journal under pressure, and a plain note once the site's usage
// nears its quota, while there is still room to export it.
/** The share of the quota from which the note is shown. */
export const NEAR_QUOTA = 0.8;
/** The least time between two estimates while the journal changes. */
export const ESTIMATE_EVERY_MS = 10_000;

export function quotaNoteText(percent: number): string {
  return `This browser's storage for the journal is ${percent}% full. Use Export markdown to keep a copy; once it is full, changes are kept only while this page stays open.`;
}

/** The note for a site's usage against its quota, or null while there is room (or nothing is known). */
export function quotaNote(estimate: { usage?: number; quota?: number }): string | null {
  const { usage, quota } = estimate;
  if (usage === undefined || quota === undefined || quota <= 0 || usage < quota * NEAR_QUOTA) return null;
  return quotaNoteText(Math.min(100, Math.floor((usage / quota) * 100)));
}

/** The part of `navigator.storage` used here. */
export interface StorageLimits {
  persisted?(): Promise<boolean>;
  persist?(): Promise<boolean>;
  estimate?(): Promise<{ usage?: number; quota?: number }>;
}

/**
 * Asks once for persistent storage; then `check` estimates (at most every `ESTIMATE_EVERY_MS`,
 * the last call of a quiet spell taken at its end) and hands the note, or null, to `show`.
 */
export function watchStorageLimits(limits: StorageLimits | null, show: (note: string | null) => void, now: () => number = Date.now) {
  if (limits === null) return { check: () => {} };
  void (async () => {
    try {
      if (!(await limits.persisted?.())) await limits.persist?.();
    } catch {
      // Without it the browser may evict the journal under pressure; the quota note still warns.
    }
  })();
  let last = -Infinity;
  let waiting: ReturnType<typeof setTimeout> | null = null;
  const estimate = async () => {
    last = now();
    try {
      const answer = await limits.estimate?.();
      if (answer !== undefined) show(quotaNote(answer));
    } catch {
      // No estimate this time; the next change asks again.
    }
  };
  const check = () => {
    if (waiting !== null) return;
    const wait = last + ESTIMATE_EVERY_MS - now();
    if (wait <= 0) {
      void estimate();
      return;
    }
    waiting = setTimeout(() => {
      waiting = null;
      void estimate();
    }, wait);
  };
  return { check };
}
