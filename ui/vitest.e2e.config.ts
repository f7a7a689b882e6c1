import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    environment: "node",
    // The shared harness's own tests, and each view's and component's beside its sources.
    include: ["e2e/**/*.e2e.ts", "src/**/*.e2e.ts"],
    testTimeout: 30000,
    hookTimeout: 60000,
    maxWorkers: 4,
    // The machine may be busy; polls give the page time to catch up.
    expect: { poll: { timeout: 10000 } },
  },
});
