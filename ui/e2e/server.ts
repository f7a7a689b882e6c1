// Serves a built page the way the desktop shell does: fixed content types, the page
// document for unknown paths, and a fresh style nonce plus the security policy per document.
import { createHash, randomBytes } from "node:crypto";
import { readFile } from "node:fs/promises";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { extname, join, normalize, sep } from "node:path";

export const NONCE_PLACEHOLDER = "__QUORVEX_STYLE_NONCE__";

const TYPES: Record<string, string> = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".css": "text/css",
  ".png": "image/png",
  ".ttf": "font/ttf",
};

function inlineScriptHashes(html: string): string[] {
  const hashes: string[] = [];
  for (const match of html.matchAll(/<script(?![^>]*\bsrc=)[^>]*>([\s\S]*?)<\/script>/g)) {
    hashes.push(`'sha256-${createHash("sha256").update(match[1]).digest("base64")}'`);
  }
  return hashes;
}

function policy(html: string, nonce: string): string {
  return [
    "default-src 'self'",
    "img-src 'self' asset: http://asset.localhost data: blob:",
    `style-src 'self' 'unsafe-inline' 'nonce-${nonce}'`,
    "font-src 'self' data:",
    "connect-src 'self' ipc: http://ipc.localhost",
    `script-src 'self' ${inlineScriptHashes(html).join(" ")}`,
  ].join("; ");
}

export interface PageServer {
  url: string;
  /** Answer of /__fake-config, read by the fake bridge when a page loads. */
  fakeConfig: unknown;
  /** Nonces handed out, one per document served. */
  nonces: string[];
  close: () => Promise<void>;
}

export async function servePage(root: string): Promise<PageServer> {
  const nonces: string[] = [];
  const state = { fakeConfig: null as unknown };
  const server: Server = createServer(async (request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname);
    if (path === "/__fake-config") {
      response.writeHead(200, { "Content-Type": "application/json", "Cache-Control": "no-store" });
      response.end(JSON.stringify(state.fakeConfig));
      return;
    }
    let file = normalize(join(root, path === "/" ? "index.html" : path));
    if (!file.startsWith(root + sep)) file = join(root, "index.html");
    let body: Buffer;
    try {
      body = await readFile(file);
    } catch {
      file = join(root, "index.html");
      body = await readFile(file);
    }
    const type = TYPES[extname(file)] ?? "application/octet-stream";
    if (type === "text/html") {
      const nonce = randomBytes(8).readBigUInt64BE().toString();
      nonces.push(nonce);
      const html = body.toString("utf8").replaceAll(NONCE_PLACEHOLDER, nonce);
      response.writeHead(200, { "Content-Type": type, "Content-Security-Policy": policy(html, nonce) });
      response.end(html);
      return;
    }
    response.writeHead(200, { "Content-Type": type });
    response.end(body);
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}`,
    get fakeConfig() {
      return state.fakeConfig;
    },
    set fakeConfig(value: unknown) {
      state.fakeConfig = value;
    },
    nonces,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}
