#include "watch/worker/watch_event.hpp"

#include "records/json_write.hpp"

namespace quorvex::watch {

namespace {

struct EventWriter {
    records::JsonWriter& w;

    void member(const char* key, const std::string& text) {
        w.key(key);
        w.string(text);
    }
    void operator()(const WatchSuccess& e) {
        member("kind", "success");
        member("inputPath", e.inputPath.string());
        member("outputPath", e.outputPath.string());
        w.key("bytesSaved");
        w.u64(e.bytesSaved);
    }
    void operator()(const WatchSkipped& e) {
        member("kind", "skipped");
        member("inputPath", e.inputPath.string());
        member("reason", e.reason);
    }
    void operator()(const WatchFailure& e) {
        member("kind", "error");
        member("inputPath", e.inputPath.string());
        member("error", e.error);
    }
};

}  // namespace

std::string serialize_watch_event(const WatchEvent& event) {
    return records::json_text([&](records::JsonWriter& w) {
        w.begin_object();
        std::visit(EventWriter{w}, event);
        w.end_object();
    });
}

void emit_watch_event(EventSink& sink, const WatchEvent& event) {
    (void)sink.emit(WATCH_EVENT, serialize_watch_event(event));
}

}  // namespace quorvex::watch
