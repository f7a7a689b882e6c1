// @vitest-environment node
// The page's layers: views are built side by side and reach shared code (components,
// hooks, stores, api) but never another view or the frame; shared components know
// neither; the shared code below them never reaches up, and only the bridge talks to
// the native side.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { dirname, join, relative, resolve } from "node:path";
import { expect, it } from "vitest";

const src = import.meta.dirname;

function files(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    return statSync(path).isDirectory() ? files(path) : /\.tsx?$/.test(name) ? [path] : [];
  });
}

/** The src-relative targets of a file's relative imports. */
function imports(file: string): string[] {
  const specifiers = [...readFileSync(file, "utf8").matchAll(/(?:from|import)\s+["'](\.[^"']*)["']/g)];
  return specifiers.map(([, specifier]) => relative(src, resolve(dirname(file), specifier)));
}

it("views import neither another view nor the frame, and components neither views nor the frame", () => {
  const offenders = files(src).flatMap((file) => {
    const [area, view] = relative(src, file).split("/");
    return imports(file)
      .filter((target) => {
        const [targetArea, targetView] = target.split("/");
        if (area === "views") return (targetArea === "views" && targetView !== view) || targetArea === "app";
        if (area === "components") return targetArea === "views" || targetArea === "app";
        return false;
      })
      .map((target) => `${relative(src, file)} -> ${target}`);
  });
  expect(offenders).toEqual([]);
});

/** What the shared code below the views may import besides itself; types are open to all. */
const MAY_IMPORT: Record<string, readonly string[]> = {
  bridge: [],
  api: ["bridge"],
  lib: ["bridge"],
  stores: ["api", "lib"],
  hooks: ["bridge", "api", "lib", "stores"],
};

const isTest = (file: string) => /\.(test|e2e)\.tsx?$|\.e2e-kit\.ts$/.test(file);

it.each(Object.entries(MAY_IMPORT))("%s imports only the layers below it", (area, allowed) => {
  const offenders = files(join(src, area))
    .filter((file) => !isTest(file))
    .flatMap((file) =>
      imports(file)
        .filter((target) => {
          const targetArea = target.split("/")[0];
          return targetArea !== area && targetArea !== "types" && !allowed.includes(targetArea);
        })
        .map((target) => `${relative(src, file)} -> ${target}`),
    );
  expect(offenders).toEqual([]);
});
