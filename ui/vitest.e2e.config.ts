import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    include: ["e2e/**/*.e2e.ts"],
    testTimeout: 30000,
    hookTimeout: 60000,
    maxWorkers: 4,
  },
});
