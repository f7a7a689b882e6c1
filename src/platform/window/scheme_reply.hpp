#pragma once
// What a custom URI scheme answers for one request of the web view.

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/regular_file.hpp"

namespace quorvex::window {

struct SchemeReply {
    // 200 serves `body` (or `file`); anything else fails the request with `error`.
    int status = 200;
    std::string content_type = "application/octet-stream";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // When set, this open file is streamed instead of `body`, from its start:
    // the one that was decided on, whatever its path leads to since.
    std::optional<FileHandle> file;
    std::string error;
    // When set, the answer is slow to make: it is made by calling this on a
    // worker thread, and the request is finished with it on the main thread.
    std::function<SchemeReply()> deferred;
};

// Given the request's path (as sent, still percent-encoded), answers it. Runs
// on the main thread.
using SchemeHandler = std::function<SchemeReply(const std::string& path)>;

}  // namespace quorvex::window
