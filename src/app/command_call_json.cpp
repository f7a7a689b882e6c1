/*
 * Parses a page call's JSON text through nlohmann's SAX interface, and BoundedDomBuilder fills the
 * DOM by hand from a stack of open containers and their current keys, so nothing recurses. A
 * container that would open below MAX_CALL_NESTING levels is stored as null, its contents are only
 * counted, and the path of the first such cut is kept. parse_call_message accepts that cut only
 * inside a member of "args" and replaces the whole member with a binary marker of a private
 * subtype. is_too_deep_argument recognises that marker, and too_deep_reason gives the error text
 * for it.
 */
#include "app/command_call_json.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace quorvex::app {
namespace {

using nlohmann::json;

// A binary value never comes out of JSON text, so it cannot be forged.
constexpr std::uint8_t kTooDeepSubtype = 0x7d;

// Builds the DOM from parser events; whatever opens below `max_depth`
// containers is skipped (only counted) and stands as null, and the path of
// the first such place (keys, or positions in arrays) is kept.
class BoundedDomBuilder {
public:
    // root_ is a reference to the caller's json, so the builder writes the result straight into it
    // and must not outlive it.
    BoundedDomBuilder(json& root, std::size_t max_depth) : root_(root), max_depth_(max_depth) {}

    bool null() { return scalar(json()); }
    bool boolean(bool value) { return scalar(json(value)); }
    bool number_integer(json::number_integer_t value) { return scalar(json(value)); }
    bool number_unsigned(json::number_unsigned_t value) { return scalar(json(value)); }
    bool number_float(json::number_float_t value, const std::string&) { return scalar(json(value)); }
    bool string(json::string_t& value) { return scalar(json(std::move(value))); }
    bool binary(json::binary_t& value) { return scalar(json(std::move(value))); }
    bool start_object(std::size_t) { return open(json::object()); }
    bool start_array(std::size_t) { return open(json::array()); }
    bool end_object() { return close(); }
    bool end_array() { return close(); }
    bool key(json::string_t& name) {
        // Keys read inside a skipped container are dropped. keys_.back() is the slot of the
        // innermost open object, and place() stores the next value under it.
        if (skipped_ == 0) keys_.back() = std::move(name);
        return true;
    }
    // Returning false stops sax_parse, which then returns false, so parse_call_message answers
    // discarded for any text that is not JSON.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

    const std::optional<std::vector<std::string>>& too_deep_at() const { return too_deep_at_; }

private:
    // A pointer returned for a container stays valid while it is open, because nothing more is
    // added to its parent until it closes. With a duplicate key, the later value overwrites the
    // earlier one in the same slot.
    json* place(json value) {
        if (open_.empty()) {
            root_ = std::move(value);
            return &root_;
        }
        json& parent = *open_.back();
        if (parent.is_array()) {
            parent.push_back(std::move(value));
            return &parent.back();
        }
        json& slot = parent[keys_.back()];
        slot = std::move(value);
        return &slot;
    }
    bool scalar(json value) {
        if (skipped_ == 0) place(std::move(value));
        return true;
    }
    bool open(json container) {
        if (skipped_ > 0) {
            ++skipped_;
            return true;
        }
        // With a limit of 128, the call object opens with open_ empty and is level 1. A container
        // that finds 128 levels already open would be level 129, so it is stored as null and
        // skipping starts at 1.
        if (open_.size() == max_depth_) {
            if (!too_deep_at_) too_deep_at_ = path();
            place(json());
            skipped_ = 1;
            return true;
        }
        open_.push_back(place(std::move(container)));
        keys_.emplace_back();
        return true;
    }
    bool close() {
        // Each nested open while skipping adds one, and each close takes one away. The close that
        // brings skipped_ back to 0 belongs to the cut container, so open_ and keys_ are left
        // untouched for it.
        if (skipped_ > 0) {
            --skipped_;
            return true;
        }
        open_.pop_back();
        keys_.pop_back();
        return true;
    }
    // path() is read before the null is placed, so an array's current size is the index the cut
    // value takes. For {"args":{"img":[[…]]}}, the path begins "args", "img", "0".
    std::vector<std::string> path() const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < open_.size(); ++i)
            out.push_back(open_[i]->is_array() ? std::to_string(open_[i]->size()) : keys_[i]);
        return out;
    }

    json& root_;
    std::size_t max_depth_;
    std::vector<json*> open_;        // the containers being filled, outermost first
    std::vector<std::string> keys_;  // the key being filled in each of them
    std::size_t skipped_ = 0;        // levels open below the limit
    std::optional<std::vector<std::string>> too_deep_at_;
};

}  // namespace

json parse_call_message(std::string_view text) {
    json message;
    BoundedDomBuilder builder(message, MAX_CALL_NESTING);
    if (!json::sax_parse(text, &builder)) return json(json::value_t::discarded);
    const auto& at = builder.too_deep_at();
    if (!at) return message;
    // The cut is kept only when its path starts with "args" and a member name, and both the call
    // and its "args" are objects. A cut anywhere else discards the whole call.
    if (at->size() < 2 || (*at)[0] != "args" || !message.is_object() || !message["args"].is_object())
        return json(json::value_t::discarded);
    // The whole member named second in the path becomes the marker, not only the cut place. A cut
    // under args.image.layers therefore turns args.image into the marker.
    message["args"][(*at)[1]] = json::binary({}, kTooDeepSubtype);
    return message;
}

bool is_too_deep_argument(const json& value) {
    // The subtype is checked as well, so a binary value without this subtype is not taken for the
    // marker.
    return value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == kTooDeepSubtype;
}

std::string too_deep_reason() {
    // With the limit at 128, the text reads "nested deeper than 128 levels".
    return "nested deeper than " + std::to_string(MAX_CALL_NESTING) + " levels";
}

}  // namespace quorvex::app
