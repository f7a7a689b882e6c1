/*
 * Builds the per-serve security header and the matching HTML rewrite. complete_policy parses the
 * base policy into directives, adds script-src and style-src when absent and makes sure each holds
 * 'self'. It then appends the script hashes and a 'nonce-N' source and joins the directives with
 * "; ". apply_style_nonce writes the same N into each inline style tag's nonce attribute, so
 * callers must pass one value to both, as taken from fresh_nonce.
 */
#include "app/desktop/security_policy.hpp"

#include <algorithm>
#include <cctype>
#include <random>

namespace quorvex::desktop {

namespace {

struct Directive {
    std::string name;
    std::vector<std::string> sources;
};

// Any run of whitespace separates words; leading, trailing or repeated spaces give no empty words.
std::vector<std::string> split_words(std::string_view text) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        std::size_t start = i;
        while (i < text.size() && !std::isspace(static_cast<unsigned char>(text[i]))) ++i;
        if (i > start) words.emplace_back(text.substr(start, i - start));
    }
    return words;
}

std::vector<Directive> parse_policy(std::string_view policy) {
    std::vector<Directive> directives;
    std::size_t start = 0;
    // The <= also parses the text after the last ';'. Empty segments such as ";;" and an empty
    // policy give no directives, and repeated names stay separate entries. "default-src 'self';
    // img-src data:" gives two directives.
    while (start <= policy.size()) {
        std::size_t end = policy.find(';', start);
        if (end == std::string_view::npos) end = policy.size();
        auto words = split_words(policy.substr(start, end - start));
        if (!words.empty()) {
            Directive d{words.front(), {}};
            d.sources.assign(words.begin() + 1, words.end());
            directives.push_back(std::move(d));
        }
        start = end + 1;
    }
    return directives;
}

// Finds the first directive with exactly this name, or appends an empty one. The reference points
// into the vector and is valid only until the next call that appends.
Directive& directive(std::vector<Directive>& directives, const std::string& name) {
    auto it = std::find_if(directives.begin(), directives.end(), [&](const Directive& d) { return d.name == name; });
    if (it != directives.end()) return *it;
    directives.push_back({name, {}});
    return directives.back();
}

void add_source(Directive& d, const std::string& source) {
    if (std::find(d.sources.begin(), d.sources.end(), source) == d.sources.end()) d.sources.push_back(source);
}

void ensure_self(Directive& d) {
    if (std::find(d.sources.begin(), d.sources.end(), "'self'") == d.sources.end())
        d.sources.insert(d.sources.begin(), "'self'");
}

// Lowers the text at `at` and compares it with `word`, which must already be lower case; false
// when the text is too short.
bool iequal_prefix(std::string_view text, std::size_t at, std::string_view word) {
    if (at + word.size() > text.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
    }
    return true;
}

// Rewrites the attributes of one start tag, replacing the value of `nonce`.
std::string with_nonce(std::string_view tag, const std::string& value) {
    // tag is "<style ...>"; scan attribute by attribute so quoted text is not mistaken for a name.
    std::string out;
    // Callers pass only tags beginning "<style" plus space or '>', so these six characters are
    // copied as they are.
    std::size_t i = 6;  // after "<style"
    out.append(tag.substr(0, i));
    while (i < tag.size()) {
        char c = tag[i];
        if (std::isspace(static_cast<unsigned char>(c)) || c == '/' || c == '>') {
            out += c;
            ++i;
            continue;
        }
        std::size_t name_start = i;
        while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])) && tag[i] != '=' && tag[i] != '>' &&
               tag[i] != '/')
            ++i;
        std::string_view name = tag.substr(name_start, i - name_start);
        std::string lowered(name);
        std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                       [](unsigned char ch) { return static_cast<char>(std::tolower(ch)); });
        std::size_t value_start = i;
        // The value keeps its quotes and may be absent (a bare name); an unterminated quote runs
        // to the tag's end.
        if (i < tag.size() && tag[i] == '=') {
            ++i;
            if (i < tag.size() && (tag[i] == '"' || tag[i] == '\'')) {
                char quote = tag[i++];
                while (i < tag.size() && tag[i] != quote) ++i;
                if (i < tag.size()) ++i;
            } else {
                while (i < tag.size() && !std::isspace(static_cast<unsigned char>(tag[i])) && tag[i] != '>') ++i;
            }
        }
        // Matched in any case, with the whole value replaced: <style NONCE='x' media=all> becomes
        // <style nonce="42" media=all>. A tag without a nonce attribute gets none.
        if (lowered == "nonce") {
            out += "nonce=\"" + value + "\"";
        } else {
            out.append(name);
            out.append(tag.substr(value_start, i - value_start));
        }
    }
    return out;
}

}  // namespace

std::string complete_policy(std::string_view base_policy, const std::vector<std::string>& script_hashes,
                            std::uint64_t nonce) {
    auto directives = parse_policy(base_policy);
    // script is used up before style-src is looked up, because that lookup may append and
    // invalidate this reference.
    Directive& script = directive(directives, "script-src");
    ensure_self(script);
    for (const auto& hash : script_hashes) add_source(script, hash);
    Directive& style = directive(directives, "style-src");
    ensure_self(style);
    add_source(style, "'nonce-" + std::to_string(nonce) + "'");

    std::string out;
    for (const auto& d : directives) {
        if (!out.empty()) out += "; ";
        out += d.name;
        for (const auto& s : d.sources) out += " " + s;
    }
    return out;
}

std::string apply_style_nonce(std::string_view html, std::uint64_t nonce) {
    const std::string value = std::to_string(nonce);
    std::string out;
    out.reserve(html.size() + 32);
    std::size_t pos = 0;
    while (pos < html.size()) {
        std::size_t lt = html.find('<', pos);
        if (lt == std::string_view::npos) break;
        // Only "<style" in any case followed by whitespace or '>' counts; "<styles" and "<style/>"
        // are copied as ordinary text.
        const bool style_tag = iequal_prefix(html, lt, "<style") && lt + 6 < html.size() &&
                               (std::isspace(static_cast<unsigned char>(html[lt + 6])) || html[lt + 6] == '>');
        if (!style_tag) {
            out.append(html.substr(pos, lt + 1 - pos));
            pos = lt + 1;
            continue;
        }
        // Find the end of the start tag, skipping quoted attribute values.
        std::size_t i = lt + 6;
        char quote = 0;
        for (; i < html.size(); ++i) {
            if (quote) {
                if (html[i] == quote) quote = 0;
            } else if (html[i] == '"' || html[i] == '\'') {
                quote = html[i];
            } else if (html[i] == '>') {
                break;
            }
        }
        // A start tag with no closing '>' ends the rewrite; the final append copies it and the
        // rest of the document unchanged.
        if (i >= html.size()) break;
        out.append(html.substr(pos, lt - pos));
        out += with_nonce(html.substr(lt, i + 1 - lt), value);
        pos = i + 1;
        // Skip the element's text: it may contain '<' in selectors or comments.
        std::size_t close = pos;
        while (close < html.size()) {
            close = html.find("</", close);
            // Only "</style" in any case ends the element; other "</" in its text are stepped
            // over. Without one, the rest of the document counts as style text.
            if (close == std::string_view::npos || iequal_prefix(html, close, "</style")) break;
            close += 2;
        }
        if (close == std::string_view::npos) close = html.size();
        out.append(html.substr(pos, close - pos));
        pos = close;
    }
    out.append(html.substr(std::min(pos, html.size())));
    return out;
}

std::uint64_t fresh_nonce() {
    // Straight from the system's entropy source: a nonce must not be predictable
    // from the ones served before it.
    std::random_device device;
    // The first draw is shifted into the upper 32 bits, and the second fills the lower bits.
    return (std::uint64_t(device()) << 32) | device();
}

}  // namespace quorvex::desktop
