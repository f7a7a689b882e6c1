/*
 * Turns a WatchStatus into a JSON object with camel-case keys.
 */
#include "watch/state/watch_status.hpp"

#include "records/json_write.hpp"

namespace quorvex::watch {

std::string serialize_watch_status(const WatchStatus& status) {
    return records::json_text([&](records::JsonWriter& w) {
        w.begin_object();
        w.key("watchDir");
        w.string(status.watchDir);
        w.key("outputDir");
        w.string(status.outputDir);
        w.key("recursive");
        w.boolean(status.recursive);
        w.key("processedCount");
        // Both counts are written as unsigned 64-bit numbers.
        w.u64(status.processedCount);
        w.key("errorCount");
        w.u64(status.errorCount);
        w.end_object();
    });
}

}  // namespace quorvex::watch
