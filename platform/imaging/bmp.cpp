// Reads and writes bitmap files, within the pixel budget every decoder keeps, and hands each
// format to its decoder.
#include "platform/imaging/image.h"

#include <bit>

#include "platform/files/atomic_file.h"
#include "platform/imaging/image_limits.h"

namespace parlan::imaging {

namespace {

// Compression codes that the header's compression field is compared against; decodeBmp refuses any
// other value.
constexpr std::uint32_t kRgb = 0;
constexpr std::uint32_t kRle8 = 1;
constexpr std::uint32_t kRle4 = 2;
constexpr std::uint32_t kBitFields = 3;
constexpr std::uint32_t kAlphaBitFields = 6;
// Every field offset below is counted from the start of the file, so the info header begins at
// byte 14.
constexpr std::size_t kFileHeaderSize = 14;

// Every format error leaves as ImageError with one prefix, so a caller catches a single type for
// all bitmap decoding failures.
[[noreturn]] void fail(const std::string& why) {
    throw ImageError("Invalid bitmap: " + why);
}

// Little-endian reads at absolute offsets, each preceded by need, so a short file throws instead
// of reading past the span.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : data_(data) {}
    std::uint32_t u32(std::size_t at) const {
        need(at, 4);
        return std::uint32_t{data_[at]} | std::uint32_t{data_[at + 1]} << 8 |
               std::uint32_t{data_[at + 2]} << 16 | std::uint32_t{data_[at + 3]} << 24;
    }
    std::uint16_t u16(std::size_t at) const {
        need(at, 2);
        return static_cast<std::uint16_t>(data_[at] | data_[at + 1] << 8);
    }
    std::int32_t s32(std::size_t at) const { return static_cast<std::int32_t>(u32(at)); }
    std::uint8_t u8(std::size_t at) const {
        need(at, 1);
        return data_[at];
    }
    // Written as two comparisons so that at + n cannot overflow; e.g. at 12, n 4, size 14: 4 > 2,
    // so it fails.
    void need(std::size_t at, std::size_t n) const {
        if (at > data_.size() || n > data_.size() - at) fail("the file is truncated");
    }

private:
    std::span<const std::uint8_t> data_;
};

// A colour channel described by a bit mask, scaled to eight bits.
struct Channel {
    std::uint32_t mask = 0;
    int shift = 0;
    std::uint32_t max = 0;

    // shift counts the mask's trailing zero bits and max is the mask moved down to bit 0; e.g.
    // 0x03E0 gives shift 5, max 31. A zero mask leaves max 0.
    explicit Channel(std::uint32_t m = 0) : mask(m) {
        if (mask != 0) {
            shift = std::countr_zero(mask);
            max = mask >> shift;
        }
    }
    // Scales a field to 0..255 by value * 255 / max; e.g. a 5-bit value of 16 gives 4080 / 31 =
    // 131. Without a mask it answers absent, which decodeBmp passes as 255 for alpha and 0 for
    // colours.
    std::uint8_t read(std::uint32_t v, std::uint8_t absent) const {
        if (max == 0) return absent;
        return static_cast<std::uint8_t>(((v & mask) >> shift) * 255u / max);
    }
};

// Width and height stay 64-bit and signed so a negative or oversized value survives until the
// dimension check.
struct Header {
    std::int64_t width = 0;
    std::int64_t height = 0;  // negative: rows stored top-down
    int bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
    std::size_t infoSize = 0;
    bool core = false;  // OS/2 header: three-byte palette entries
    Channel red, green, blue, alpha;
};

// A 12-byte header is the core layout, with 16-bit unsigned width and height at 18 and 20 and the
// bit count at 24, and it keeps compression kRgb and colorsUsed 0. Sizes 40 to 1024 are read at
// 18, 22, 28, 30 and 46. Any other size fails.
Header readHeader(const Reader& in) {
    Header h;
    h.infoSize = in.u32(kFileHeaderSize);
    if (h.infoSize == 12) {
        h.core = true;
        h.width = in.u16(18);
        h.height = in.u16(20);
        h.bits = in.u16(24);
    } else if (h.infoSize >= 40 && h.infoSize <= 1024) {
        h.width = in.s32(18);
        h.height = in.s32(22);
        h.bits = in.u16(28);
        h.compression = in.u32(30);
        h.colorsUsed = in.u32(46);
    } else {
        fail("unsupported header size " + std::to_string(h.infoSize));
    }
    return h;
}

// Masks are always read from byte 54, which lies inside a larger header or just after a 40-byte
// one. Without bit fields, 16 bits default to 5-5-5 and 32 bits to 8-8-8 with no alpha mask, so
// alpha reads as 255. Paletted depths keep empty masks.
void readMasks(const Reader& in, Header& h) {
    if (h.compression == kBitFields || h.compression == kAlphaBitFields) {
        // Masks sit inside a v2+ header, or right after a plain 40-byte one.
        const std::size_t at = kFileHeaderSize + 40;
        h.red = Channel(in.u32(at));
        h.green = Channel(in.u32(at + 4));
        h.blue = Channel(in.u32(at + 8));
        if (h.compression == kAlphaBitFields || h.infoSize >= 56)
            h.alpha = Channel(in.u32(at + 12));
    } else if (h.bits == 16) {
        h.red = Channel(0x7C00);
        h.green = Channel(0x03E0);
        h.blue = Channel(0x001F);
    } else if (h.bits == 32) {
        h.red = Channel(0x00FF0000);
        h.green = Channel(0x0000FF00);
        h.blue = Channel(0x000000FF);
    }
}

// end comes back as the first byte past the headers, counting the 12 or 16 mask bytes that follow
// a 40-byte header.
std::vector<std::uint32_t> readPalette(const Reader& in, const Header& h, std::size_t& end) {
    std::vector<std::uint32_t> palette;
    end = kFileHeaderSize + h.infoSize;
    if (!h.core && h.infoSize == 40) {
        if (h.compression == kBitFields) end += 12;
        if (h.compression == kAlphaBitFields) end += 16;
    }
    if (h.bits > 8) return palette;
    // The palette always has 2^bits entries, with unread ones opaque black, so every index the
    // depth can hold is in range. E.g. 4 bits and colorsUsed 3: 16 entries, 3 read, and end
    // advances 12.
    const std::uint32_t full = 1u << h.bits;
    const std::uint32_t count = h.colorsUsed == 0 || h.colorsUsed > full ? full : h.colorsUsed;
    const std::size_t entry = h.core ? 3 : 4;
    // count is at most 256, so count * entry cannot overflow.
    in.need(end, count * entry);
    palette.resize(full, argb(255, 0, 0, 0));
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::size_t at = end + i * entry;  // blue, green, red (, reserved)
        palette[i] = argb(255, in.u8(at + 2), in.u8(at + 1), in.u8(at));
    }
    end += count * entry;
    return palette;
}

// Run-length data: writes palette indexes into `indexes` (rows bottom-up, as stored).
void decodeRle(std::span<const std::uint8_t> src, bool four, int width, int height,
               std::vector<std::uint8_t>& indexes) {
    // p is the read position, and x and y are the column and stored row. put drops pixels outside
    // the image but still advances x, so an overlong run writes nothing out of bounds.
    std::size_t p = 0;
    int x = 0;
    int y = 0;
    auto put = [&](std::uint8_t v) {
        if (x < width && y < height) indexes[static_cast<std::size_t>(y) * width + x] = v;
        ++x;
    };
    auto next = [&]() -> std::uint8_t {
        if (p >= src.size()) fail("the run-length data is truncated");
        return src[p++];
    };
    // The loop also ends when an end of line or delta brings y to height, so a missing
    // end-of-bitmap code is accepted. Data running out throws through next.
    while (y < height) {
        const std::uint8_t count = next();
        const std::uint8_t value = next();
        if (count > 0) {
            for (int i = 0; i < count; ++i) {
                // An RLE4 run alternates the high and low nibble of value; e.g. count 3, value
                // 0x12 gives 1, 2, 1.
                put(four ? static_cast<std::uint8_t>(i % 2 == 0 ? value >> 4 : value & 0x0F)
                         : value);
            }
            continue;
        }
        switch (value) {
            case 0:  // end of line
                x = 0;
                ++y;
                break;
            case 1:  // end of bitmap
                return;
            case 2: {  // delta
                const int dx = next();
                const int dy = next();
                x += dx;
                y += dy;
                break;
            }
            // e.g. RLE4 with n 3 reads 2 bytes and no pad; RLE8 with n 3 reads 3 bytes and then
            // one pad byte.
            default: {  // absolute run, padded to a 16-bit boundary
                const int n = value;
                const int bytes = four ? (n + 1) / 2 : n;
                for (int i = 0; i < bytes; ++i) {
                    const std::uint8_t b = next();
                    if (four) {
                        put(static_cast<std::uint8_t>(b >> 4));
                        if (2 * i + 1 < n) put(static_cast<std::uint8_t>(b & 0x0F));
                    } else {
                        put(b);
                    }
                }
                if (bytes % 2 != 0) next();
                break;
            }
        }
        // put ignores any x at or past width, so pulling x back changes no output but keeps it
        // bounded however many runs and deltas follow.
        if (x > width + 255 * 2) x = width;  // runaway delta: nothing more lands on this row
    }
}

}  // namespace

Bitmap decodeBmp(std::span<const std::uint8_t> data) {
    const Reader in(data);
    // Enough bytes for the magic and the info header's size field.
    in.need(0, kFileHeaderSize + 4);
    if (data[0] != 'B' || data[1] != 'M') fail("the file does not start with \"BM\"");
    Header h = readHeader(in);
    // The height is made positive; a 64-bit value holds the negation of any 32-bit height.
    const bool topDown = h.height < 0;
    const std::int64_t height = topDown ? -h.height : h.height;
    detail::checkDimensions("bitmap", h.width, height);
    const int width = static_cast<int>(h.width);
    const int rows = static_cast<int>(height);

    switch (h.bits) {
        case 1:
        case 4:
        case 8:
        case 16:
        case 24:
        case 32:
            break;
        default:
            fail("unsupported bit depth " + std::to_string(h.bits));
    }
    // Depth and compression must agree; e.g. RLE8 with 4 bits per pixel is refused.
    const bool rle = h.compression == kRle8 || h.compression == kRle4;
    if (h.compression == kRle8 && h.bits != 8) fail("RLE8 needs 8 bits per pixel");
    if (h.compression == kRle4 && h.bits != 4) fail("RLE4 needs 4 bits per pixel");
    if ((h.compression == kBitFields || h.compression == kAlphaBitFields) && h.bits != 16 &&
        h.bits != 32)
        fail("bit fields need 16 or 32 bits per pixel");
    if (h.compression != kRgb && !rle && h.compression != kBitFields &&
        h.compression != kAlphaBitFields)
        fail("unsupported compression " + std::to_string(h.compression));
    // decodeRle assumes the stored rows run bottom-up.
    if (rle && topDown) fail("run-length data cannot be stored top-down");

    readMasks(in, h);
    std::size_t paletteEnd = 0;
    const std::vector<std::uint32_t> palette = readPalette(in, h, paletteEnd);

    // The file header's offset is honoured when it points past the headers and into the file.
    std::size_t offset = in.u32(10);
    // e.g. an offset of 0, or one past the end, is replaced by paletteEnd.
    if (offset < paletteEnd || offset >= data.size()) offset = paletteEnd;
    // When the headers claim more than the file holds, the span is empty and the checks below
    // fail.
    const std::span<const std::uint8_t> pixelData = data.subspan(std::min(offset, data.size()));

    Bitmap out = detail::makeBitmap(width, rows, argb(255, 0, 0, 0));
    // Stored rows map to output rows; bottom-up with 4 rows, stored row 0 becomes row 3.
    auto rowOf = [&](int stored) { return topDown ? stored : rows - 1 - stored; };

    if (rle) {
        // Zero-filled, so pixels the run-length data skips take palette entry 0.
        std::vector<std::uint8_t> indexes(static_cast<std::size_t>(width) * rows, 0);
        decodeRle(pixelData, h.compression == kRle4, width, rows, indexes);
        for (int s = 0; s < rows; ++s) {
            std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(rowOf(s)) * width;
            for (int x = 0; x < width; ++x)
                dst[x] = palette[indexes[static_cast<std::size_t>(s) * width + x]];
        }
        return out;
    }

    // Rows are padded to four bytes; e.g. width 3 at 24 bits needs 9 bytes for a 12-byte stride,
    // so two rows need 12 + 9 = 21 bytes.
    const std::size_t stride = ((static_cast<std::size_t>(width) * h.bits + 31) / 32) * 4;
    // The last row needs only its pixels, not its padding: some writers drop it.
    const std::size_t lastRow = (static_cast<std::size_t>(width) * h.bits + 7) / 8;
    if (pixelData.size() < stride * (rows - 1) + lastRow) fail("the pixel data is truncated");

    for (int s = 0; s < rows; ++s) {
        const std::uint8_t* src = pixelData.data() + stride * s;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(rowOf(s)) * width;
        for (int x = 0; x < width; ++x) {
            switch (h.bits) {
                case 1:
                    // The leftmost pixel sits in the most significant bit, and at 4 bits in the
                    // high nibble.
                    dst[x] = palette[(src[x / 8] >> (7 - x % 8)) & 1];
                    break;
                case 4:
                    dst[x] = palette[(src[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0x0F];
                    break;
                case 8:
                    dst[x] = palette[src[x]];
                    break;
                case 24:
                    // 24-bit pixels are stored blue, green, red.
                    dst[x] = argb(255, src[3 * x + 2], src[3 * x + 1], src[3 * x]);
                    break;
                case 16: {
                    const std::uint32_t v = src[2 * x] | src[2 * x + 1] << 8;
                    dst[x] = argb(h.alpha.read(v, 255), h.red.read(v, 0), h.green.read(v, 0),
                                  h.blue.read(v, 0));
                    break;
                }
                // Only 32 bits reach here, since the depth switch above allowed no other value.
                default: {
                    const std::uint32_t v =
                        std::uint32_t{src[4 * x]} | std::uint32_t{src[4 * x + 1]} << 8 |
                        std::uint32_t{src[4 * x + 2]} << 16 | std::uint32_t{src[4 * x + 3]} << 24;
                    dst[x] = argb(h.alpha.read(v, 255), h.red.read(v, 0), h.green.read(v, 0),
                                  h.blue.read(v, 0));
                    break;
                }
            }
        }
    }
    return out;
}

// Always writes a 40-byte header, no palette, 24 bits and bottom-up rows, and drops alpha. An
// empty bitmap yields a 0 by 0 file of 54 bytes.
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap) {
    const std::size_t width = bitmap.empty() ? 0 : static_cast<std::size_t>(bitmap.width);
    const std::size_t height = bitmap.empty() ? 0 : static_cast<std::size_t>(bitmap.height);
    // e.g. width 5 gives 15 bytes, padded to 16.
    const std::size_t stride = (width * 3 + 3) / 4 * 4;
    const std::size_t imageSize = stride * height;
    const std::size_t offset = kFileHeaderSize + 40;
    std::vector<std::uint8_t> out(offset + imageSize, 0);
    auto put16 = [&](std::size_t at, std::uint32_t v) {
        out[at] = static_cast<std::uint8_t>(v);
        out[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        put16(at, v & 0xFFFF);
        put16(at + 2, v >> 16);
    };
    out[0] = 'B';
    out[1] = 'M';
    // The field offsets match those readHeader reads: file size, pixel offset, header size, width,
    // height, planes, bit count, compression and image size.
    put32(2, static_cast<std::uint32_t>(out.size()));
    put32(10, static_cast<std::uint32_t>(offset));
    put32(14, 40);
    put32(18, static_cast<std::uint32_t>(width));
    put32(22, static_cast<std::uint32_t>(height));
    put16(26, 1);
    put16(28, 24);
    put32(30, kRgb);
    put32(34, static_cast<std::uint32_t>(imageSize));
    put32(38, 2835);  // 72 dpi
    put32(42, 2835);
    for (std::size_t y = 0; y < height; ++y) {
        // Row y goes to stored row height - 1 - y; each pixel's low byte goes first, as the
        // decoder's 24-bit case reads it back.
        std::uint8_t* dst = out.data() + offset + (height - 1 - y) * stride;
        const std::uint32_t* src = bitmap.pixels.data() + y * width;
        for (std::size_t x = 0; x < width; ++x) {
            dst[3 * x] = static_cast<std::uint8_t>(src[x]);
            dst[3 * x + 1] = static_cast<std::uint8_t>(src[x] >> 8);
            dst[3 * x + 2] = static_cast<std::uint8_t>(src[x] >> 16);
        }
    }
    return out;
}

void writeBmp(const Bitmap& bitmap, const std::string& utf8Path) {
    // encodeBmp indexes pixels by y * width, so the pixel count must match the dimensions before
    // encoding.
    if (!bitmap.empty() && bitmap.pixels.size() != static_cast<std::size_t>(bitmap.width) *
                                                       static_cast<std::size_t>(bitmap.height))
        throw ImageError("Cannot write bitmap file \"" + utf8Path + "\": inconsistent bitmap");
    const std::vector<std::uint8_t> bytes = encodeBmp(bitmap);
    try {
        // With keepExistingMode off, the file takes the default new-file mode whatever permissions
        // a file already there had. Failures become ImageError carrying only the errno text.
        files::writeFileAtomically(utf8Path, bytes,
                                   files::AtomicFileOptions{.keepExistingMode = false});
    } catch (const files::FileError& failure) {
        throw ImageError("Cannot write bitmap file \"" + utf8Path + "\": " + failure.reason());
    }
}

Bitmap decode(ImageFormat format, std::span<const std::uint8_t> data) {
    // Bmp leaves the switch to reach decodeBmp, and so does any value outside the listed cases.
    switch (format) {
        case ImageFormat::Gif:
            return decodeGif(data);
        case ImageFormat::Jpeg:
            return decodeJpeg(data);
        case ImageFormat::Bmp:
            break;
    }
    return decodeBmp(data);
}

}  // namespace parlan::imaging
