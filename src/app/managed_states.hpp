#pragma once
// The desktop program's managed state records, created once at start-up and
// shared by every command task.

#include <filesystem>
#include <optional>

#include "converter/state/converter_state.hpp"
#include "integration/state/integration_state.hpp"
#include "watch/state/watch_state.hpp"

namespace quorvex::app {

struct ManagedStates {
    explicit ManagedStates(std::optional<std::filesystem::path> initial_file)
        : integration(std::move(initial_file)) {}

    converter::ConverterState converter;
    watch::WatchState watch;
    integration::IntegrationState integration;
};

}  // namespace quorvex::app
