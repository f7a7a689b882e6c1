/*
 * Turns the command line into a ParseOutcome: a Cli holding a convert or info command with exit
 * code 0, or no command with 0 after printing help or the version, or with 2 after a usage error.
 * Definition owns the CLI11 app, its three subcommands and the fields the parser writes into;
 * build_cli_command wires them up, and parse_command_line then runs a flag pre-check, parses,
 * handles help and version, and finally turns the text values into numbers. Numbers stay text
 * until a validator has bounded them, so the later conversion cannot overflow its field. Every
 * usage error goes through print_usage_error, which adds edit-distance suggestions.
 */
#include "cli_command.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "converter/formats/format_table.hpp"

namespace quorvex::cli {

namespace {

constexpr const char* kAbout = "Quorvex \u2014 image conversion CLI";
constexpr const char* kLongAbout =
    "Convert and inspect images from the command line. Use the GUI (quorvex.exe / quorvex) for interactive use; "
    "this binary is for scripts and CI.";
constexpr const char* kVersionText = "quorvex 1.0.2";

// Values are kept as text by the parser and checked here, so every width
// (u8, u32) gets the same strict rule: decimal digits only, within range.
CLI::Validator unsigned_within(std::uint64_t max) {
    // from_chars on an unsigned type takes decimal digits only, so a sign, space or trailing text
    // fails. The range test comes first, so overflow reports "too large": with max 255, "300" and
    // "99999999999999999999" are too large, while "12a" and "-1" have invalid digits.
    return CLI::Validator(
        [max](std::string& text) -> std::string {
            if (text.empty()) return "cannot parse integer from empty string";
            std::uint64_t value = 0;
            const auto* end = text.data() + text.size();
            auto [ptr, ec] = std::from_chars(text.data(), end, value);
            if (ec == std::errc::result_out_of_range || (ec == std::errc{} && ptr == end && value > max))
                return "number too large to fit in target type: " + text;
            if (ec != std::errc{} || ptr != end) return "invalid digit found in string: " + text;
            return {};
        },
        "");
}

// Rejects an empty argument explicitly, such as a path given as "".
CLI::Validator non_empty_path() {
    return CLI::Validator(
        [](std::string& text) -> std::string { return text.empty() ? "a value is required" : std::string(); }, "");
}

// Ignores parse errors; it is only given text that passed unsigned_within, or the defaults "80",
// "6" and "0".
std::uint64_t to_unsigned(const std::string& text) {
    std::uint64_t value = 0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

// Levenshtein distance kept in one row: diagonal holds the previous row's value at j-1 before it
// is overwritten. E.g. "--qualty" and "--quality" are 1 apart.
std::size_t edit_distance(const std::string& a, const std::string& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// The closest known name to a mistyped word, if it is close enough.
std::string suggestion_for(const std::string& word, const std::vector<std::string>& known) {
    std::string best;
    // Only names fewer than 3 edits away are kept; on a tie the earlier name stays. An exact match
    // returns the word itself, which the caller filters out.
    std::size_t best_distance = 3;
    for (const auto& name : known) {
        const std::size_t d = edit_distance(word, name);
        if (d < best_distance) best_distance = d, best = name;
    }
    return best;
}

bool stderr_is_terminal() { return isatty(STDERR_FILENO) == 1; }

// Keeps the text after the last '/', so only forward slashes are stripped; a null argv[0] gives
// "quorvex_cli".
std::string executable_name(const char* argv0) {
    std::string path = argv0 ? argv0 : "quorvex_cli";
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The parser writes every value into these fields; the number defaults are text and match the
// "[default: ...]" option text.
struct Definition {
    CLI::App app;
    CLI::App* convert = nullptr;
    CLI::App* info = nullptr;
    CLI::App* help = nullptr;
    std::string convert_input, convert_output, format, quality = "80", speed = "6", max_dim = "0";
    bool lossless = false, keep_metadata = false;
    std::string info_input;
    std::vector<std::string> help_topics;
};

// The help page of one command level, with the executable's name in its usage line.
std::string help_text(const Definition& d, const CLI::App* scope) {
    // A subcommand's usage line reads "exe convert" or "exe info"; the top level uses the
    // executable's name alone.
    const std::string name = scope == &d.app ? d.app.get_name() : d.app.get_name() + " " + scope->get_name();
    return scope->get_formatter()->make_help(scope, name, CLI::AppFormatMode::Normal);
}

// Flags take no value: "--lossless=true" is a usage error, whatever the value.
std::optional<std::string> flag_given_a_value(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--") break;
        for (std::string_view flag : {"--lossless=", "--keep-metadata=", "--help=", "--version="})
            if (arg.starts_with(flag)) return std::string(flag.substr(0, flag.size() - 1));
    }
    return std::nullopt;
}

void build_cli_command(Definition& d, const std::string& exe) {
    CLI::App& app = d.app;
    app.name(exe);
    app.description(std::string(kAbout) + "\n\n" + kLongAbout);
    app.set_version_flag("-V,--version", kVersionText, "Print version");
    app.set_help_flag("-h,--help", "Print help");
    // Exactly one subcommand must be given; none at all makes parse throw a ParseError.
    app.require_subcommand(1);
    app.fallthrough(false);
    app.get_formatter()->column_width(34);

    d.convert = app.add_subcommand("convert", "Convert a single image to a different format / quality / size");
    d.convert->set_help_flag("-h,--help", "Print help");
    d.convert->add_option("input", d.convert_input, "Input file path (PNG / JPEG / WebP / BMP / GIF / TIFF)")
        ->required()
        ->type_name("INPUT")
        ->check(non_empty_path());
    d.convert
        ->add_option("output", d.convert_output,
                     "Output file path. Format is inferred from the extension unless `--format` is provided")
        ->required()
        ->type_name("OUTPUT")
        ->check(non_empty_path());
    d.convert->add_option("-f,--format", d.format, "Output format override (avif / webp / png / jpg)")
        ->option_text("FORMAT  [possible values: avif, webp, png, jpg]")
        ->check(CLI::IsMember({"avif", "webp", "png", "jpg"}));
    // The 255 bound matches the 8-bit field the value is cast to; the 1-100 range in the help text
    // is not checked here.
    d.convert->add_option("-q,--quality", d.quality, "Quality (1-100). Ignored for PNG when --lossless is set")
        ->option_text("QUALITY  [default: 80]")
        ->check(unsigned_within(255));
    d.convert->add_option("-s,--speed", d.speed, "Encoder speed/effort (1-10, higher = faster but larger files)")
        ->option_text("SPEED  [default: 6]")
        ->check(unsigned_within(255));
    // disable_flag_override makes CLI11 reject a value given to the flag.
    d.convert->add_flag("--lossless", d.lossless, "Force lossless encoding (only meaningful for PNG / WebP-lossless)")
        ->disable_flag_override();
    d.convert
        ->add_flag("--keep-metadata", d.keep_metadata,
                   "Preserve EXIF/metadata when the output format supports it (otherwise EXIF is stripped, "
                   "matching the GUI's default)")
        ->disable_flag_override();
    d.convert
        ->add_option("--max-dim", d.max_dim,
                     "Optionally cap the longest dimension. Aspect ratio is preserved. Pass 0 or omit to keep the "
                     "source dimensions")
        ->option_text("MAX_DIM  [default: 0]")
        ->check(unsigned_within(4294967295ULL));

    d.info = app.add_subcommand("info", "Print metadata about an image without converting it");
    d.info->set_help_flag("-h,--help", "Print help");
    d.info->add_option("input", d.info_input, "Input file path")->required()->type_name("INPUT")->check(non_empty_path());

    d.help = app.add_subcommand("help", "Print this message or the help of the given subcommand(s)");
    d.help->add_option("command", d.help_topics, "The subcommand whose help to print")->type_name("COMMAND");
}

// The candidates for suggestions; short forms like -q are not among them.
std::vector<std::string> known_words() {
    return {"convert", "info", "help", "--format", "--quality", "--speed", "--lossless", "--keep-metadata",
            "--max-dim", "--help", "--version"};
}

// The parser's own error report: "error: ", the reason, a suggestion when a
// similar name exists, the usage line and a hint to try --help.
void print_usage_error(Definition& d, const CLI::ParseError& error) {
    const bool colour = stderr_is_terminal();
    // Words the top level could not place, such as a mistyped subcommand.
    std::vector<std::string> unknown = d.app.remaining();
    const bool no_subcommand = !d.convert->parsed() && !d.info->parsed() && !d.help->parsed();
    std::string reason = error.what();
    // With no subcommand parsed, a first leftover that is not an option becomes the reason:
    // "quorvex_cli conver a.png" reports "unrecognized subcommand 'conver'" and then suggests
    // 'convert', 1 edit away.
    if (no_subcommand && !unknown.empty() && !unknown.front().starts_with("-"))
        reason = "unrecognized subcommand '" + unknown.front() + "'";

    std::string out = colour ? "\x1b[1;31merror:\x1b[0m " : "error: ";
    out += reason;
    out += "\n";

    for (CLI::App* sub : {d.convert, d.info}) {
        auto extra = sub->remaining();
        unknown.insert(unknown.end(), extra.begin(), extra.end());
    }
    for (const auto& word : unknown) {
        // Drops any "=value", so "--qualty=90" is compared as "--qualty".
        std::string stripped = word.substr(0, word.find('='));
        const std::string similar = suggestion_for(stripped, known_words());
        if (!similar.empty() && similar != stripped) out += "\n  tip: a similar argument exists: '" + similar + "'\n";
    }

    // The usage line follows whichever of convert and info was parsed, and falls back to the top
    // level.
    CLI::App* scope = &d.app;
    for (CLI::App* sub : {d.convert, d.info})
        if (sub->parsed()) scope = sub;
    std::string usage = "Usage: " + d.app.get_name();
    if (scope == d.convert) usage += " convert [OPTIONS] <INPUT> <OUTPUT>";
    else if (scope == d.info) usage += " info <INPUT>";
    else usage += " [OPTIONS] <COMMAND>";
    out += "\n" + usage + "\n\nFor more information, try '--help'.\n";
    std::fputs(out.c_str(), stderr);
}

}  // namespace

ParseOutcome parse_command_line(int argc, char** argv) {
    Definition d;
    build_cli_command(d, executable_name(argc > 0 ? argv[0] : nullptr));

    // No arguments at all prints the top-level help to stderr and exits with 2, not 0.
    if (argc <= 1) {
        std::cerr << help_text(d, &d.app);
        return {std::nullopt, 2};
    }
    if (auto flag = flag_given_a_value(argc, argv)) {
        print_usage_error(d, CLI::ParseError("unexpected value for flag '" + *flag + "': it takes no value", 2));
        return {std::nullopt, 2};
    }

    try {
        d.app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        CLI::App* scope = &d.app;
        for (CLI::App* sub : {d.convert, d.info})
            if (sub->parsed()) scope = sub;
        std::cout << help_text(d, scope);
        return {std::nullopt, 0};
    } catch (const CLI::CallForVersion&) {
        std::cout << kVersionText << "\n";
        return {std::nullopt, 0};
    } catch (const CLI::ParseError& error) {
        print_usage_error(d, error);
        return {std::nullopt, 2};
    }

    // Each topic replaces the scope, so the last one wins; "help" with no topic prints the
    // top-level page.
    if (d.help->parsed()) {
        CLI::App* scope = &d.app;
        for (const auto& topic : d.help_topics) {
            if (topic == "convert") scope = d.convert;
            else if (topic == "info") scope = d.info;
            else {
                print_usage_error(d, CLI::ParseError("unrecognized subcommand '" + topic + "'", 2));
                return {std::nullopt, 2};
            }
        }
        std::cout << help_text(d, scope);
        return {std::nullopt, 0};
    }

    // Otherwise convert is the parsed subcommand, since exactly one is required and help returned
    // above.
    if (d.info->parsed()) return {Cli{InfoCommand{std::filesystem::path(d.info_input)}}, 0};

    ConvertCommand c;
    c.input = d.convert_input;
    c.output = d.convert_output;
    c.format = converter::output_format_from_name(d.format);
    // The validators capped quality and speed at 255 and max_dim at the 32-bit maximum, so these
    // casts keep every value.
    c.quality = static_cast<std::uint8_t>(to_unsigned(d.quality));
    c.speed = static_cast<std::uint8_t>(to_unsigned(d.speed));
    c.lossless = d.lossless;
    c.keep_metadata = d.keep_metadata;
    c.max_dim = static_cast<std::uint32_t>(to_unsigned(d.max_dim));
    return {Cli{std::move(c)}, 0};
}

}  // namespace quorvex::cli
