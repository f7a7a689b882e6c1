// npm run test:e2e: builds the page and the test harness when their sources changed,
// then runs the browser tests (e2e/*.e2e.ts and src/**/*.e2e.ts, see vitest.e2e.config.ts);
// the exit status is the tests'.
import { spawnSync } from "node:child_process";
import { existsSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";

const ui = new URL("..", import.meta.url).pathname;
process.chdir(ui);

// Tests sit beside the sources they test (src/**/*.test.tsx, src/**/*.e2e.ts) but are not
// part of the built page, so editing one does not rebuild it.
const isTest = (path) => /\.(test\.tsx?|e2e\.ts)$/.test(path);

function newestMtime(paths) {
  let newest = 0;
  for (const path of paths) {
    if (!existsSync(path) || isTest(path)) continue;
    const stat = statSync(path);
    if (stat.isDirectory()) {
      newest = Math.max(newest, newestMtime(readdirSync(path).map((name) => join(path, name))));
    } else {
      newest = Math.max(newest, stat.mtimeMs);
    }
  }
  return newest;
}

function run(command, args) {
  const result = spawnSync(command, args, { stdio: "inherit" });
  if (result.status !== 0) process.exit(result.status ?? 1);
}

const sources = ["src", "public/icon.png", "index.html", "vite.config.ts", "package-lock.json", "fonts"];
const built = (marker) => (existsSync(marker) ? statSync(marker).mtimeMs : 0);

if (built("dist/index.html") < newestMtime(sources) || !existsSync("public/fonts/comic-neue-700.ttf")) {
  run("npm", ["run", "build"]);
}
if (built("e2e/.harness-dist/index.html") < newestMtime([...sources, "e2e/harness", "vite.e2e.config.ts"])) {
  run("npx", ["vite", "build", "--config", "vite.e2e.config.ts"]);
}
run("npx", ["vitest", "run", "--config", "vitest.e2e.config.ts", ...process.argv.slice(2)]);
