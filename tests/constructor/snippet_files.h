#ifndef PARLAN_TESTS_CONSTRUCTOR_SNIPPET_FILES_H
#define PARLAN_TESTS_CONSTRUCTOR_SNIPPET_FILES_H

// Picture files for the snippet aid's tests, made byte by byte so that each test knows exactly
// what the snippet must carry.

#include <cstdint>
#include <string>
#include <string_view>

namespace parlan::test {

/// The colour (0xRRGGBB) of pixel x, y in bitmapFile: every pixel of a flag differs.
inline std::uint32_t bitmapPixel(int x, int y) {
    return static_cast<std::uint32_t>((x * 12) << 16 | (y * 18) << 8 | (0x40 + x + y));
}

/// A 24-bit bitmap (BMP) file (bottom-up rows padded to 4 bytes) of bitmapPixel colours.
inline std::string bitmapFile(int width, int height) {
    const int rowBytes = (width * 3 + 3) / 4 * 4;
    const auto imageBytes = static_cast<std::uint32_t>(rowBytes * height);
    std::string bytes;
    const auto put32 = [&bytes](std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    const auto put16 = [&bytes](std::uint32_t value) {
        bytes += static_cast<char>(value & 0xFF);
        bytes += static_cast<char>(value >> 8 & 0xFF);
    };
    bytes += "BM";
    put32(54 + imageBytes);
    put32(0);
    put32(54);
    put32(40);
    put32(static_cast<std::uint32_t>(width));
    put32(static_cast<std::uint32_t>(height));
    put16(1);
    put16(24);
    put32(0);
    put32(imageBytes);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (int y = height - 1; y >= 0; --y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const std::uint32_t rgb = bitmapPixel(x, y);
            row += static_cast<char>(rgb & 0xFF);
            row += static_cast<char>(rgb >> 8 & 0xFF);
            row += static_cast<char>(rgb >> 16 & 0xFF);
        }
        row.resize(static_cast<std::size_t>(rowBytes), '\0');
        bytes += row;
    }
    return bytes;
}

/// A 1 by 1 GIF file.
inline constexpr std::string_view kGifFile{
    "GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xff\xff\xff\x2c\x00\x00\x00\x00\x01\x00\x01"
    "\x00\x00\x02\x02\x4c\x01\x00\x3b",
    35};

/// The bytes of a file as the snippet aid writes them: two upper-case digits each.
inline std::string upperHex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

}  // namespace parlan::test

#endif
