#pragma once
// The test-only calls a scenario makes through the page's bridge, as
// {kind: "e2e.<name>", ...}; tests/e2e/scenarios/lib.js wraps each of them.
//   e2e.log        {text}          logs "e2e log: <text>"
//   e2e.dialogs    {answers}       queues dialog answers: a path, a list of
//                                  paths, or null (cancelled), one per dialog
//   e2e.asked      {}              the dialogs asked for so far
//   e2e.readFile   {path}          the file's text, or null when missing
//   e2e.fileInfo   {path}          {exists, isFile, isDirectory, size}
//   e2e.listDir    {path}          the sorted entry names, or null
//   e2e.copyFile   {from, to}      copies a file (replacing one there)
//   e2e.paths      {}              {settings}: the settings file's path
//   e2e.screenshot {name}          writes <artefacts>/<name>.png of the page
//                                  as shown; answers with its path
//   e2e.expectPageEnd {result}     the phase's result should the page end for
//                                  good (its web process ends, no reload)
//   e2e.reload     {}              loads the page anew once this call is
//                                  answered; the script runs again from the top
//   e2e.calls      {}              the number of page calls so far, all kinds

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "dialog_double.hpp"
#include "app/desktop/bridge_router.hpp"
#include "platform/window/web_window.hpp"

namespace quorvex::e2e {

struct NativeCallContext {
    DialogDouble* dialogs = nullptr;
    std::weak_ptr<window::WebWindow> window;
    std::string artefacts;
    std::string result_at_page_end;  // JSON, from e2e.expectPageEnd
    std::function<void()> reload_page;  // main thread
    std::uint64_t calls = 0;            // every page call seen, this one included
};

// Answers the call when its kind starts with "e2e."; false otherwise.
bool handle_native_call(NativeCallContext& context, const std::string& message_json, desktop::CallReply& reply);

}  // namespace quorvex::e2e
