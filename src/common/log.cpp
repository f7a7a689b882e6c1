#include "common/log.hpp"

#include <memory>
#include <mutex>

namespace quorvex::log {

namespace {
// The sink is swapped rarely and read on every record; a shared_ptr copy under
// a short lock lets a record be written while another thread replaces the sink.
std::mutex g_mutex;
std::shared_ptr<const Sink> g_sink;
}  // namespace

void set_sink(Sink sink) {
    auto next = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    std::lock_guard lock(g_mutex);
    g_sink = std::move(next);
}

void write(Level level, std::string_view target, std::string_view message) {
    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard lock(g_mutex);
        sink = g_sink;
    }
    if (sink) (*sink)(level, target, message);
}

}  // namespace quorvex::log
