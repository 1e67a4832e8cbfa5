#ifndef PARLAN_PLATFORM_IMAGING_IMAGE_H
#define PARLAN_PLATFORM_IMAGING_IMAGE_H

// Decoding GIF, JPEG and bitmap pictures into one pixel layout, and writing bitmap files.

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace parlan::imaging {

/// Failure to decode an image or to write a bitmap file; the message names format and cause.
class ImageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Largest width or height any decoder accepts.
inline constexpr int kMaxDimension = 16384;
/// Largest number of pixels any decoder accepts (64 MiB of pixel memory).
inline constexpr std::int64_t kMaxPixels = std::int64_t{1} << 24;

/// A decoded picture: rows top to bottom, each pixel 0xAARRGGBB.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;

    /// True when the bitmap has no pixels (the empty picture).
    bool empty() const { return width <= 0 || height <= 0; }
    /// The pixel at column x of row y (0,0 is top left).
    std::uint32_t at(int x, int y) const {
        return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                      static_cast<std::size_t>(x)];
    }
};

/// Packs a colour into the pixel layout of `Bitmap`.
constexpr std::uint32_t argb(std::uint8_t a, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return (std::uint32_t{a} << 24) | (std::uint32_t{r} << 16) | (std::uint32_t{g} << 8) |
           std::uint32_t{b};
}

/// The file formats a picture may be stored in.
enum class ImageFormat { Gif, Jpeg, Bmp };

/// Decodes the first frame of a GIF image onto its logical screen.
Bitmap decodeGif(std::span<const std::uint8_t> data);
/// Decodes a baseline or progressive JPEG image (grey, colour or CMYK).
Bitmap decodeJpeg(std::span<const std::uint8_t> data);
/// Decodes a bitmap (BMP) file with a core or an info header (1 to 32 bits per pixel, RLE4/RLE8,
/// bit fields).
Bitmap decodeBmp(std::span<const std::uint8_t> data);
/// Decodes `data` as the given format.
Bitmap decode(ImageFormat format, std::span<const std::uint8_t> data);

/// The bytes of a bitmap (BMP) file of `bitmap`: 24 bits per pixel, BITMAPINFOHEADER,
/// rows bottom-up and padded to four bytes; alpha is dropped.
std::vector<std::uint8_t> encodeBmp(const Bitmap& bitmap);
/// Writes `encodeBmp(bitmap)` to `utf8Path`, replacing the file only once it is complete.
void writeBmp(const Bitmap& bitmap, const std::string& utf8Path);

}  // namespace parlan::imaging

#endif
