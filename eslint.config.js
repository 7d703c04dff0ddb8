// Lint for the page, its tests, the benchmarks and the scripts: the recommended JavaScript and
// TypeScript rules and the rules of React hooks. `npm run lint`; `make test` runs it first.
import js from "@eslint/js";
import { defineConfig } from "eslint/config";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import tseslint from "typescript-eslint";

export default defineConfig(
  // The host's C++ sits beside host/bridge; build output and packages are not ours to lint.
  { ignores: ["build/", "node_modules/", "host/*", "!host/bridge/"] },
  js.configs.recommended,
  tseslint.configs.recommended,
  {
    files: ["ui/**/*.{ts,tsx}", "model/**/*.ts", "storage/**/*.ts", "host/bridge/**/*.{ts,js}", "testing/**/*.ts"],
    languageOptions: { globals: globals.browser },
  },
  // A promise nobody waits for loses its failure: every one is awaited, handled or marked `void`.
  {
    files: ["**/*.{ts,tsx}"],
    languageOptions: { parserOptions: { projectService: true, tsconfigRootDir: import.meta.dirname } },
    rules: {
      "@typescript-eslint/no-floating-promises": "error",
      "@typescript-eslint/no-misused-promises": "error",
    },
  },
  {
    files: ["ui/**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "error",
    },
  },
  {
    files: ["e2e/**", "bench/**", "scripts/**", "*.config.{js,ts}"],
    languageOptions: { globals: globals.node },
  },
  {
    files: ["bench/bare-page/**/*.js"],
    languageOptions: { globals: globals.browser },
  },
);
