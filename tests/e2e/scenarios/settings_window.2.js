// After the restart the page takes its theme from its own storage, not from the
// settings file (which the reset set back to "system").
await waitForRole("navigation", "Main");
check("settings file says system", (await readSettings())?.theme === "system", await readSettings());
check("page starts dark", document.documentElement.classList.contains("dark"), document.documentElement.className);
await waitForRole("button", "Switch theme — currently dark");
await click("button", "Open settings");
await waitForRole("dialog", "SETTINGS");
check("opens on GENERAL", byRole("tab", "GENERAL")?.getAttribute("aria-selected") === "true", null);
await click("tab", "ABOUT");
await waitForText("VERSION 1.0.2");
await shot("about");
