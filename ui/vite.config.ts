import { defineConfig } from "vite";
import react from "@vitejs/plugin-react";

// The desktop shell embeds these exact file names (its asset table and the
// script hashes of its security policy), so the build must not rename them.
export const SCRIPT_BUNDLE = "assets/index-CBSV9x2S.js";
export const STYLE_SHEET = "assets/index-Pj8eCtC3.css";

export default defineConfig({
  plugins: [react()],
  base: "/",
  build: {
    outDir: "dist",
    emptyOutDir: true,
    assetsInlineLimit: 0,
    cssCodeSplit: false,
    // The polyfill would be an extra script the policy has no hash for.
    modulePreload: { polyfill: false },
    rolldownOptions: {
      output: {
        entryFileNames: SCRIPT_BUNDLE,
        chunkFileNames: SCRIPT_BUNDLE,
        codeSplitting: false,
        assetFileNames: (info) => {
          const name = info.names?.[0] ?? "";
          if (name.endsWith(".css")) return STYLE_SHEET;
          return "assets/[name][extname]";
        },
      },
    },
  },
});
