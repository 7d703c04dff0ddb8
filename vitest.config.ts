import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["{model,storage,ui,host/bridge}/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
