import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";

// The page tests' harness: the real frame with hooks for the tests, built beside the page.
export default defineConfig({
  plugins: [react()],
  root: resolve(import.meta.dirname, "e2e/harness"),
  publicDir: resolve(import.meta.dirname, "public"),
  base: "/",
  logLevel: "warn",
  build: {
    outDir: resolve(import.meta.dirname, "e2e/.harness-dist"),
    emptyOutDir: true,
    modulePreload: { polyfill: false },
  },
});
