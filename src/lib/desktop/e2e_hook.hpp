#pragma once
// Automation for the end-to-end test, enabled only by the environment:
// QUORVEX_E2E_SCRIPT names a file holding the body of an async function that
// runs in the page once it has loaded ("e2e script started" is logged as it
// starts); its value is logged as
// "e2e result: <json>" (target quorvex_lib::e2e), then the window closes
// after QUORVEX_E2E_CLOSE_DELAY_MS milliseconds (default 0).

#include <memory>

#include "platform/window/web_window.hpp"

namespace quorvex::desktop {

bool e2e_requested();
// Runs the script once; later calls do nothing. Main thread.
void run_e2e_script(const std::shared_ptr<window::WebWindow>& window);

}  // namespace quorvex::desktop
