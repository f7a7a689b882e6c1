#pragma once
// Shows a local file or folder with the desktop's default handler. The
// desktop shell opens it for real; tests record what was asked.

#include <string>

#include "common/error.hpp"

namespace quorvex {

class PathOpener {
public:
    virtual ~PathOpener() = default;
    virtual Status open_local_path(const std::string& path) = 0;
};

}  // namespace quorvex
