#pragma once
// What the end-to-end program adds to the shell, driven by the environment
// that tests/e2e/run_scenario.sh sets:
//   QUORVEX_E2E_SCRIPT     a file holding the body of an async function, run
//                          in the page once it has first loaded; "e2e script
//                          started" is logged as it starts and its value as
//                          "e2e result: <json>" (or "e2e script failed: ...")
//   QUORVEX_E2E_ARTEFACTS  the folder screenshots are written to
//   QUORVEX_E2E_CLOSE_FILE the window closes once this file exists (the
//                          runner creates it after its own checks); unset,
//                          it closes as soon as the script has settled
// The page's open and save dialogs answer from a queue (DialogDouble), and
// calls of kind "e2e.*" reach the test-only services of native_calls.cpp.

#include "app/desktop/startup.hpp"

namespace quorvex::e2e {

desktop::StartupHooks scenario_hooks();

}  // namespace quorvex::e2e
