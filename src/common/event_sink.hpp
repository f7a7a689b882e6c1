#pragma once
// Where long-running work reports to whoever listens: an event name and a
// compact JSON payload. The desktop shell delivers events to the page; tests
// and the test driver capture them.

#include <string>
#include <string_view>

namespace quorvex {

class EventSink {
public:
    virtual ~EventSink() = default;
    // Callable from any thread. Returns false when the event could not be
    // delivered.
    virtual bool emit(std::string_view event, std::string payload_json) = 0;
};

}  // namespace quorvex
