#pragma once
// The shared corpus of real images: beside the clone, or where the
// QUORVEX_CORPUS_DIR environment variable says (a worktree elsewhere).

#include <cstdlib>
#include <filesystem>

namespace quorvex::test {

inline std::filesystem::path corpus_dir() {
    if (const char* dir = std::getenv("QUORVEX_CORPUS_DIR")) return dir;
    return QUORVEX_CORPUS_DIR;
}

}  // namespace quorvex::test
