// The second run of harness: same HOME, no argument.
await waitForSelector("#root > *");
check("no argument this time", E2E.args.length === 0 && E2E.phase === 2, E2E);
check("settings kept over the restart", (await readSettings())?.theme === "dark", await readSettings());
check("copy kept over the restart", (await fileInfo(E2E.home + "/copy.jpg")).isFile, null);
check("a fresh dialog queue", (await post({ kind: "dialog.open", options: {} })) === null, null);
await shot("restarted");
