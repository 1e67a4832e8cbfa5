// Decoding text files into lines. The constructor reads project source files and the QPM reader
// its streams through these, so a file the one writes reads back alike in the other.
#include "platform/text/text_lines.h"

#include <algorithm>
#include <bit>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/text/utf.h"

namespace parlan::text {

std::u16string decodeText(std::span<const std::uint8_t> bytes) {
    std::u16string text;
    const std::size_t n = bytes.size();
    const bool little = n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    if (little || (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF)) {
        text.resize((n - 2) / 2);
        if (little == (std::endian::native == std::endian::little)) {
            // The file's byte order is the machine's: the units are the bytes as they stand.
            std::memcpy(text.data(), bytes.data() + 2, text.size() * 2);
            return text;
        }
        const int high = little ? 1 : 0;
        for (std::size_t k = 0; k < text.size(); ++k)
            text[k] =
                static_cast<char16_t>((bytes[2 + 2 * k + high] << 8) | bytes[2 + 2 * k + 1 - high]);
    } else {
        const std::size_t skip =
            n >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF ? 3 : 0;
        text =
            toUtf16(std::string_view(reinterpret_cast<const char*>(bytes.data()) + skip, n - skip));
    }
    return text;
}

std::size_t findLineEnd(std::u16string_view text, std::size_t from) {
    const std::size_t n = text.size();
    std::size_t i = from;
#if defined(__SSE2__)
    // Eight units at a time: a block is passed over when no unit is at most CR (the control
    // characters below it are few and looked at one by one) and none is the line separator.
    const __m128i cr = _mm_set1_epi16(u'\r');
    const __m128i separator = _mm_set1_epi16(static_cast<short>(0x2028));
    const __m128i zero = _mm_setzero_si128();
    const auto ordinary = [&](std::size_t at) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(block, cr), zero);  // unit <= CR
        return _mm_movemask_epi8(_mm_or_si128(low, _mm_cmpeq_epi16(block, separator))) == 0;
    };
#endif
    while (i < n) {
#if defined(__SSE2__)
        while (i + 8 <= n && ordinary(i)) i += 8;
#endif
        for (const std::size_t stop = std::min(n, i + 8); i < stop; ++i) {
            const char16_t c = text[i];
            if (c == u'\0' || isLineBreak(c)) return i;
        }
    }
    return n;
}

std::vector<std::u16string> splitTextLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    forEachTextLine(text, [&lines](std::u16string_view line) { lines.emplace_back(line); });
    return lines;
}

std::vector<std::u16string> decodeTextLines(std::span<const std::uint8_t> bytes) {
    return splitTextLines(decodeText(bytes));
}

}  // namespace parlan::text
