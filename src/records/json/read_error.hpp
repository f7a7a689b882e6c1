#pragma once
// The error of one read. The first failure wins; a failure found in text
// carries the line and column where the reader stood when it was placed.

#include <cstddef>
#include <string>

namespace quorvex::records::json_detail {

struct TextPosition {
    std::size_t line = 0;    // 1-based
    std::size_t column = 0;  // bytes since the line's start, up to the reader
};

class ReadError {
public:
    bool failed() const noexcept { return failed_; }
    bool positioned() const noexcept { return positioned_; }
    const std::string& message() const noexcept { return message_; }

    // Records a failure without a place (a record's own complaint). Always
    // returns false so that readers can `return error.fail(...)`.
    bool fail(std::string message);
    // Records a failure at a text position (syntax errors).
    bool fail_at(std::string message, TextPosition position);
    // Gives a failure without a place the position where it surfaced.
    void place(TextPosition position);

    // The message, with " at line {l} column {c}" when it has a place.
    std::string text() const;

private:
    bool failed_ = false;
    bool positioned_ = false;
    std::string message_;
    TextPosition position_;
};

}  // namespace quorvex::records::json_detail
