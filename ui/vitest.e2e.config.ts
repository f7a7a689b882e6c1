import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 20000,
    hookTimeout: 30000,
    maxWorkers: 4,
  },
});
