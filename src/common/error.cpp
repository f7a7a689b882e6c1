/*
 * Implements Error's context chain: each context call inserts its message at the front, so the
 * chain reads outermost first, and joined concatenates it in that order, e.g. "Failed to decode
 * image: No such file".
 */
#include "common/error.hpp"

namespace quorvex {

namespace {
// outermost and innermost return this on an empty chain, so they can still return a reference.
const std::string kEmpty;
}

Error& Error::context(std::string message) & {
    chain_.insert(chain_.begin(), std::move(message));
    return *this;
}

Error&& Error::context(std::string message) && {
    chain_.insert(chain_.begin(), std::move(message));
    return std::move(*this);
}

const std::string& Error::outermost() const noexcept { return chain_.empty() ? kEmpty : chain_.front(); }

const std::string& Error::innermost() const noexcept { return chain_.empty() ? kEmpty : chain_.back(); }

std::string Error::joined() const { return joined(": "); }

std::string Error::joined(std::string_view separator) const {
    std::string out;
    for (std::size_t i = 0; i < chain_.size(); ++i) {
        if (i) out += separator;
        out += chain_[i];
    }
    return out;
}

}  // namespace quorvex
