// Element names of compound files: the checks a name must pass and the order the directory
// keeps them in.
#include "platform/storage/element_name.h"

#include <unicode/uchar.h>

#include <cstdint>

#include "platform/text/ascii.h"

namespace parlan::storage {

namespace {

char16_t upperUnit(char16_t c) {
    if (c < 0x80) return text::asciiUpper(c);
    // Surrogate halves have no case of their own; the directory compares code units, so a
    // supplementary character is left exactly as written.
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    const UChar32 upper = u_toupper(static_cast<UChar32>(c));
    return upper <= 0xFFFF ? static_cast<char16_t>(upper) : c;
}

}  // namespace

std::u16string upperElementName(std::u16string_view name) {
    std::u16string out(name);
    for (char16_t& c : out) c = upperUnit(c);
    return out;
}

int compareElementNames(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const char16_t x = upperUnit(a[i]);
        const char16_t y = upperUnit(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    return 0;
}

bool sameElementName(std::u16string_view a, std::u16string_view b) {
    return compareElementNames(a, b) == 0;
}

std::size_t hashElementName(std::u16string_view name) {
    // FNV-1a over the upper-cased code units.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char16_t c : name) {
        hash = (hash ^ upperUnit(c)) * 0x100000001b3ull;
    }
    return static_cast<std::size_t>(hash);
}

std::string elementNameProblem(std::u16string_view name) {
    if (name.empty()) return "an element name cannot be empty";
    if (name.size() > kMaxElementNameLength) return "an element name has at most 31 characters";
    for (const char16_t c : name) {
        if (c == u'\\' || c == u'/' || c == u':' || c == u'!')
            return "an element name cannot contain \\, /, : or !";
        if (c == 0) return "an element name cannot contain a NUL character";
    }
    return {};
}

}  // namespace parlan::storage
