/*
 * Writes the result, progress, image, watch and update records, each through the shared
 * write_value. The write_json overloads embed a record as one value in an existing writer, and the
 * serialize_ functions each produce a standalone compact document through compact_text.
 */
#include "records/json/record_writer.hpp"
#include "records/json/writers.hpp"

namespace quorvex::records {

using json_detail::compact_text;
using json_detail::write_value;

void write_json(JsonWriter& writer, const ConversionResult& result) { write_value(writer, result); }
void write_json(JsonWriter& writer, const FailedConversion& failure) { write_value(writer, failure); }
void write_json(JsonWriter& writer, const BatchResult& result) { write_value(writer, result); }
void write_json(JsonWriter& writer, const ConversionProgress& progress) { write_value(writer, progress); }

std::string serialize_conversion_result(const ConversionResult& result) { return compact_text(result); }
std::string serialize_batch_result(const BatchResult& result) { return compact_text(result); }

std::string serialize_batch_outcome(const BatchResult& result) {
    // Wraps the result under a single "Ok" key as {"Ok":{...}}; the inner text matches
    // serialize_batch_result's output.
    return json_text([&](JsonWriter& w) {
        w.begin_object();
        w.key("Ok");
        write_value(w, result);
        w.end_object();
    });
}

std::string serialize_progress(const ConversionProgress& progress) { return compact_text(progress); }
std::string serialize_image_info(const ImageInfo& info) { return compact_text(info); }
std::string serialize_size_estimate(const SizeEstimate& estimate) { return compact_text(estimate); }
std::string serialize_watch_status(const WatchStatus& status) { return compact_text(status); }
std::string serialize_watch_event(const WatchEvent& event) { return compact_text(event); }
std::string serialize_update_check_result(const UpdateCheckResult& result) { return compact_text(result); }

}  // namespace quorvex::records
