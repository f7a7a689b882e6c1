#include "records/json/writers.hpp"

namespace quorvex::records {

void write_json(JsonWriter& writer, const ConversionResult& result) {
    writer.begin_object();
    writer.key("outputPath");
    writer.string(result.outputPath);
    writer.key("originalSize");
    writer.u64(result.originalSize);
    writer.key("newSize");
    writer.u64(result.newSize);
    writer.key("reductionPercent");
    writer.f64(result.reductionPercent);
    writer.key("width");
    writer.u64(result.width);
    writer.key("height");
    writer.u64(result.height);
    writer.key("durationMs");
    writer.u64(result.durationMs);
    writer.end_object();
}

void write_json(JsonWriter& writer, const FailedConversion& failure) {
    writer.begin_object();
    writer.key("path");
    writer.string(failure.path);
    writer.key("error");
    writer.string(failure.error);
    writer.end_object();
}

void write_json(JsonWriter& writer, const BatchResult& result) {
    writer.begin_object();
    writer.key("successful");
    writer.begin_array();
    for (const auto& success : result.successful) write_json(writer, success);
    writer.end_array();
    writer.key("failed");
    writer.begin_array();
    for (const auto& failure : result.failed) write_json(writer, failure);
    writer.end_array();
    writer.key("totalOriginalSize");
    writer.u64(result.totalOriginalSize);
    writer.key("totalNewSize");
    writer.u64(result.totalNewSize);
    writer.key("totalBytesSaved");
    writer.u64(result.totalBytesSaved);
    writer.key("totalDurationMs");
    writer.u64(result.totalDurationMs);
    writer.end_object();
}

void write_json(JsonWriter& writer, const ConversionProgress& progress) {
    writer.begin_object();
    writer.key("currentFile");
    writer.string(progress.currentFile);
    writer.key("currentIndex");
    writer.u64(progress.currentIndex);
    writer.key("totalFiles");
    writer.u64(progress.totalFiles);
    writer.key("percent");
    writer.f64(progress.percent);
    writer.key("status");
    writer.string(progress.status);
    writer.key("bytesSaved");
    writer.u64(progress.bytesSaved);
    writer.end_object();
}

std::string serialize_conversion_result(const ConversionResult& result) {
    return json_text([&](JsonWriter& w) { write_json(w, result); });
}

std::string serialize_batch_result(const BatchResult& result) {
    return json_text([&](JsonWriter& w) { write_json(w, result); });
}

std::string serialize_batch_outcome(const BatchResult& result) {
    return json_text([&](JsonWriter& w) {
        w.begin_object();
        w.key("Ok");
        write_json(w, result);
        w.end_object();
    });
}

std::string serialize_progress(const ConversionProgress& progress) {
    return json_text([&](JsonWriter& w) { write_json(w, progress); });
}

}  // namespace quorvex::records
