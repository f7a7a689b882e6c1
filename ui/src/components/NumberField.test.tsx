import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { NumberField } from "./NumberField";

afterEach(cleanup);

// Two rules for an empty or unreadable field: a fallback number, or no value at all.
const orOne = (text: string) => {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) || value === 0 ? 1 : value;
};
const orNothing = (text: string) => {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? null : value;
};

let used: number | null = null;
function Form({ start, read }: { start: number | null; read: (text: string) => number | null }) {
  const [value, setValue] = useState(start);
  used = value;
  return (
    <>
      <NumberField aria-label="Max W" value={value} read={read} onChange={setValue} />
      <button type="button" onClick={() => setValue(1080)}>
        preset
      </button>
    </>
  );
}

const field = () => screen.getByRole("spinbutton", { name: "Max W" }) as HTMLInputElement;

/** The field's text after each keystroke, as the browser reports it ("-" alone reads as ""). */
function type(steps: string[]) {
  act(() => field().focus());
  for (const text of steps) fireEvent.change(field(), { target: { value: text } });
}

describe("typing into a number field", () => {
  it.each([
    ["cleared, then 500", orOne, 1920, ["", "5", "50", "500"], "500", 500, "500"],
    ["cleared and left", orOne, 1920, [""], "", 1, "1"],
    ["cleared, then -5", orOne, 1920, ["", "-5"], "-5", -5, "-5"],
    ["0 typed", orOne, 1920, ["0"], "0", 1, "1"],
    ["a fraction", orNothing, 800, ["12.7"], "12.7", 12, "12"],
    ["cleared where empty means none", orNothing, 800, [""], "", null, ""],
    ["typed into an empty field", orNothing, null, ["3", "30"], "30", 30, "30"],
  ])("%s", (_, read, start, steps, whileTyping, value, afterLeaving) => {
    render(<Form start={start} read={read} />);
    type(steps);
    expect(field().value).toBe(whileTyping);
    expect(used).toBe(value);
    act(() => field().blur());
    expect(field().value).toBe(afterLeaving);
    expect(used).toBe(value);
  });

  it("shows a value set from elsewhere once it is not being edited", () => {
    render(<Form start={1920} read={orOne} />);
    type(["", "7"]);
    act(() => field().blur());
    fireEvent.click(screen.getByRole("button", { name: "preset" }));
    expect(field().value).toBe("1080");
    type(["10805"]);
    expect(used).toBe(10805);
  });
});
