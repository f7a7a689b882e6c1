#pragma once
// Counts the script contexts WebKit makes in this process: it makes one to
// read a script message or a script's result into values, and the window
// process must never start its script engine (it has faulted the window).
// Link script_contexts.cpp into the executable itself (not a static library),
// so that its definitions stand in for the library's.

namespace quorvex::test {

int script_contexts_made();

}  // namespace quorvex::test
