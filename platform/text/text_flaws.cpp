// Where a text file cannot be read whole. Run over every byte of files of hundreds of megabytes
// as they are read, so each byte costs a few comparisons and the chunks are never copied.
#include "platform/text/text_flaws.h"

#include <algorithm>
#include <cstring>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace parlan::text {

// markBytes is set on every path, 0 when there is no mark; whatever is not marked as UTF-16 is
// read as UTF-8.
TextEncoding encodingOfMark(std::span<const std::uint8_t> start, std::size_t& markBytes) {
    if (start.size() >= 2 && start[0] == 0xFF && start[1] == 0xFE) {
        markBytes = 2;
        return TextEncoding::Utf16LE;
    }
    if (start.size() >= 2 && start[0] == 0xFE && start[1] == 0xFF) {
        markBytes = 2;
        return TextEncoding::Utf16BE;
    }
    markBytes =
        start.size() >= 3 && start[0] == 0xEF && start[1] == 0xBB && start[2] == 0xBF ? 3 : 0;
    return TextEncoding::Utf8;
}

// The positions start at markBytes, so each reported byte counts from the start of the file, mark
// included, and unit parity is measured from the first unit after the mark.
TextFlawFinder::TextFlawFinder(TextEncoding encoding, std::uint64_t markBytes,
                               std::vector<std::string> eightBitLineStarts)
    : encoding_(encoding),
      starts_(std::move(eightBitLineStarts)),
      unitBase_(markBytes),
      offset_(markBytes),
      tailStart_(markBytes) {
    for (const std::string& s : starts_) longestStart_ = std::max(longestStart_, s.size());
}

// Only the first flaw is kept; later calls leave it as it is.
void TextFlawFinder::Fail(std::uint64_t line, std::uint64_t byte, std::string reason) {
    if (!flaw_) flaw_ = TextFlaw{line, byte, std::move(reason)};
}

// Example: "a\r\nb" counts one break, since an LF right after a CR adds nothing, while "a\n\rb"
// counts two.
void TextFlawFinder::Break(char16_t unit) {
    // Lines are counted as splitTextLines splits them: CR LF is one break.
    if (unit == u'\n') {
        if (!afterCr_) ++line_;
        afterCr_ = false;
    } else if (unit == u'\r') {
        ++line_;
        afterCr_ = true;
    } else {
        if (unit == 0x2028) ++line_;
        afterCr_ = false;
    }
}

// An empty chunk changes nothing, which FeedUtf16 relies on when it pairs a waiting odd byte with
// bytes[0].
const std::optional<TextFlaw>& TextFlawFinder::Feed(std::span<const std::uint8_t> bytes) {
    if (flaw_ || bytes.empty()) return flaw_;
    if (encoding_ == TextEncoding::Utf8)
        FeedUtf8(bytes);
    else
        FeedUtf16(bytes);
    return flaw_;
}

// The 8-bit line is recorded before a lone high surrogate, so it is the one reported; an LF that
// waited for more bytes is settled by FindEightBitLine with atEnd. An odd last byte is no flaw, as
// decodeText drops it too.
const std::optional<TextFlaw>& TextFlawFinder::Finish() {
    if (flaw_) return flaw_;
    if (encoding_ == TextEncoding::Utf8) {
        if (due_ > 0 && !nulAt_) Fail(line_, charStart_, "ends in the middle of a UTF-8 character");
    } else {
        if (!eightBitAt_) eightBitAt_ = FindEightBitLine({}, true);
        if (eightBitAt_)
            Fail(line_, *eightBitAt_,
                 "holds 8-bit text inside UTF-16 text: the file mixes UTF-16 and UTF-8");
        if (highAt_ && !nulAt_) Fail(highLine_, *highAt_, "holds half a UTF-16 character");
    }
    return flaw_;
}

namespace {

constexpr const char* kNulReason =
    "holds a NUL character, which ends the text, and the file goes on after it";

}  // namespace

// The character under way lives in members, so a character split between two chunks decodes as if
// its bytes had come together.
void TextFlawFinder::FeedUtf8(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes) {
        const std::uint64_t at = offset_++;
        if (nulAt_) {
            if (b != 0) return Fail(nulLine_, *nulAt_, kNulReason);
            continue;
        }
        if (due_ > 0) {
            // The flaw points at the character's lead byte, not at the byte that broke it.
            if ((b & 0xC0) != 0x80)
                return Fail(line_, charStart_, "holds bytes that are no UTF-8 text");
            codePoint_ = (codePoint_ << 6) | (b & 0x3F);
            // Overlong forms (C0 80 gives 0, below the minimum 0x80), values past U+10FFFF and
            // encoded surrogates are rejected.
            if (--due_ == 0 && (codePoint_ < minimum_ || codePoint_ > 0x10FFFF ||
                                (codePoint_ >= 0xD800 && codePoint_ <= 0xDFFF)))
                return Fail(line_, charStart_, "holds bytes that are no UTF-8 text");
            // The line separator U+2028 is E2 80 A8.
            lineSeparator_ = (lineSeparator_ == 1 && b == 0x80) ? 2 : 0;
            // E2 80 A8 builds 2, then 0x80, then (0x80<<6)|0x28 = 0x2028, which breaks a line as
            // splitTextLines does.
            if (due_ == 0 && codePoint_ == 0x2028) Break(0x2028);
            continue;
        }
        if (b < 0x80) {
            // A NUL is no flaw yet: trailing NULs lose nothing, so only a later nonzero byte
            // fails.
            if (b == 0) {
                nulAt_ = at;
                nulLine_ = line_;
                continue;
            }
            if (b <= u'\r')
                Break(b);
            else
                afterCr_ = false;
            continue;
        }
        afterCr_ = false;
        charStart_ = at;
        if ((b & 0xE0) == 0xC0) {
            due_ = 1;
            codePoint_ = b & 0x1F;
            minimum_ = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            due_ = 2;
            codePoint_ = b & 0x0F;
            minimum_ = 0x800;
            lineSeparator_ = b == 0xE2 ? 1 : 0;
        } else if ((b & 0xF8) == 0xF0) {
            due_ = 3;
            codePoint_ = b & 0x07;
            minimum_ = 0x10000;
        } else {
            // A stray continuation byte, or F8 to FF, fails at its own byte.
            return Fail(line_, at, "holds bytes that are no UTF-8 text");
        }
    }
}

// Treats tail_ and bytes as one run through at(), and asks check() of each LF byte whether it is
// an LF unit of the file's encoding or an 8-bit break before a listed start; an LF that cannot be
// decided yet is kept for the next call.
std::optional<std::uint64_t> TextFlawFinder::FindEightBitLine(std::span<const std::uint8_t> bytes,
                                                              bool atEnd) {
    if (starts_.empty()) return std::nullopt;
    // The bytes looked at: what was kept of the last chunk, then this one.
    const std::size_t kept = tail_.size();
    const std::size_t total = kept + bytes.size();
    // -1 equals no byte value, so a missing byte is told apart from a NUL.
    const auto at = [&](std::size_t i) -> int {
        if (i >= total) return -1;
        return i < kept ? tail_[i] : bytes[i - kept];
    };
    const bool little = encoding_ == TextEncoding::Utf16LE;
    std::optional<std::uint64_t> found;
    std::size_t resumeFrom = total;  // the first LF that waits for more bytes
    // check answers false only when the bytes at hand cannot decide and atEnd is false; a matching
    // start sets found.
    const auto check = [&](std::size_t p) -> bool {
        // An LF unit of the file's own encoding is no 8-bit break.
        const std::uint64_t fileAt = tailStart_ + p;
        // UTF-16LE after a two-byte mark: an LF at byte 6 has (6-2)%2 == 0 and, followed by 00, is
        // the file's own unit 0A 00; in UTF-16BE that unit is 00 0A, with the LF at an odd place.
        const bool unitStart = (fileAt - unitBase_) % 2 == 0;
        if (little && unitStart) {
            const int next = at(p + 1);
            if (next < 0 && !atEnd) return false;
            if (next == 0) return true;
        }
        if (!little && !unitStart && p > 0 && at(p - 1) == 0) return true;
        for (const std::string& start : starts_) {
            bool match = true;
            for (std::size_t k = 0; k < start.size(); ++k) {
                const int c = at(p + 1 + k);
                if (c < 0) {
                    if (!atEnd) return false;
                    match = false;
                    break;
                }
                if (c != static_cast<std::uint8_t>(start[k])) {
                    match = false;
                    break;
                }
            }
            if (match) {
                // An LF at file byte 40 reports 41.
                found = fileAt + 1;
                return true;
            }
        }
        return true;
    };
    for (std::size_t p = 0; p < total && !found;) {
        std::size_t lf = total;
        if (p < kept) {
            for (std::size_t i = p; i < kept; ++i)
                if (tail_[i] == 0x0A) {
                    lf = i;
                    break;
                }
            if (lf == total && kept < total) {
                const void* hit = std::memchr(bytes.data(), 0x0A, bytes.size());
                if (hit)
                    lf = kept + static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) -
                                                         bytes.data());
            }
        } else {
            const void* hit = std::memchr(bytes.data() + (p - kept), 0x0A, total - p);
            if (hit)
                lf = kept +
                     static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - bytes.data());
        }
        if (lf >= total) break;
        if (!check(lf)) {
            resumeFrom = lf;
            break;
        }
        p = lf + 1;
    }
    if (found) return found;
    // Keep the bytes from the LF that waits (and the one before it), else the last one: enough
    // to tell an LF unit at the start of the next chunk.
    const std::size_t keepFrom =
        resumeFrom < total ? (resumeFrom > 0 ? resumeFrom - 1 : 0) : (total > 0 ? total - 1 : 0);
    // Example: 100 bytes at hand with an LF waiting at 97 keep bytes 96 to 99, 96 for the UTF-16BE
    // look-back; with none waiting only byte 99 stays.
    std::vector<std::uint8_t> next;
    next.reserve(total - keepFrom);
    for (std::size_t i = keepFrom; i < total; ++i) next.push_back(static_cast<std::uint8_t>(at(i)));
    // A byte kept only to look back at is not looked at again as an LF.
    if (resumeFrom >= total && !next.empty() && next.front() == 0x0A) next.front() = 0xFF;
    tailStart_ += keepFrom;
    tail_ = std::move(next);
    return std::nullopt;
}

// The 8-bit scan runs over the whole chunk first, as it reads ahead of decoding; a line found in
// bytes already decoded is reported at once, a later one by take.
void TextFlawFinder::FeedUtf16(std::span<const std::uint8_t> bytes) {
    if (!eightBitAt_) {
        eightBitAt_ = FindEightBitLine(bytes, false);
        if (eightBitAt_ && *eightBitAt_ < offset_)
            return Fail(line_, *eightBitAt_,
                        "holds 8-bit text inside UTF-16 text: the file mixes UTF-16 and UTF-8");
    }
    const bool little = encoding_ == TextEncoding::Utf16LE;
    std::size_t i = 0;
    const auto unitAt = [&](std::uint8_t first, std::uint8_t second) {
        return static_cast<char16_t>(little ? (second << 8) | first : (first << 8) | second);
    };
    // take fails on the 8-bit line once a unit reaches its first byte: with eightBitAt_ 41, the
    // unit at 40 fails since 41 < 42.
    const auto take = [&](char16_t u, std::uint64_t at) -> bool {
        if (eightBitAt_ && *eightBitAt_ < at + 2) {
            Fail(line_, *eightBitAt_,
                 "holds 8-bit text inside UTF-16 text: the file mixes UTF-16 and UTF-8");
            return false;
        }
        if (nulAt_) {
            if (u != 0) {
                Fail(nulLine_, *nulAt_, kNulReason);
                return false;
            }
            return true;
        }
        if (u == 0) {
            nulAt_ = at;
            nulLine_ = line_;
            return true;
        }
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        // A waiting high surrogate accepts only a low one, and the pair then counts as an ordinary
        // character.
        if (highAt_) {
            if (!low) {
                Fail(highLine_, *highAt_, "holds half a UTF-16 character");
                return false;
            }
            highAt_.reset();
            afterCr_ = false;
            return true;
        }
        if (low) {
            Fail(line_, at, "holds half a UTF-16 character");
            return false;
        }
        if (high) {
            highAt_ = at;
            highLine_ = line_;
            afterCr_ = false;
            return true;
        }
        if (u > u'\r' && u != 0x2028)
            afterCr_ = false;
        else
            Break(u);
        return true;
    };
    if (oddByte_) {
        // offset_ already counts the odd byte, so the unit it begins sits one byte back.
        const std::uint64_t at = offset_ - 1;
        const char16_t u = unitAt(*oddByte_, bytes[0]);
        oddByte_.reset();
        ++offset_;
        i = 1;
        if (!take(u, at)) return;
    }
    // Nearly every unit is an ordinary character with nothing pending: it only ends what a CR
    // began, and is passed over without the rest of the checks. Whether something is pending
    // changes only where a unit is taken in full; an 8-bit line found here decides the chunk.
    const bool eightBitHere = eightBitAt_ && *eightBitAt_ < offset_ + bytes.size() + 2;
    // Example: a chunk of 4096 bytes taken at offset_ 1000 counts as holding an 8-bit line at any
    // byte below 5098.
    bool ordinaryOnly = !eightBitHere && !nulAt_ && !highAt_;
#if defined(__SSE2__)
    // Eight units at a time where the file's byte order lets them be read as they stand (else
    // swapped first): a unit is ordinary when it is above CR, no line separator and no half of
    // a surrogate pair.
    const auto ordinaryBlock = [little](const std::uint8_t* at) {
        __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        if (!little) units = _mm_or_si128(_mm_slli_epi16(units, 8), _mm_srli_epi16(units, 8));
        const __m128i zero = _mm_setzero_si128();
        // A saturating subtraction of CR leaves 0 only for units up to CR: 0x000D gives 0, 0x0041
        // gives 0x34.
        const __m128i low = _mm_cmpeq_epi16(_mm_subs_epu16(units, _mm_set1_epi16(u'\r')), zero);
        const __m128i separator = _mm_cmpeq_epi16(units, _mm_set1_epi16(0x2028));
        // 0xDC05 & 0xF800 = 0xD800: the mask catches both halves of a surrogate pair.
        const __m128i surrogate =
            _mm_cmpeq_epi16(_mm_and_si128(units, _mm_set1_epi16(static_cast<short>(0xF800))),
                            _mm_set1_epi16(static_cast<short>(0xD800)));
        return _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(low, separator), surrogate)) == 0;
    };
#endif
    while (i + 1 < bytes.size()) {
#if defined(__SSE2__)
        if (ordinaryOnly) {
            // Sixteen bytes are eight units; only blocks wholly inside the chunk and wholly
            // ordinary are passed over.
            const std::size_t from = i;
            while (i + 16 <= bytes.size() && ordinaryBlock(bytes.data() + i)) i += 16;
            if (i != from) {
                afterCr_ = false;
                offset_ += i - from;
                continue;
            }
        }
#endif
        const char16_t u = unitAt(bytes[i], bytes[i + 1]);
        i += 2;
        if (ordinaryOnly && u > u'\r' && u != 0x2028 && (u < 0xD800 || u > 0xDFFF)) {
            afterCr_ = false;
            offset_ += 2;
            continue;
        }
        const std::uint64_t at = offset_;
        offset_ += 2;
        if (!take(u, at)) return;
        // take may set or clear a NUL or high surrogate that waits, so the fast paths are weighed
        // again after each unit it takes.
        ordinaryOnly = !eightBitHere && !nulAt_ && !highAt_;
    }
    // offset_ counts the odd byte now; its unit is taken with the first byte of the next chunk.
    if (i < bytes.size()) {
        oddByte_ = bytes[i];
        ++offset_;
    }
}

// The mark is left out of the Feed but counted in the finder's offsets, so reported bytes match
// positions in file.
std::optional<TextFlaw> findTextFlaw(std::span<const std::uint8_t> file,
                                     std::vector<std::string> eightBitLineStarts) {
    std::size_t mark = 0;
    const TextEncoding encoding = encodingOfMark(file, mark);
    TextFlawFinder finder(encoding, mark, std::move(eightBitLineStarts));
    finder.Feed(file.subspan(mark));
    return finder.Finish();
}

}  // namespace parlan::text
