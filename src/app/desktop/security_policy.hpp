#pragma once
// Completes the page's content security policy for one HTML answer: script
// hashes recorded at build time, and a style nonce drawn anew for each serve.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvex::desktop {

// Adds script-src with 'self' and the hash sources (or extends an existing
// script-src), adds 'nonce-<nonce>' to style-src, and makes sure both hold
// 'self'. Directive order is kept; a new directive goes last.
std::string complete_policy(std::string_view base_policy, const std::vector<std::string>& script_hashes,
                            std::uint64_t nonce);

// Puts the nonce into the `nonce` attribute of every inline <style> element
// of the document (whatever placeholder it held).
std::string apply_style_nonce(std::string_view html, std::uint64_t nonce);

// A random unsigned 64-bit number for one serve.
std::uint64_t fresh_nonce();

}  // namespace quorvex::desktop
