// timeout: 60
// After a restart with a stored history entry the page cannot read (stored by
// page_layout.1.js): the history shows the readable entry, and CLEAR empties it.
await waitForSelector("#root > *");
await click("button", "HISTORY");
await waitForRole("heading", "CONVERSION HISTORY");
await waitForText("storm.jpg");
check("the unreadable entry is left out", !byText("broken.png"), null);
const total = document.querySelector("[data-testid=history-total-files] .history-total-value")?.textContent;
check("one entry counted", total === "1", total);
await shot("history");
await click("button", "Clear all history");
await click("button", "CLEAR ALL");
await waitForText("NO HISTORY YET");
check("the stored list is empty", JSON.parse(localStorage.getItem("quorvex-history")).state.entries.length === 0, null);
