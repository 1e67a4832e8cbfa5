// Case mapping and case-blind comparison of the 26 ASCII letters, for names this project
// defines itself.
#include "platform/text/ascii.h"

namespace parlan::text {

std::u16string asciiUpper(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = asciiUpper(c);
    return out;
}

std::u16string asciiLower(std::u16string_view text) {
    std::u16string out(text);
    for (char16_t& c : out) c = asciiLower(c);
    return out;
}

}  // namespace parlan::text
