import { defineConfig, type Plugin } from "vite";
import react from "@vitejs/plugin-react";
import { readFileSync } from "node:fs";
import { resolve } from "node:path";

const PAGE_ENTRY = 'src="/src/main.tsx"';

// The harness is served the page's own document (theme script, style nonce),
// with the harness entry in place of the page's, so the two never drift apart.
function pageDocument(): Plugin {
  return {
    name: "quorvex-page-document",
    transformIndexHtml: {
      order: "pre",
      handler() {
        const page = readFileSync(resolve(import.meta.dirname, "index.html"), "utf8");
        if (!page.includes(PAGE_ENTRY)) throw new Error(`index.html no longer loads the page with ${PAGE_ENTRY}`);
        return page.replace(PAGE_ENTRY, 'src="./main.tsx"');
      },
    },
  };
}

// The page tests' harness: the real frame with hooks for the tests, built beside the page.
export default defineConfig({
  plugins: [pageDocument(), react()],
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
