// @vitest-environment node
// Views are built side by side: a view reaches shared code (components, hooks, stores,
// api) but never another view or the frame, and shared components know neither.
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
