import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { ESTIMATE_EVERY_MS, quotaNote, quotaNoteText, watchStorageLimits } from "./storageQuota";

describe("quotaNote", () => {
  it.each([
    [{ usage: 79_999, quota: 100_000 }, null],
    [{ usage: 80_000, quota: 100_000 }, quotaNoteText(80)],
    [{ usage: 99_999, quota: 100_000 }, quotaNoteText(99)],
    [{ usage: 120_000, quota: 100_000 }, quotaNoteText(100)],
    [{ usage: 5, quota: 0 }, null],
    [{ quota: 100_000 }, null],
    [{ usage: 90_000 }, null],
  ])("%o → %s", (estimate, note) => {
    expect(quotaNote(estimate)).toBe(note);
  });
});

describe("watchStorageLimits", () => {
  beforeEach(() => {
    vi.useFakeTimers();
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it("asks for persistence only where not granted, and estimates at most once a spell, the last check taken at its end", async () => {
    let usage = 10;
    const limits = { persisted: vi.fn(async () => false), persist: vi.fn(async () => true), estimate: vi.fn(async () => ({ usage, quota: 100 })) };
    const shown: Array<string | null> = [];
    const watcher = watchStorageLimits(limits, (note) => shown.push(note), () => Date.now());
    watcher.check();
    await vi.advanceTimersByTimeAsync(0);
    expect(limits.persist).toHaveBeenCalledTimes(1);
    expect(shown).toEqual([null]);

    usage = 90;
    for (let i = 0; i < 5; i++) watcher.check();
    await vi.advanceTimersByTimeAsync(ESTIMATE_EVERY_MS - 1);
    expect(limits.estimate).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(limits.estimate).toHaveBeenCalledTimes(2);
    expect(shown).toEqual([null, quotaNoteText(90)]);

    const granted = { persisted: vi.fn(async () => true), persist: vi.fn(async () => true) };
    watchStorageLimits(granted, () => {});
    await vi.advanceTimersByTimeAsync(0);
    expect(granted.persist).not.toHaveBeenCalled();
  });
});
