import { defineConfig } from "vitest/config";

// End-to-end tests drive real processes (Xvfb, the app, WebKitWebDriver, Chromium): one file at a time.
export default defineConfig({
  test: {
    include: ["e2e/**/*.e2e.ts"],
    globalSetup: ["e2e/support/globalSetup.ts"],
    setupFiles: ["e2e/support/setupDisplay.ts"],
    testTimeout: 90_000,
    hookTimeout: 90_000,
    fileParallelism: false,
    pool: "forks",
  },
});
