#pragma once
// The one error type of the project: a chain of context messages, outermost
// first, passed upwards with std::expected. Each layer wraps the error of the
// layer below with a short message ("Failed to decode image", ...).

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvex {

class Error {
public:
    Error() = default;
    explicit Error(std::string message) { chain_.push_back(std::move(message)); }

    // Wraps this error in an outer context message, which becomes the outermost.
    Error& context(std::string message) &;
    Error&& context(std::string message) &&;

    // The messages, outermost first.
    const std::vector<std::string>& chain() const noexcept { return chain_; }
    // The outermost message, or "" for an empty error.
    const std::string& outermost() const noexcept;
    // The innermost message, or "" for an empty error.
    const std::string& innermost() const noexcept;
    // The whole chain joined by ": ".
    std::string joined() const;
    // Joined with another separator (for example "\n  caused by: ").
    std::string joined(std::string_view separator) const;

    bool operator==(const Error&) const = default;

private:
    std::vector<std::string> chain_;
};

// A value or the error that prevented it. [[nodiscard]], so that a call whose
// error goes unlooked-at does not compile quietly; a call that means to drop
// one says so with (void).
template <class T>
class [[nodiscard]] Result : public std::expected<T, Error> {
    using Base = std::expected<T, Error>;

public:
    using Base::Base;
    Result() = default;
    Result(const Result&) = default;
    Result(Result&&) = default;
    // Copies of a non-const result stay copies (std::expected's converting
    // constructor would otherwise take it as a value for T = bool).
    Result(Result& other) : Base(static_cast<const Base&>(other)) {}
    Result& operator=(const Result&) = default;
    Result& operator=(Result&&) = default;
};
using Status = Result<void>;

// An error result with one message: `return fail("Unsupported input format: " + ext);`
inline std::unexpected<Error> fail(std::string message) {
    return std::unexpected<Error>(Error(std::move(message)));
}

// An error result wrapping an existing error in another context message.
inline std::unexpected<Error> fail(Error inner, std::string context) {
    return std::unexpected<Error>(std::move(inner).context(std::move(context)));
}

// Adds context to the error of a result and passes a value through untouched.
// (GCC 12's std::expected has no transform_error/and_then; use this instead.)
template <class T>
Result<T> with_context(Result<T> result, std::string message) {
    if (!result) result.error().context(std::move(message));
    return result;
}

}  // namespace quorvex
