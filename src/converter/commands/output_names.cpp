/*
 * Builds output names from input paths and checks a run's planned outputs for two problems: two
 * entries writing one path, and an output that is another entry's input. The stem and path helpers
 * only work on strings. The clash check compares normalized path text. The over-input check uses
 * stat, so it sees through symbolic and hard links, but it only sees files that already exist.
 */
#include "converter/commands/output_names.hpp"

#include <sys/stat.h>

#include <map>
#include <unordered_map>
#include <utility>

#include "common/text.hpp"

namespace quorvex::converter {

std::string output_stem_of(std::string_view input_path) {
    std::string trimmed(input_path);
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    const std::filesystem::path name = std::filesystem::path(trimmed).filename();
    // Empty, "." and ".." names fall back to "output", as does a stem that is not valid UTF-8.
    if (name.empty() || name == "." || name == "..") return "output";
    // stem() drops only the last extension: "photos/cat.tar.gz" gives "cat.tar".
    const std::string stem = name.stem().string();
    if (stem.empty() || !is_valid_utf8(stem)) return "output";
    return stem;
}

std::filesystem::path output_path_for(std::string_view output_dir, std::string_view stem, std::string_view suffix,
                                      records::OutputFormat format) {
    std::string name;
    // The 5 extra bytes cover the dot and a short extension; a longer one only grows the string.
    name.reserve(stem.size() + suffix.size() + 5);
    name.append(stem).append(suffix).append(".").append(records::extension_of(format));
    return std::filesystem::path(output_dir) / name;
}

std::vector<std::optional<std::size_t>> find_output_clashes(const std::vector<std::filesystem::path>& outputs) {
    std::vector<std::optional<std::size_t>> clashes(outputs.size());
    std::unordered_map<std::string, std::size_t> first_by_path;
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        // lexically_normal makes "out/./a.png" and "out/a.png" equal, but no links are resolved
        // and a relative and an absolute spelling still differ. Each later duplicate points at the
        // first index, so a third copy also points at 0.
        const auto [it, inserted] = first_by_path.try_emplace(outputs[i].lexically_normal().string(), i);
        if (!inserted) clashes[i] = it->second;
    }
    return clashes;
}

std::vector<bool> find_outputs_over_inputs(const std::vector<std::filesystem::path>& outputs,
                                           const std::vector<std::string>& inputs) {
    // One file, however it is reached, has one device and inode number.
    using FileId = std::pair<dev_t, ino_t>;
    const auto id_of = [](const char* path) -> std::optional<FileId> {
        struct stat st {};
        // A path that cannot be stat'ed, such as an output not yet written, has no id and so never
        // counts as over an input.
        if (::stat(path, &st) != 0) return std::nullopt;
        return FileId{st.st_dev, st.st_ino};
    };
    // A multimap, since several inputs may be one file reached by different paths.
    std::multimap<FileId, std::size_t> input_entries;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (const auto id = id_of(inputs[i].c_str())) input_entries.emplace(*id, i);

    std::vector<bool> over_input(outputs.size(), false);
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        const auto id = id_of(outputs[i].c_str());
        if (!id) continue;
        const auto [first, last] = input_entries.equal_range(*id);
        for (auto it = first; it != last; ++it)
            if (it->second != i) over_input[i] = true;
    }
    return over_input;
}

}  // namespace quorvex::converter
