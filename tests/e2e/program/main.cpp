// The desktop program as the end-to-end tests run it: the same start-up, with
// the scenario script, the dialog double and the test-only page calls added.
#include <string>
#include <vector>

#include "app/desktop/startup.hpp"
#include "platform/memory/process_memory.hpp"
#include "scenario_hooks.hpp"

int main(int argc, char** argv) {
    quorvex::platform::set_up_process_memory();
    std::vector<std::string> args(argv, argv + argc);
    quorvex::desktop::run(quorvex::desktop::initial_file_from_args(args), quorvex::e2e::scenario_hooks());
}
