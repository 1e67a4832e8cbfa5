// Decodes the first frame of a GIF picture from memory, within the pixel budget.
#include "platform/imaging/image.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/imaging/image_limits.h"

namespace parlan::imaging {

namespace {

// Cursor over the caller's bytes for giflib's read callback; `pos` only grows and never passes
// `data.size()`.
struct MemoryReader {
    std::span<const std::uint8_t> data;
    std::size_t pos = 0;
};

// Copies up to `wanted` bytes and returns how many it copied, so 0 once the data is used up.
// Example: 10 bytes left and 16 wanted copies and returns 10.
int readFromMemory(GifFileType* gif, GifByteType* out, int wanted) {
    auto* reader = static_cast<MemoryReader*>(gif->UserData);
    if (wanted <= 0) return 0;
    const std::size_t left = reader->data.size() - reader->pos;
    const std::size_t n = std::min(left, static_cast<std::size_t>(wanted));
    if (n > 0) std::memcpy(out, reader->data.data() + reader->pos, n);
    reader->pos += n;
    return static_cast<int>(n);
}

// Throws with the library's text for `code`; when `GifErrorString` gives null, the number is put
// in the message instead.
[[noreturn]] void fail(int code) {
    const char* text = GifErrorString(code);
    throw ImageError(std::string("Invalid GIF image: ") +
                     (text != nullptr ? text : "unknown error " + std::to_string(code)));
}

// Lets `unique_ptr` close the decoder on every exit, including a throw from `fail`, which is why
// the close error is ignored.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};

}  // namespace

Bitmap decodeGif(std::span<const std::uint8_t> data) {
    MemoryReader reader{data, 0};
    int error = 0;
    // `reader` is declared first, so it is destroyed after the decoder that reads through it.
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, readFromMemory, &error));
    if (!gif) fail(error);

    // Stays unset until a graphics control extension before the frame gives an index; a later one
    // replaces it.
    int transparent = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) fail(gif->Error);
        // The end comes before any image descriptor.
        if (record == TERMINATE_RECORD_TYPE)
            throw ImageError("Invalid GIF image: the file holds no image");
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) fail(gif->Error);
            // Per giflib, `block[0]` is the sub-block's length and the bytes follow it.
            if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
                GraphicsControlBlock gcb{};
                if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK)
                    transparent = gcb.TransparentColor;
            }
            // The remaining sub-blocks are read to the end, so that the next record type is read
            // from the right byte.
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) fail(gif->Error);
            }
            continue;
        }
        // Any other record type is skipped.
        if (record != IMAGE_DESC_RECORD_TYPE) continue;

        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) fail(gif->Error);
        const GifImageDesc& desc = gif->Image;
        // A frame's local colour table takes precedence over the global one.
        const ColorMapObject* map = desc.ColorMap != nullptr ? desc.ColorMap : gif->SColorMap;
        if (map == nullptr || map->Colors == nullptr)
            throw ImageError("Invalid GIF image: no colour table for the first frame");
        detail::checkDimensions("GIF", desc.Width, desc.Height);
        // One LZW code of at least two bits stands for at most 4096 pixels, so the data left
        // bounds the frame; a header that claims more is refused before any allocation.
        const auto left = static_cast<std::int64_t>(data.size() - reader.pos);
        // Example: with 10 bytes left, at most 10 * 4 * 4096 = 163,840 pixels pass, so a 1000 x
        // 1000 frame is refused.
        if (std::int64_t{desc.Width} * desc.Height > left * 4 * 4096) {
            throw ImageError("Invalid GIF image: too little data for a frame of " +
                             std::to_string(desc.Width) + " x " + std::to_string(desc.Height));
        }

        // The frame is drawn onto its logical screen; a frame that sticks out widens it.
        const std::int64_t canvasWidth =
            std::max<std::int64_t>(gif->SWidth, std::int64_t{desc.Left} + desc.Width);
        // Example: a 100 x 50 screen with a frame at Top 40 and Height 20 gives a canvas 60 high.
        const std::int64_t canvasHeight =
            std::max<std::int64_t>(gif->SHeight, std::int64_t{desc.Top} + desc.Height);
        // The canvas is checked again because it may exceed the frame that was already checked.
        detail::checkDimensions("GIF", canvasWidth, canvasHeight);

        // Alpha 0 keeps uncovered and transparent pixels see-through while they still carry the
        // screen's background colour.
        std::uint32_t background = 0;
        if (gif->SColorMap != nullptr && gif->SBackGroundColor >= 0 &&
            gif->SBackGroundColor < gif->SColorMap->ColorCount) {
            const GifColorType& c = gif->SColorMap->Colors[gif->SBackGroundColor];
            background = argb(0, c.Red, c.Green, c.Blue);
        }
        // The casts fit in an int because `checkDimensions` capped both values at `kMaxDimension`.
        Bitmap out = detail::makeBitmap(static_cast<int>(canvasWidth),
                                        static_cast<int>(canvasHeight), background);

        // One frame row, reused for every row read.
        std::vector<GifPixelType> line(static_cast<std::size_t>(desc.Width));
        auto drawRow = [&](int row) {
            // The frame's row lands at canvas row Top + row and starts at column Left. Example:
            // Top 2, Left 3 and width 10 put row 0 at offset 23.
            std::uint32_t* dst = out.pixels.data() +
                                 static_cast<std::size_t>(desc.Top + row) * out.width + desc.Left;
            for (int x = 0; x < desc.Width; ++x) {
                const int index = line[static_cast<std::size_t>(x)];
                // Transparent pixels leave the background below them untouched.
                if (index == transparent) continue;
                if (index < map->ColorCount) {
                    const GifColorType& c = map->Colors[index];
                    dst[x] = argb(255, c.Red, c.Green, c.Blue);
                } else {
                    // An index past the colour table is painted opaque black.
                    dst[x] = argb(255, 0, 0, 0);
                }
            }
        };
        auto readRow = [&](int row) {
            if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) fail(gif->Error);
            drawRow(row);
        };
        if (desc.Interlace) {
            // GIF interlacing stores every 8th row from 0, then every 8th from 4, every 4th from
            // 2, and every 2nd from 1. Example: with Height 5 the rows are read in the order 0, 4,
            // 2, 1, 3.
            static constexpr int kStart[] = {0, 4, 2, 1};
            static constexpr int kStep[] = {8, 8, 4, 2};
            for (int pass = 0; pass < 4; ++pass) {
                for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) readRow(row);
            }
        } else {
            for (int row = 0; row < desc.Height; ++row) readRow(row);
        }
        // Only the first image is decoded, and any frames after it are never read.
        return out;
    }
}

}  // namespace parlan::imaging
