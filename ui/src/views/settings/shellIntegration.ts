// Where the file-menu entry can be offered, and how its help line names the menu.

/** The native side offers the entry on Windows (Explorer) and on Linux (the file manager). */
export function shellIntegrationOffered(userAgent: string): boolean {
  const agent = userAgent.toLowerCase();
  return agent.includes("windows") || agent.includes("linux");
}

export function shellIntegrationHelp(userAgent: string): string {
  const menu = userAgent.toLowerCase().includes("windows") ? "an Explorer context-menu entry" : "an entry to the file manager's right-click menu";
  return `Adds ${menu} for PNG / JPG / WebP / AVIF / HEIC / and other supported formats. Per-user (no admin needed). Removable any time.`;
}
