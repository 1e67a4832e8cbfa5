// Decodes arbitrary bytes as a GIF, JPEG or BMP picture (the first byte picks the decoder) and,
// when that succeeds, writes the bitmap back out as a BMP and decodes it again.

#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/imaging/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 512 * 1024) return 0;
    using parlan::imaging::ImageFormat;
    static constexpr ImageFormat kFormats[] = {ImageFormat::Gif, ImageFormat::Jpeg,
                                               ImageFormat::Bmp};
    const std::span<const uint8_t> picture(data + 1, size - 1);
    try {
        const auto bitmap = parlan::imaging::decode(kFormats[data[0] % 3], picture);
        if (bitmap.empty()) return 0;
        const auto bytes = parlan::imaging::encodeBmp(bitmap);
        const auto again = parlan::imaging::decodeBmp(bytes);
        if (again.width != bitmap.width || again.height != bitmap.height) __builtin_trap();
    } catch (const parlan::imaging::ImageError&) {
    }
    return 0;
}
