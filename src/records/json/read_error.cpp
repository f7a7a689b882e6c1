/*
 * Keeps the first failure: fail and fail_at record only while nothing has failed, and place adds a
 * position only to a failure that lacks one.
 */
#include "records/json/read_error.hpp"

#include <utility>

namespace quorvex::records::json_detail {

bool ReadError::fail(std::string message) {
    if (!failed_) {
        failed_ = true;
        message_ = std::move(message);
    }
    return false;
}

bool ReadError::fail_at(std::string message, TextPosition position) {
    if (!failed_) {
        failed_ = true;
        positioned_ = true;
        message_ = std::move(message);
        position_ = position;
    }
    return false;
}

void ReadError::place(TextPosition position) {
    if (failed_ && !positioned_) {
        positioned_ = true;
        position_ = position;
    }
}

std::string ReadError::text() const {
    if (!positioned_) return message_;
    return message_ + " at line " + std::to_string(position_.line) + " column " + std::to_string(position_.column);
}

}  // namespace quorvex::records::json_detail
