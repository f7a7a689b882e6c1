#pragma once
// Output file names of batch, multi-size and watch runs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "records/conversion_options.hpp"

namespace quorvex::converter {

// The input's file name without its last extension, when there is one and it
// is valid UTF-8; "output" otherwise.
std::string output_stem_of(std::string_view input_path);

// `output_dir` joined with stem + suffix + "." + the format's extension.
std::filesystem::path output_path_for(std::string_view output_dir, std::string_view stem, std::string_view suffix,
                                      records::OutputFormat format);

// For each output path, the index of the earlier entry with the same path, if
// any. Two entries of one run must never write the same file concurrently.
std::vector<std::optional<std::size_t>> find_output_clashes(const std::vector<std::filesystem::path>& outputs);

// For each output path, whether it is (links resolved, hard links too) the
// file of another entry of `inputs`: writing it would replace an input of the
// same run. An output that is its own entry's input is left to the engine,
// which refuses it with its own message.
std::vector<bool> find_outputs_over_inputs(const std::vector<std::filesystem::path>& outputs,
                                           const std::vector<std::string>& inputs);

}  // namespace quorvex::converter
