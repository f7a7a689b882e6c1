#pragma once
// One page call as the shell hands it to the command table.

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

namespace quorvex::app {

// The call's arguments: normally one JSON object; raw bytes are refused with
// the table's "bytes payload" text.
using CallPayload = std::variant<nlohmann::json, std::vector<std::uint8_t>>;

// Answers the page's pending call exactly once: ok = true with a compact JSON
// result text, or ok = false with the error text (plain, not JSON-encoded).
using Responder = std::function<void(bool ok, std::string body)>;

}  // namespace quorvex::app
