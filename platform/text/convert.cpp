// Number and line conversions for the engines and both programs, failing with the texts their
// users read.

#include "platform/text/convert.h"

#include "platform/text/ascii.h"
#include "platform/text/utf.h"

namespace parlan {

std::optional<std::int32_t> TryStrToInt(std::u16string_view text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
        if (value > (int64_t{1} << 31)) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t StrToInt(std::u16string_view text) {
    if (auto v = TryStrToInt(text)) return *v;
    throw ConvertError(NotAnIntegerMessage(text));
}

std::string NotAnIntegerMessage(std::u16string_view text) {
    return "'" + text::toUtf8(text) + "' is not a valid integer value";
}

std::u16string IntToStr(std::int64_t value) {
    return text::asciiToUtf16(std::to_string(value));
}

std::u16string AsciiUpperCase(std::u16string_view text) {
    return text::asciiUpper(text);
}

std::u16string AsciiLowerCase(std::u16string_view text) {
    return text::asciiLower(text);
}

std::vector<std::u16string> TextLines(std::u16string_view text) {
    std::vector<std::u16string> lines;
    AppendTextLines(text, lines);
    return lines;
}

}  // namespace parlan
