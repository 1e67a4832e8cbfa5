// GUID text forms, shared by the runtime's C entry points and the C++ helpers.

#include "platform/automation/ole.h"

#include <cstdio>

namespace parlan::ole {

// Writes the braced, uppercase text form; Data1 gives one 8-digit group, Data2 and Data3 four
// digits each, and Data4 a pair of bytes, a dash, then six.
std::string formatGuid(const GUID& g) {
    // The text is 38 characters, so 40 leaves room for the terminator.
    char buf[40];
    std::snprintf(buf, sizeof buf, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1,
                  g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4],
                  g.Data4[5], g.Data4[6], g.Data4[7]);
    return buf;
}

std::optional<GUID> parseGuid(std::string_view s) {
    // Braces are optional: a braced 38-character text is cut to its 36 inner characters, and any
    // other length then fails.
    if (s.size() == 38 && s.front() == '{' && s.back() == '}') s = s.substr(1, 36);
    if (s.size() != 36) return std::nullopt;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    // Positions of the hex digit pairs that make the 16 bytes, in text order.
    static constexpr int kPairs[16] = {0, 2, 4, 6, 9, 11, 14, 16, 19, 21, 24, 26, 28, 30, 32, 34};
    // The dashes must sit where formatGuid puts them, since kPairs skips exactly these positions.
    if (s[8] != '-' || s[13] != '-' || s[18] != '-' || s[23] != '-') return std::nullopt;
    uint8_t b[16];
    for (int i = 0; i < 16; ++i) {
        int hi = hex(s[kPairs[i]]), lo = hex(s[kPairs[i] + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        // For example, "1A" gives 1*16+10 = 26.
        b[i] = static_cast<uint8_t>(hi * 16 + lo);
    }
    GUID g;
    // The text reads most significant digit first, so "01234567" becomes Data1 0x01234567 whatever
    // the machine's byte order.
    g.Data1 = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
    g.Data2 = static_cast<uint16_t>((b[4] << 8) | b[5]);
    g.Data3 = static_cast<uint16_t>((b[6] << 8) | b[7]);
    for (int i = 0; i < 8; ++i) g.Data4[i] = b[8 + i];
    return g;
}

}  // namespace parlan::ole
