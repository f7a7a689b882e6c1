// GIF through giflib: the first frame composed onto the logical screen
// (transparent where the frame does not cover it), always Rgba8.

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include <fmt/format.h>

#include "converter/formats/decode/codecs.hpp"

namespace quorvex::converter::codecs {
namespace {

// Reading state given to giflib through UserData; offset counts the bytes already handed out.
struct GifSource {
    Bytes bytes;
    std::size_t offset = 0;
};

int gif_read_from_memory(GifFileType* gif, GifByteType* out, int length) {
    auto* source = static_cast<GifSource*>(gif->UserData);
    const std::size_t left = source->bytes.size() - source->offset;
    // An empty input may have no bytes to point at at all.
    if (length <= 0 || left == 0) return 0;
    // Clamped to what remains; example: 10 bytes left and a request for 256 copies 10 and returns
    // 10.
    const std::size_t n = std::min<std::size_t>(left, static_cast<std::size_t>(length));
    std::memcpy(out, source->bytes.data() + source->offset, n);
    source->offset += n;
    return static_cast<int>(n);
}

// Closes the handle on every return after a successful open, the error paths included.
struct GifCloser {
    GifFileType* gif = nullptr;
    ~GifCloser() {
        if (gif) {
            int ignored = 0;
            DGifCloseFile(gif, &ignored);
        }
    }
};

// A null text becomes a generic message.
Error gif_error(int code) {
    const char* text = GifErrorString(code);
    return Error(std::string("GIF: ") + (text ? text : "unknown error"));
}

struct FirstFrame {
    // -1 means no transparent index; palette indices are never negative, so it then matches no
    // pixel.
    int transparent_index = -1;
};

// Applies a Graphics Control Extension to the frame that follows it.
void read_graphics_control(const GifByteType* ext, FirstFrame& frame) {
    // ext[0] is the block length (4); bit 0 of ext[1] flags a transparent index.
    if (ext[0] >= 4 && (ext[1] & 0x01)) frame.transparent_index = ext[4];
    else frame.transparent_index = -1;
}

}  // namespace

Result<DecodedImage> decode_gif(Bytes bytes) {
    GifSource source{bytes, 0};
    int error = 0;
    GifCloser closer{DGifOpen(&source, gif_read_from_memory, &error)};
    GifFileType* gif = closer.gif;
    if (!gif) return std::unexpected(gif_error(error));

    FirstFrame frame;
    // Walks records up to the first image descriptor; each Graphics Control Extension before it
    // replaces the previous one's setting, so the last one seen applies.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
        // A stream that ends before any image is an error, not an empty picture.
        if (record == TERMINATE_RECORD_TYPE) return fail("GIF: the file holds no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* ext = nullptr;
            if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
            if (code == GRAPHICS_EXT_FUNC_CODE && ext) read_graphics_control(ext, frame);
            // Drains the remaining sub-blocks so the next record type is read from the right
            // place.
            while (ext) {
                if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
            }
            continue;
        }
        if (record != IMAGE_DESC_RECORD_TYPE) continue;
        if (DGifGetImageDesc(gif) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
        break;
    }

    const GifImageDesc& desc = gif->Image;
    if (desc.Width <= 0 || desc.Height <= 0) return fail("GIF: the first frame is empty");
    // A screen of zero size takes the size of its first frame.
    std::uint32_t screen_w = gif->SWidth > 0 ? static_cast<std::uint32_t>(gif->SWidth) : 0;
    std::uint32_t screen_h = gif->SHeight > 0 ? static_cast<std::uint32_t>(gif->SHeight) : 0;
    // If either screen side is zero, both sides come from the frame.
    if (screen_w == 0 || screen_h == 0) {
        screen_w = static_cast<std::uint32_t>(desc.Width);
        screen_h = static_cast<std::uint32_t>(desc.Height);
    }
    // The frame's local table takes precedence over the global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map || !map->Colors || map->ColorCount <= 0) return fail("GIF: the first frame has no colour table");

    auto image = allocate_image(PixelLayout::Rgba8, screen_w, screen_h);
    if (!image) return image;
    std::uint8_t* canvas = image->u8().data();
    // Zeroed first, so every pixel the frame does not cover, or marks transparent, stays
    // transparent black.
    std::memset(canvas, 0, image->u8().size());

    const auto frame_w = static_cast<std::size_t>(desc.Width);
    const auto frame_h = static_cast<std::size_t>(desc.Height);
    std::vector<GifPixelType> line(frame_w);

    // Places frame row r at desc.Top + r and column f at desc.Left + f; rows below the screen are
    // dropped and columns past its right edge cut off.
    auto draw_row = [&](std::size_t frame_row) {
        const std::size_t y = static_cast<std::size_t>(desc.Top) + frame_row;
        if (y >= screen_h) return;
        std::uint8_t* out = canvas + y * std::size_t{screen_w} * 4;
        for (std::size_t fx = 0; fx < frame_w; ++fx) {
            const std::size_t x = static_cast<std::size_t>(desc.Left) + fx;
            if (x >= screen_w) break;
            const int index = line[fx];
            if (index == frame.transparent_index) continue;
            std::uint8_t* px = out + x * 4;
            if (index < map->ColorCount) {
                const GifColorType& c = map->Colors[index];
                px[0] = c.Red, px[1] = c.Green, px[2] = c.Blue;
            } else {
                px[0] = px[1] = px[2] = 0;  // index past the table: black, as viewers draw it
            }
            px[3] = 255;
        }
    };

    // Interlaced rows arrive in four passes; example: a 10-row frame is read as rows 0, 8, 4, 2,
    // 6, 1, 3, 5, 7, 9, each drawn at its own place.
    if (desc.Interlace) {
        static constexpr std::size_t start[] = {0, 4, 2, 1};
        static constexpr std::size_t step[] = {8, 8, 4, 2};
        for (int pass = 0; pass < 4; ++pass) {
            for (std::size_t row = start[pass]; row < frame_h; row += step[pass]) {
                // Each call decodes the next row in stream order into line.
                if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR)
                    return std::unexpected(gif_error(gif->Error));
                draw_row(row);
            }
        }
    } else {
        for (std::size_t row = 0; row < frame_h; ++row) {
            if (DGifGetLine(gif, line.data(), desc.Width) == GIF_ERROR) return std::unexpected(gif_error(gif->Error));
            draw_row(row);
        }
    }
    return image;
}

// Reports the logical screen size after only the header is read; where a screen side is zero it
// answers nothing, while decode_gif falls back to the frame size.
std::optional<Dimensions> gif_dimensions(Bytes bytes) {
    GifSource source{bytes, 0};
    int error = 0;
    GifCloser closer{DGifOpen(&source, gif_read_from_memory, &error)};
    if (!closer.gif || closer.gif->SWidth <= 0 || closer.gif->SHeight <= 0) return std::nullopt;
    return Dimensions{static_cast<std::uint32_t>(closer.gif->SWidth), static_cast<std::uint32_t>(closer.gif->SHeight)};
}

}  // namespace quorvex::converter::codecs
