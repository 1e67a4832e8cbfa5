#ifndef PARLAN_PLATFORM_IMAGING_IMAGE_LIMITS_H
#define PARLAN_PLATFORM_IMAGING_IMAGE_LIMITS_H

// The size checks every picture decoder makes before it allocates pixels.

#include <cstdint>
#include <string>

#include "platform/imaging/image.h"

namespace parlan::imaging::detail {

// Every decoder asks this before it allocates pixels, so a lying header costs nothing.
inline void checkDimensions(const char* format, std::int64_t width, std::int64_t height) {
    if (width <= 0 || height <= 0) {
        throw ImageError(std::string("Invalid ") + format + " image: size " +
                         std::to_string(width) + " x " + std::to_string(height));
    }
    if (width > kMaxDimension || height > kMaxDimension || width * height > kMaxPixels) {
        throw ImageError(std::string("Invalid ") + format + " image: size " +
                         std::to_string(width) + " x " + std::to_string(height) +
                         " exceeds the supported maximum");
    }
}

inline Bitmap makeBitmap(int width, int height, std::uint32_t fill) {
    Bitmap b;
    b.width = width;
    b.height = height;
    b.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), fill);
    return b;
}

}  // namespace parlan::imaging::detail

#endif
