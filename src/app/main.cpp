// Desktop program entry: the optional file to open, then the application.
#include <string>
#include <vector>

#include "app/desktop/startup.hpp"
#include "platform/memory/process_memory.hpp"

int main(int argc, char** argv) {
    quorvex::platform::set_up_process_memory();
    std::vector<std::string> args(argv, argv + argc);
    quorvex::desktop::run(quorvex::desktop::initial_file_from_args(args));
}
