// Compact JSON forms of ImageInfo and SizeEstimate.

#include "converter/commands/image_info.hpp"
#include "records/json_write.hpp"

namespace quorvex::converter {

// One object with the keys in this fixed order; the width and height are widened to u64, and
// "format" carries the extension that get_image_info stored.
std::string serialize_image_info(const ImageInfo& info) {
    return records::json_text([&](records::JsonWriter& writer) {
        writer.begin_object();
        writer.key("path");
        writer.string(info.path);
        writer.key("name");
        writer.string(info.name);
        writer.key("width");
        writer.u64(info.width);
        writer.key("height");
        writer.u64(info.height);
        writer.key("size");
        writer.u64(info.size);
        writer.key("format");
        writer.string(info.format);
        writer.key("hasAlpha");
        writer.boolean(info.hasAlpha);
        writer.key("bitDepth");
        writer.u64(info.bitDepth);
        writer.end_object();
    });
}

// estimatedReduction is the only floating-point value, a percentage written with f64; the other
// three are integers.
std::string serialize_size_estimate(const SizeEstimate& estimate) {
    return records::json_text([&](records::JsonWriter& writer) {
        writer.begin_object();
        writer.key("estimatedSize");
        writer.u64(estimate.estimatedSize);
        writer.key("estimatedReduction");
        writer.f64(estimate.estimatedReduction);
        writer.key("outputWidth");
        writer.u64(estimate.outputWidth);
        writer.key("outputHeight");
        writer.u64(estimate.outputHeight);
        writer.end_object();
    });
}

}  // namespace quorvex::converter
