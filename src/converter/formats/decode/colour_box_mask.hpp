#pragma once
// libavif and libheif copy a colr box's ICC profile whatever its length,
// reading every page of it. The mask hides colr boxes longer than any
// profile read (colour::kLongestProfile) from them: the box's type reads as
// 'free', a box both skip by its size, and its body is never read; an item's
// association with it reads as not essential, so that libavif does not
// refuse the item for a property it does not know. The file's bytes
// themselves are never changed.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace quorvex::converter::codecs {

// Fills `out` from `offset` of the file; false on a short read or an error.
using BoxReadAt = std::function<bool(std::uint64_t offset, std::span<std::uint8_t> out)>;

// Reads of a file held in memory.
BoxReadAt read_from_memory(std::span<const std::uint8_t> file);

class ColourBoxMask {
public:
    // The too-long colr boxes among the item properties of the file's meta
    // box. Only boxes longer than a profile are walked into, so an ordinary
    // file costs a few header reads.
    static ColourBoxMask of(const BoxReadAt& read, std::uint64_t file_length);

    bool hides_anything() const { return !hidden_.empty(); }
    bool touches(std::uint64_t offset, std::uint64_t size) const;

    // Fills `out` from `offset` as the libraries are to see it: the bytes
    // outside hidden bodies are read, a hidden box's type is 'free' (the
    // items' associations with it not essential), and its body is left as
    // `out` holds it (zeros, or cleared when `clear_bodies`).
    bool read(const BoxReadAt& read, std::uint64_t offset, std::span<std::uint8_t> out, bool clear_bodies) const;

private:
    struct Hidden {
        std::uint64_t type_at = 0;  // the 4 type bytes
        std::uint64_t body_at = 0;
        std::uint64_t end = 0;
    };
    // The association table [from, to) of an ipma box: its entries naming
    // one of the hidden boxes' `indices` as essential.
    void mark_essential_flags(const BoxReadAt& read, std::uint64_t from, std::uint64_t to,
                              const std::vector<std::uint32_t>& indices);

    std::vector<Hidden> hidden_;
    std::vector<std::uint64_t> essential_flags_;  // bytes whose top bit reads as clear
};

// Zeroed memory of any length whose pages cost nothing until written: a
// read through the mask that spans a hidden body fills only the rest.
class ZeroedPages {
public:
    explicit ZeroedPages(std::size_t length);
    ZeroedPages(ZeroedPages&& other) noexcept;
    ZeroedPages& operator=(ZeroedPages&&) = delete;
    ~ZeroedPages();
    // Empty when the pages could not be reserved.
    std::span<std::uint8_t> bytes() const { return {data_, length_}; }

private:
    std::uint8_t* data_ = nullptr;
    std::size_t length_ = 0;
};

}  // namespace quorvex::converter::codecs
