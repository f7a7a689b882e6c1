// @vitest-environment node
// Texts from the native side (file names, paths, error messages) must reach the screen
// as text; any raw-HTML path in the page would let a crafted file name inject markup.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join } from "node:path";
import { expect, it } from "vitest";

function sources(dir: string): string[] {
  return readdirSync(dir).flatMap((name) => {
    const path = join(dir, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.(ts|tsx)$/.test(name) && !/\.(test\.tsx?|e2e\.ts)$/.test(name) ? [path] : [];
  });
}

it("no page source renders raw HTML", () => {
  const offenders = sources(import.meta.dirname).filter((path) =>
    /dangerouslySetInnerHTML|\.innerHTML\s*=|\.outerHTML\s*=|insertAdjacentHTML|document\.write/.test(
      readFileSync(path, "utf8"),
    ),
  );
  expect(offenders).toEqual([]);
});
