import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["{model,storage,ui,testing,host/bridge,scripts}/**/*.test.{ts,tsx}"],
    environment: "node",
  },
});
