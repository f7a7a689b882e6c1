/*
 * Gives the written names of the conversion enumerations and writes conversion options and resize
 * modes as JSON. Each name function indexes its table by the enumerator's numeric value, so every
 * table must list names in enumerator order. Options go through the shared write_value; resize
 * modes use the hand-written writer below.
 */
#include "records/json/enum_names.hpp"
#include "records/json/record_writer.hpp"
#include "records/json/resize_rule.hpp"
#include "records/json/writers.hpp"

namespace quorvex::records {

std::string_view format_name(OutputFormat format) { return name_of(format); }

std::string_view chroma_name(ChromaSubsampling chroma) {
    return json_detail::kChromaNames[static_cast<std::size_t>(chroma)];
}

std::string_view algorithm_name(ResizeAlgorithm algorithm) {
    return json_detail::kAlgorithmNames[static_cast<std::size_t>(algorithm)];
}

std::string_view theme_name(Theme theme) { return json_detail::kThemeNames[static_cast<std::size_t>(theme)]; }

std::string_view resize_tag(ResizeMode::Kind kind) { return json_detail::kResizeTags[static_cast<std::size_t>(kind)]; }

// Writes the tag under "type" first, then only the members the kind uses. Members a and b are
// generic slots whose keys depend on the kind: FitWithin with a=800 and b=600 gives
// "max_width":800,"max_height":600, while None writes the tag alone.
void write_json(JsonWriter& writer, const ResizeMode& resize) {
    using Kind = ResizeMode::Kind;
    writer.begin_object();
    writer.key("type");
    writer.string(resize_tag(resize.kind));
    const auto member = [&](std::string_view key, std::uint32_t value) {
        writer.key(key);
        writer.u64(value);
    };
    switch (resize.kind) {
        case Kind::None: break;
        case Kind::Percentage: member("value", resize.a); break;
        case Kind::Exact:
        case Kind::Cover:
            member("width", resize.a);
            member("height", resize.b);
            break;
        case Kind::FitWithin:
            member("max_width", resize.a);
            member("max_height", resize.b);
            break;
        case Kind::Width: member("width", resize.a); break;
        case Kind::Height: member("height", resize.a); break;
    }
    writer.end_object();
}

void write_json(JsonWriter& writer, const ConversionOptions& options) { json_detail::write_value(writer, options); }

std::string serialize_options(const ConversionOptions& options) {
    // json_text uses the compact layout by default.
    return json_text([&](JsonWriter& w) { write_json(w, options); });
}

}  // namespace quorvex::records
