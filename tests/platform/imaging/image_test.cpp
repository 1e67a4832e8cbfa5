/*
 * Tests for the BMP, GIF and JPEG decoders, the BMP encoder and file writer, and the format
 * dispatcher. Inputs are built in memory: BMP by writing header fields by hand through makeBmp and
 * put16/put32, GIF through giflib's encoder into a byte vector, and JPEG through libjpeg's memory
 * destination. Decoded Bitmaps are compared as packed ARGB values with the top row first; JPEG
 * results are compared within a tolerance because the format is lossy. Malformed inputs go through
 * expectRejected, which requires an ImageError whose message contains a given fragment.
 */
#include "platform/imaging/image.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "tests/support/scratch_folder.h"

namespace {

using parlan::imaging::argb;
using parlan::imaging::Bitmap;
using parlan::imaging::ImageError;
using Bytes = std::vector<std::uint8_t>;

// argb packs alpha into the top byte, then red, green and blue, so blue is the low byte. The
// encoder checks below, which read blue at the first pixel byte and red at the third, rely on
// this.
constexpr std::uint32_t kRed = argb(255, 255, 0, 0);
constexpr std::uint32_t kGreen = argb(255, 0, 255, 0);
constexpr std::uint32_t kBlue = argb(255, 0, 0, 255);
constexpr std::uint32_t kWhite = argb(255, 255, 255, 255);
constexpr std::uint32_t kBlack = argb(255, 0, 0, 0);

// Writes the low byte first (little-endian, as BMP stores numbers). It grows the vector when
// needed, so header fields can be set at any offset in any order.
void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2);
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
// Writes the low 16 bits at at and the high 16 bits at at + 2.
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// compression holds the BMP codes: 0 none, 1 RLE8, 2 RLE4, 3 bit fields, 4 embedded JPEG, 6 bit
// fields with alpha. headerSize 12 selects the OS/2 core layout and 40 the common info header.
// Larger values leave the extra fields zero.
struct BmpSpec {
    std::int32_t width = 0;
    std::int32_t height = 0;  // negative: top-down
    int bits = 24;
    std::uint32_t compression = 0;
    std::uint32_t headerSize = 40;
    std::uint32_t colorsUsed = 0;
    Bytes extra;   // masks or palette, right after the info header
    Bytes pixels;  // exactly as stored
};

Bytes makeBmp(const BmpSpec& s) {
    Bytes b;
    b.push_back('B');
    b.push_back('M');
    // The pixel offset is the 14-byte file header, plus the info header, plus any masks or
    // palette. For example, 40 + 1024 palette bytes gives 1078.
    const std::size_t offset = 14 + s.headerSize + s.extra.size();
    put32(b, 2, static_cast<std::uint32_t>(offset + s.pixels.size()));
    put32(b, 6, 0);
    put32(b, 10, static_cast<std::uint32_t>(offset));
    put32(b, 14, s.headerSize);
    // The 12-byte core header has 16-bit width and height and no compression, image size or
    // colour-count fields.
    if (s.headerSize == 12) {
        put16(b, 18, static_cast<std::uint32_t>(s.width));
        put16(b, 20, static_cast<std::uint32_t>(s.height));
        put16(b, 22, 1);
        put16(b, 24, static_cast<std::uint32_t>(s.bits));
    } else {
        put32(b, 18, static_cast<std::uint32_t>(s.width));
        put32(b, 22, static_cast<std::uint32_t>(s.height));
        put16(b, 26, 1);
        put16(b, 28, static_cast<std::uint32_t>(s.bits));
        put32(b, 30, s.compression);
        // The image-size field is set to the number of pixel bytes actually supplied.
        put32(b, 34, static_cast<std::uint32_t>(s.pixels.size()));
        // Zero-fills the rest of the info header; for a 124-byte header this extends the vector to
        // 138 bytes.
        b.resize(14 + s.headerSize, 0);
        // colorsUsed sits 32 bytes into the info header.
        put32(b, 46, s.colorsUsed);
    }
    b.insert(b.end(), s.extra.begin(), s.extra.end());
    b.insert(b.end(), s.pixels.begin(), s.pixels.end());
    return b;
}

// Palette entries blue, green, red, reserved: 0 black, 1 red, 2 green, 3 blue, rest white.
Bytes palette(int entries, int entrySize = 4) {
    Bytes p;
    for (int i = 0; i < entries; ++i) {
        // A palette of 256 entries repeats white from index 4 on.
        std::uint32_t c = i == 0   ? kBlack
                          : i == 1 ? kRed
                          : i == 2 ? kGreen
                          : i == 3 ? kBlue
                                   : kWhite;
        p.push_back(static_cast<std::uint8_t>(c));
        p.push_back(static_cast<std::uint8_t>(c >> 8));
        p.push_back(static_cast<std::uint8_t>(c >> 16));
        // Core-header palettes use 3-byte entries; the others carry a fourth, reserved byte.
        if (entrySize == 4) p.push_back(0);
    }
    return p;
}

// Packs each value as four little-endian bytes, for bit-field masks placed right after the header.
Bytes le32(std::initializer_list<std::uint32_t> values) {
    Bytes b;
    for (auto v : values) {
        for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    return b;
}

struct DecodeCase {
    const char* name;
    Bytes file;
    int width;
    int height;
    std::vector<std::uint32_t> pixels;  // top row first
};

TEST(BmpDecode, Formats) {
    // Worked example of the first row: width 3 at 3 bytes per pixel is 9 bytes, padded to a stride
    // of 12. The first stored row is the bottom one (blue, green, red). The second is the top one
    // (white, black, red). Expected pixels list the top row first.
    const std::vector<DecodeCase> cases = {
        {"24-bit bottom-up with row padding",
         makeBmp({.width = 3,
                  .height = 2,
                  .bits = 24,
                  .pixels =
                      {// stored bottom row first: blue green red, then padding to 12 bytes
                       255, 0,   0,   0, 255, 0, 0, 0, 255, 0, 0, 0,  //
                       255, 255, 255, 0, 0,   0, 0, 0, 255, 0, 0, 0}}),
         3,
         2,
         {kWhite, kBlack, kRed, kBlue, kGreen, kRed}},
        {"32-bit top-down",
         makeBmp({.width = 2,
                  .height = -2,
                  .bits = 32,
                  .pixels = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0}}),
         2,
         2,
         {kRed, kGreen, kBlue, kWhite}},
        {"8-bit palette",
         makeBmp(
             {.width = 2, .height = 1, .bits = 8, .extra = palette(256), .pixels = {3, 1, 0, 0}}),
         2,
         1,
         {kBlue, kRed}},
        {"8-bit palette with colours used",
         makeBmp({.width = 1,
                  .height = 1,
                  .bits = 8,
                  .colorsUsed = 4,
                  .extra = palette(4),
                  .pixels = {2, 0, 0, 0}}),
         1,
         1,
         {kGreen}},
        {"4-bit palette",
         makeBmp({.width = 3,
                  .height = 1,
                  .bits = 4,
                  .extra = palette(16),
                  .pixels = {0x12, 0x30, 0, 0}}),
         3,
         1,
         {kRed, kGreen, kBlue}},
        {"1-bit palette",
         makeBmp({.width = 9,
                  .height = 1,
                  .bits = 1,
                  .extra = palette(2),
                  .pixels = {0xA0, 0x80, 0, 0}}),
         9,
         1,
         {kRed, kBlack, kRed, kBlack, kBlack, kBlack, kBlack, kBlack, kRed}},
        {"16-bit 5-5-5",
         makeBmp({.width = 2, .height = 1, .bits = 16, .pixels = {0x00, 0x7C, 0x1F, 0x00}}),
         2,
         1,
         {kRed, kBlue}},
        {"16-bit bit fields 5-6-5",
         makeBmp({.width = 2,
                  .height = 1,
                  .bits = 16,
                  .compression = 3,
                  .extra = le32({0xF800, 0x07E0, 0x001F}),
                  .pixels = {0xE0, 0x07, 0xFF, 0xFF}}),
         2,
         1,
         {kGreen, kWhite}},
        {"32-bit alpha bit fields",
         makeBmp({.width = 1,
                  .height = 1,
                  .bits = 32,
                  .compression = 6,
                  .extra = le32({0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000}),
                  .pixels = {0, 0, 255, 0x80}}),
         1,
         1,
         {argb(0x80, 255, 0, 0)}},
        {"v5 header with masks inside",
         [] {
             Bytes f = makeBmp({.width = 1,
                                .height = 1,
                                .bits = 32,
                                .compression = 3,
                                .headerSize = 124,
                                .pixels = {0x11, 0x22, 0x33, 0x44}});
             // A 124-byte header carries its own masks at byte 54, right after the first 40 header
             // bytes. With the alpha mask set to 0, the pixel comes out opaque.
             put32(f, 54, 0x000000FF);  // red in the low byte
             put32(f, 58, 0x0000FF00);
             put32(f, 62, 0x00FF0000);
             put32(f, 66, 0);
             return f;
         }(),
         1,
         1,
         {argb(255, 0x11, 0x22, 0x33)}},
        {"os/2 core header",
         makeBmp({.width = 2,
                  .height = 1,
                  .bits = 8,
                  .headerSize = 12,
                  .extra = palette(256, 3),
                  .pixels = {1, 2, 0, 0}}),
         2,
         1,
         {kRed, kGreen}},
        {"rle8 with runs, absolute run, delta and end of line",
         makeBmp({.width = 4,
                  .height = 2,
                  .bits = 8,
                  .compression = 1,
                  .extra = palette(256),
                  .pixels = {2, 1, 0, 3, 2, 3, 1, 0,  // bottom: red red, abs(green blue 1) pad
                             0, 0,                    // end of line
                             0, 2, 3, 0,              // delta: skip three columns
                             1, 3,                    // blue in the last column
                             0, 1}}),
         4,
         2,
         {kBlack, kBlack, kBlack, kBlue, kRed, kRed, kGreen, kBlue}},
        {"rle4 with nibble runs",
         makeBmp({.width = 5,
                  .height = 1,
                  .bits = 4,
                  .compression = 2,
                  .extra = palette(16),
                  .pixels = {3, 0x12, 0, 3, 0x30, 0x00, 0, 1}}),
         5,
         1,
         {kRed, kGreen, kRed, kBlue, kBlack}},
        {"last row without padding is accepted",
         makeBmp({.width = 1, .height = 2, .bits = 24, .pixels = {0, 0, 255, 0, 0, 255, 0}}),
         1,
         2,
         {kGreen, kRed}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Bitmap b = parlan::imaging::decodeBmp(c.file);
            EXPECT_EQ(b.width, c.width) << c.name;
            EXPECT_EQ(b.height, c.height) << c.name;
            EXPECT_EQ(b.pixels, c.pixels) << c.name;
        } catch (const std::exception& e) {
            // The row's failure is recorded, and the remaining rows still run.
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

struct BadCase {
    const char* name;
    Bytes file;
    // A piece of text that the rejection message must contain.
    const char* fragment;
};

// Each file must make the decoder throw ImageError with the fragment in its message. A decode that
// succeeds, or any other exception, fails the test.
void expectRejected(const std::vector<BadCase>& cases,
                    Bitmap (*decoder)(std::span<const std::uint8_t>)) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            decoder(c.file);
            ADD_FAILURE() << c.name << ": decoded";
        } catch (const ImageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.fragment), std::string::npos)
                << c.name << ": " << e.what();
        }
    }
}

TEST(BmpDecode, MalformedFilesFailClearly) {
    // 2 x 2 at 24 bits has a stride of 8, so 16 pixel bytes.
    Bytes good = makeBmp({.width = 2, .height = 2, .bits = 24, .pixels = Bytes(16, 0)});
    // Cutting 5 bytes leaves the second row incomplete.
    Bytes truncated(good.begin(), good.end() - 5);
    Bytes badOffset = good;
    put32(badOffset, 10, 0xFFFFFFF0);  // offset beyond the file falls back to after the headers
    Bytes hugeOffsetOk = badOffset;
    // With 256 four-byte entries, the palette runs from byte 54 to 1078; cutting at 100 ends
    // inside it.
    const Bytes withPalette = makeBmp({.width = 1, .height = 1, .bits = 8, .extra = palette(256)});
    // The 100000 x 100000 and 16000 x 16000 rows claim huge sizes with no pixel data. INT32_MIN
    // height cannot be negated in 32 bits. RLE8 is accepted only at 8 bits. Compression 4 is
    // refused. The RLE row stops after one run.
    std::vector<BadCase> cases = {
        {"empty", {}, "truncated"},
        {"not a bitmap",
         {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         "does not start with \"BM\""},
        {"header cut short", Bytes(good.begin(), good.begin() + 20), "truncated"},
        {"pixel data cut short", truncated, "pixel data is truncated"},
        {"lying size", makeBmp({.width = 100000, .height = 100000, .bits = 24}), "exceeds"},
        {"many pixels within each dimension",
         makeBmp({.width = 16000, .height = 16000, .bits = 24}), "exceeds"},
        {"zero width", makeBmp({.width = 0, .height = 1, .bits = 24}), "size 0 x 1"},
        {"most negative height", makeBmp({.width = 1, .height = INT32_MIN, .bits = 24}), "exceeds"},
        {"bit depth 7", makeBmp({.width = 1, .height = 1, .bits = 7, .pixels = Bytes(4, 0)}),
         "unsupported bit depth 7"},
        {"rle8 on 24 bits",
         makeBmp({.width = 1, .height = 1, .bits = 24, .compression = 1, .pixels = Bytes(4, 0)}),
         "RLE8"},
        {"embedded jpeg",
         makeBmp({.width = 1, .height = 1, .bits = 24, .compression = 4, .pixels = Bytes(4, 0)}),
         "unsupported compression 4"},
        {"rle without end",
         makeBmp({.width = 2,
                  .height = 2,
                  .bits = 8,
                  .compression = 1,
                  .extra = palette(256),
                  .pixels = {2, 1}}),
         "run-length data is truncated"},
        {"palette cut short", Bytes(withPalette.begin(), withPalette.begin() + 100), "truncated"},
        {"header size 7",
         [] {
             Bytes f = makeBmp({.width = 1, .height = 1, .bits = 24, .pixels = Bytes(4, 0)});
             put32(f, 14, 7);
             return f;
         }(),
         "unsupported header size 7"},
    };
    expectRejected(cases, parlan::imaging::decodeBmp);
    // The offset that points past the file is not fatal; this file still decodes.
    EXPECT_EQ(parlan::imaging::decodeBmp(hugeOffsetOk).width, 2);
}

TEST(BmpEncode, LayoutAndRoundTrip) {
    // Widths 0 to 5 cover every amount of row padding (0 to 3 bytes). Width 0 also gives height 0,
    // an image with no pixels.
    for (int width = 0; width <= 5; ++width) {
        SCOPED_TRACE(width);
        Bitmap b;
        b.width = width;
        b.height = width == 0 ? 0 : 3;
        // Alpha varies per pixel. Since a 24-bit file has no alpha, decoding must return it as
        // 255.
        for (int i = 0; i < b.width * b.height; ++i)
            b.pixels.push_back(argb(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i * 40),
                                    static_cast<std::uint8_t>(255 - i),
                                    static_cast<std::uint8_t>(i * 7)));
        const Bytes file = parlan::imaging::encodeBmp(b);
        // Rounds 3 bytes per pixel up to a multiple of 4; for example, width 5 gives 15 + 3 = 18,
        // 18 / 4 = 4, so a stride of 16.
        const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
        // 54 is the 14-byte file header plus the 40-byte info header.
        ASSERT_EQ(file.size(), 54 + stride * b.height) << "width " << width;
        EXPECT_EQ(file[0], 'B');
        EXPECT_EQ(file[28], 24);        // bits per pixel
        EXPECT_EQ(file[14], 40);        // BITMAPINFOHEADER
        // Only the low byte is checked; a height of 3 fits in it.
        EXPECT_EQ(file[22], b.height);  // positive height: bottom-up
        if (width == 0) continue;
        // The first stored row is the bottom row; padding bytes are zero.
        const std::uint32_t bottomLeft = b.at(0, b.height - 1);
        // The first stored byte is blue (the low byte) and the third is red (bits 16 to 23).
        EXPECT_EQ(file[54], static_cast<std::uint8_t>(bottomLeft));
        EXPECT_EQ(file[56], static_cast<std::uint8_t>(bottomLeft >> 16));
        for (std::size_t p = width * 3; p < stride; ++p) EXPECT_EQ(file[54 + p], 0) << "pad " << p;
        Bitmap back = parlan::imaging::decodeBmp(file);
        ASSERT_EQ(back.width, b.width);
        ASSERT_EQ(back.height, b.height);
        for (std::size_t i = 0; i < b.pixels.size(); ++i)
            EXPECT_EQ(back.pixels[i], b.pixels[i] | 0xFF000000u) << "pixel " << i;
    }
}

TEST(BmpEncode, WriteFileAtomicallyOrFailWithPath) {
    const parlan::test::ScratchFolder dir("parlan-imaging");
    Bitmap b;
    b.width = 2;
    b.height = 1;
    b.pixels = {kRed, kBlue};
    const std::string path = (dir / "flag.bmp").string();
    dir.write("flag.bmp", "an older picture");
    // The existing file is replaced, and its bytes must equal what encodeBmp produces.
    parlan::imaging::writeBmp(b, path);
    std::ifstream in(path, std::ios::binary);
    const Bytes written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, parlan::imaging::encodeBmp(b));
    EXPECT_EQ(parlan::test::entryNames(dir.path()), std::vector<std::string>{"flag.bmp"})
        << "no temporary file is left behind";

    const std::string bad = (dir / "no-such-dir" / "x.bmp").string();
    try {
        parlan::imaging::writeBmp(b, bad);
        ADD_FAILURE() << "wrote into a missing folder";
    } catch (const ImageError& e) {
        // The message quotes the path and is followed by the system's reason.
        EXPECT_NE(std::string(e.what()).find("Cannot write bitmap file \"" + bad + "\": "),
                  std::string::npos)
            << e.what();
    }
    // The failed write leaves the folder exactly as it was.
    EXPECT_EQ(parlan::test::entryNames(dir.path()), std::vector<std::string>{"flag.bmp"});
}

// ---- GIF ------------------------------------------------------------------------------------

struct GifFrame {
    // Position and size of the frame on the logical screen, in pixels.
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    // -1 means no transparent index and no graphics control extension.
    int transparent = -1;
    std::vector<GifPixelType> indexes;  // rows top to bottom
};

// giflib's output callback: it appends each block to the vector passed as user data and returns n
// to report that all bytes were taken.
int writeToBytes(GifFileType* gif, const GifByteType* data, int n) {
    auto* out = static_cast<Bytes*>(gif->UserData);
    out->insert(out->end(), data, data + n);
    return n;
}

// Colours of the test GIFs: 0 black, 1 red, 2 green, 3 blue.
Bytes makeGif(int screenWidth, int screenHeight, const std::vector<GifFrame>& frames) {
    Bytes out;
    int err = 0;
    GifFileType* gif = EGifOpen(&out, writeToBytes, &err);
    if (gif == nullptr) throw std::runtime_error("EGifOpen failed");
    const GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Selects GIF89a, the version that carries the graphics control extension.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, screenWidth, screenHeight, 2, 0, map);
    for (const auto& f : frames) {
        if (f.transparent >= 0) {
            GraphicsControlBlock gcb{};
            gcb.TransparentColor = f.transparent;
            GifByteType ext[4];
            const size_t n = EGifGCBToExtension(&gcb, ext);
            EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
        }
        EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlace, nullptr);
        std::vector<GifPixelType> row(static_cast<std::size_t>(f.width));
        // giflib writes lines in the order they are given, so interlaced frames must be fed in
        // pass order. For 9 rows, that is 0 and 8, then 4, then 2 and 6, then 1, 3, 5 and 7.
        if (f.interlace) {
            const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
            for (int p = 0; p < 4; ++p) {
                for (int y = start[p]; y < f.height; y += step[p]) {
                    std::copy_n(f.indexes.begin() + y * f.width, f.width, row.begin());
                    EGifPutLine(gif, row.data(), f.width);
                }
            }
        } else {
            for (int y = 0; y < f.height; ++y) {
                std::copy_n(f.indexes.begin() + y * f.width, f.width, row.begin());
                EGifPutLine(gif, row.data(), f.width);
            }
        }
    }
    // Closing flushes the trailer into out; the error codes are not checked.
    EGifCloseFile(gif, &err);
    GifFreeMapObject(map);
    return out;
}

TEST(GifDecode, FirstFrameOntoItsScreen) {
    const std::vector<GifPixelType> tall = {1, 2, 3, 0, 1, 2, 3, 0, 1};  // 1 x 9
    // A transparent pixel, and screen area that no frame covers, come out as 0: fully transparent
    // black. A frame wider than the screen widens the result to the frame's width, and only the
    // first frame is drawn.
    const std::vector<DecodeCase> cases = {
        {"plain frame",
         makeGif(3, 2, {{0, 0, 3, 2, false, -1, {1, 2, 3, 0, 1, 2}}}),
         3,
         2,
         {kRed, kGreen, kBlue, kBlack, kRed, kGreen}},
        {"interlaced rows come back in order",
         makeGif(1, 9, {{0, 0, 1, 9, true, -1, tall}}),
         1,
         9,
         {kRed, kGreen, kBlue, kBlack, kRed, kGreen, kBlue, kBlack, kRed}},
        {"transparent index keeps the background, clear",
         makeGif(2, 1, {{0, 0, 2, 1, false, 2, {1, 2}}}),
         2,
         1,
         {kRed, argb(0, 0, 0, 0)}},
        {"offset frame on a larger screen",
         makeGif(3, 2, {{1, 1, 1, 1, false, -1, {3}}}),
         3,
         2,
         {0, 0, 0, 0, kBlue, 0}},
        {"only the first of two frames",
         makeGif(1, 1, {{0, 0, 1, 1, false, -1, {1}}, {0, 0, 1, 1, false, -1, {2}}}),
         1,
         1,
         {kRed}},
        {"frame larger than the screen widens it",
         makeGif(1, 1, {{0, 0, 2, 1, false, -1, {2, 3}}}),
         2,
         1,
         {kGreen, kBlue}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Bitmap b = parlan::imaging::decodeGif(c.file);
            EXPECT_EQ(b.width, c.width) << c.name;
            EXPECT_EQ(b.height, c.height) << c.name;
            EXPECT_EQ(b.pixels, c.pixels) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST(GifDecode, MalformedFilesFailClearly) {
    const Bytes good = makeGif(4, 4, {{0, 0, 4, 4, false, -1, std::vector<GifPixelType>(16, 1)}});
    Bytes lyingScreen = good;
    lyingScreen[6] = 0x60;  // logical screen 60000 wide
    lyingScreen[7] = 0xEA;
    Bytes lyingFrame = good;
    // Screen and frame claim 4096 x 4096 pixels for a few bytes of image data.
    for (const std::size_t at :
         {std::size_t{6}, std::size_t{8}, std::size_t{13 + 12 + 5}, std::size_t{13 + 12 + 7}}) {
        lyingFrame[at] = 0x00;
        lyingFrame[at + 1] = 0x10;
    }
    const std::vector<BadCase> cases = {
        {"empty", {}, "Invalid GIF image"},
        {"not a gif", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, "Invalid GIF image"},
        {"header only", Bytes(good.begin(), good.begin() + 13 + 12), "Invalid GIF image"},
        {"image data cut short", Bytes(good.begin(), good.end() - 6), "Invalid GIF image"},
        {"no image at all",
         [] {
             Bytes g = makeGif(1, 1, {});
             return g;
         }(),
         "holds no image"},
        {"lying screen size", lyingScreen, "exceeds"},
        {"lying frame size", lyingFrame, "too little data for a frame of 4096 x 4096"},
        {"no colour table",
         [&] {
             // Clear the global-table flag and drop the table: the frame has no colours.
             Bytes g = good;
             // The top bit of the packed byte at offset 10 is the global colour table flag.
             g[10] = static_cast<std::uint8_t>(g[10] & 0x7F);
             g.erase(g.begin() + 13, g.begin() + 13 + 12);
             return g;
         }(),
         "colour table"},
    };
    expectRejected(cases, parlan::imaging::decodeGif);
}

// ---- JPEG -----------------------------------------------------------------------------------

Bytes makeJpeg(int width, int height, int components, J_COLOR_SPACE space,
               const std::vector<std::uint8_t>& samples, bool progressive = false) {
    // libjpeg's memory destination allocates and grows buffer with malloc and reports its final
    // size in size.
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr jerr{};
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = static_cast<JDIMENSION>(width);
    cinfo.image_height = static_cast<JDIMENSION>(height);
    cinfo.input_components = components;
    cinfo.in_color_space = space;
    // jpeg_set_defaults uses in_color_space, so it must come after the colour space is set.
    jpeg_set_defaults(&cinfo);
    // Quality 100 keeps the decoded colours within the small tolerance used below.
    jpeg_set_quality(&cinfo, 100, TRUE);
    if (progressive) jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    // next_scanline advances with each written row; a row starts at next_scanline * width *
    // components in the interleaved samples.
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg's row type is a pointer to non-const samples, so the const is cast away.
        auto row = const_cast<JSAMPROW>(samples.data() + cinfo.next_scanline * width * components);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    Bytes out(buffer, buffer + size);
    // The buffer from jpeg_mem_dest belongs to the caller and is released with free.
    std::free(buffer);
    return out;
}

// Concatenates the pixel's samples count times; for example, ({1, 2, 3}, 2) gives 1 2 3 1 2 3.
std::vector<std::uint8_t> repeat(std::initializer_list<std::uint8_t> pixel, int count) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < count; ++i) out.insert(out.end(), pixel);
    return out;
}

// Compares all four bytes, alpha included; every one must be within the tolerance.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        const int x = static_cast<int>((a >> shift) & 0xFF);
        const int y = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(x - y) > tolerance) return false;
    }
    return true;
}

TEST(JpegDecode, ColourGreyProgressiveAndCmyk) {
    struct Case {
        const char* name;
        Bytes file;
        int width, height;
        std::uint32_t colour;
    };
    // The CMYK row is read as inverted samples, where 255 means no ink. C 255, M 0, Y 255, K 255
    // therefore give red 255, green 0 and blue 255.
    const Case cases[] = {
        {"baseline colour", makeJpeg(16, 8, 3, JCS_RGB, repeat({200, 40, 90}, 128)), 16, 8,
         argb(255, 200, 40, 90)},
        {"odd size", makeJpeg(5, 3, 3, JCS_RGB, repeat({10, 250, 10}, 15)), 5, 3,
         argb(255, 10, 250, 10)},
        {"greyscale", makeJpeg(8, 8, 1, JCS_GRAYSCALE, repeat({77}, 64)), 8, 8,
         argb(255, 77, 77, 77)},
        {"progressive", makeJpeg(24, 16, 3, JCS_RGB, repeat({0, 0, 255}, 384), true), 24, 16,
         kBlue},
        {"adobe cmyk", makeJpeg(8, 8, 4, JCS_CMYK, repeat({255, 0, 255, 255}, 64)), 8, 8,
         argb(255, 255, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Bitmap b = parlan::imaging::decodeJpeg(c.file);
            ASSERT_EQ(b.width, c.width) << c.name;
            ASSERT_EQ(b.height, c.height) << c.name;
            for (std::size_t i = 0; i < b.pixels.size(); ++i)
                ASSERT_TRUE(near(b.pixels[i], c.colour, 3)) << c.name << " pixel " << i;
        } catch (const ImageError& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

TEST(JpegDecode, MalformedFilesFailClearlyWithoutExiting) {
    const Bytes good = makeJpeg(64, 64, 3, JCS_RGB, repeat({1, 2, 3}, 64 * 64));
    Bytes lying = good;
    // Find the baseline frame header and claim 60000 x 60000.
    for (std::size_t i = 0; i + 8 < lying.size(); ++i) {
        // In an SOF0 segment, the two length bytes and the precision byte come first. Then come
        // the big-endian height (i+5, i+6) and width (i+7, i+8); 0xEA60 is 60000.
        if (lying[i] == 0xFF && lying[i + 1] == 0xC0) {
            lying[i + 5] = 0xEA;
            lying[i + 6] = 0x60;
            lying[i + 7] = 0xEA;
            lying[i + 8] = 0x60;
            break;
        }
    }
    Bytes corruptTables = good;
    for (std::size_t i = 0; i + 4 < corruptTables.size(); ++i) {
        if (corruptTables[i] == 0xFF && corruptTables[i + 1] == 0xC4) {  // Huffman table
            // The byte after the DHT length holds the table class and index; 0x7F gives class 7,
            // which no table can have.
            corruptTables[i + 4] = 0x7F;                                 // bad class/index
            break;
        }
    }
    // libjpeg's standard error handler ends the process. Reaching ImageError for each row shows
    // that the decoder reports errors by throwing instead.
    const std::vector<BadCase> cases = {
        {"empty", {}, "Invalid JPEG image: no data"},
        {"not a jpeg", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, "Not a JPEG file"},
        {"only the start marker", {0xFF, 0xD8}, "Invalid JPEG image"},
        {"cut in the middle of the scan",
         Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)),
         "Premature end of JPEG file"},
        {"lying frame size", lying, "exceeds"},
        {"corrupt huffman table", corruptTables, "Invalid JPEG image"},
    };
    expectRejected(cases, parlan::imaging::decodeJpeg);
}

TEST(ImageDecode, DispatchByFormat) {
    const Bytes bmp = makeBmp({.width = 1, .height = 1, .bits = 24, .pixels = {0, 0, 255, 0}});
    const Bytes gif = makeGif(1, 1, {{0, 0, 1, 1, false, -1, {3}}});
    EXPECT_EQ(parlan::imaging::decode(parlan::imaging::ImageFormat::Bmp, bmp).pixels[0], kRed);
    EXPECT_EQ(parlan::imaging::decode(parlan::imaging::ImageFormat::Gif, gif).pixels[0], kBlue);
    // The format argument, not the bytes, selects the decoder: GIF bytes declared as JPEG are
    // rejected.
    EXPECT_THROW(parlan::imaging::decode(parlan::imaging::ImageFormat::Jpeg, gif), ImageError);
}

}  // namespace
