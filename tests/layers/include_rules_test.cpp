// Dependencies point down: no folder includes a layer above it (the page's
// own rule is ui/src/layout.test.ts).
//   desktop/console  src/app, cli
//   commands         src/converter/commands, src/converter/state, src/watch, src/integration
//   storage          src/storage
//   engine           src/converter/formats, src/converter/metadata
//   records/common   src/records, src/common, src/platform

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex {
namespace {

namespace fs = std::filesystem;

struct Rule {
    const char* folder;  // below the source tree's root
    std::vector<std::string_view> forbidden;  // include path prefixes
};

const std::vector<std::string_view> kAboveCommands = {"app/", "cli/", "lib/"};
const std::vector<std::string_view> kAboveStorage = {"app/", "cli/", "lib/", "converter/commands/", "converter/state/",
                                                     "watch/", "integration/"};
const std::vector<std::string_view> kAboveEngine = {"app/",   "cli/",         "lib/",    "converter/commands/",
                                                    "converter/state/", "watch/", "integration/", "storage/"};
const std::vector<std::string_view> kAboveRecords = {"app/",   "cli/",         "lib/",     "converter/",
                                                     "watch/", "integration/", "storage/"};

const Rule kRules[] = {
    {"src/common", kAboveRecords},
    {"src/records", kAboveRecords},
    {"src/platform", kAboveRecords},
    {"src/converter/formats", kAboveEngine},
    {"src/converter/metadata", kAboveEngine},
    {"src/storage", kAboveStorage},
    {"src/converter/commands", kAboveCommands},
    {"src/converter/state", kAboveCommands},
    {"src/watch", kAboveCommands},
    {"src/integration", kAboveCommands},
    {"src/app", {"cli/", "lib/"}},
    {"cli", {"app/", "lib/"}},
};

bool is_source(const fs::path& path) {
    const auto ext = path.extension();
    return ext == ".hpp" || ext == ".cpp" || ext == ".h" || ext == ".c";
}

// "file:line -> included path" for each include of a forbidden prefix under `rule.folder`.
std::vector<std::string> offenders(const fs::path& root, const Rule& rule) {
    static const std::regex include_line(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(root / rule.folder)) {
        if (!entry.is_regular_file() || !is_source(entry.path())) continue;
        std::ifstream in(entry.path());
        std::string line;
        for (int number = 1; std::getline(in, line); ++number) {
            std::smatch match;
            if (!std::regex_search(line, match, include_line)) continue;
            const std::string target = match[1];
            for (const auto prefix : rule.forbidden) {
                if (target.starts_with(prefix)) {
                    found.push_back(fs::relative(entry.path(), root).string() + ":" + std::to_string(number) +
                                    " -> " + target);
                }
            }
        }
    }
    return found;
}

TEST(IncludeRules, NoFolderIncludesALayerAboveIt) {
    const fs::path root = QUORVEX_SOURCE_DIR;
    for (const auto& rule : kRules) {
        // A renamed folder would make its rule pass vacuously.
        ASSERT_TRUE(fs::is_directory(root / rule.folder)) << rule.folder;
        EXPECT_EQ(offenders(root, rule), std::vector<std::string>{}) << rule.folder;
    }
}

}  // namespace
}  // namespace quorvex
