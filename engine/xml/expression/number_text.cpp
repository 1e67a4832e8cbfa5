// Number <-> text conversions of expressions: reading never depends on the user's locale.

#include "engine/xml/expression/number_text.h"

#include <cerrno>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>

#include "platform/text/convert.h"
#include "platform/text/utf.h"

namespace parlan::xml::exprtext {
namespace {

bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Value 0 to 15 of a hex digit in either case, or -1, which makes TextToInteger reject the whole
// text.
int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// strtod follows the global locale's decimal point; the evaluator always reads ".", so it
// converts under a C locale of its own.
locale_t cLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
    return locale;
}

// The locale's decimal separator, as the host program has set it (C locale: ".").
std::u16string decimalSeparator() {
    // Read on every call, so a host that switches the global locale changes the separator of the
    // next FloatToText.
    const lconv* conventions = std::localeconv();
    if (conventions == nullptr || conventions->decimal_point == nullptr ||
        conventions->decimal_point[0] == '\0') {
        return u".";
    }
    return text::toUtf16(conventions->decimal_point);
}

}  // namespace

std::u16string IntToText(std::int32_t value) {
    char buffer[16];
    // Sixteen bytes hold the longest int32 text, "-2147483648" at eleven characters, so to_chars
    // always succeeds and ptr marks the end of what it wrote.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return text::asciiToUtf16(
        std::string_view(buffer, static_cast<std::size_t>(result.ptr - buffer)));
}

std::u16string FloatToText(double value) {
    // The special values are handled first, since to_chars would spell them in lower case, as
    // "nan" or "inf".
    if (std::isnan(value)) return u"NAN";
    if (std::isinf(value)) return value > 0 ? u"INF" : u"-INF";
    if (value == 0) return u"0";  // -0 as well
    char buffer[64];
    // General format with 15 significant digits lets to_chars choose fixed or exponent form and
    // drop trailing zeros: 0.1+0.2 gives "0.3", 1e20 gives "1e+20", 1234.5 gives "1234.5".
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    const std::string_view raw(buffer, static_cast<std::size_t>(result.ptr - buffer));
    // "1.5e+20" becomes "1.5E20" and "1e-05" becomes "1E-5".
    std::u16string out;
    const std::size_t e = raw.find('e');
    const std::string_view mantissa = raw.substr(0, e);
    const std::u16string separator = decimalSeparator();
    for (const char c : mantissa) {
        if (c == '.') {
            // Only the mantissa's point is localised: under a "," locale 2.5 is written "2,5".
            out += separator;
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    if (e != std::string_view::npos) {
        out += u'E';
        std::string_view exponent = raw.substr(e + 1);
        if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-')) {
            if (exponent[0] == '-') out += u'-';
            exponent.remove_prefix(1);
        }
        while (exponent.size() > 1 && exponent[0] == '0') exponent.remove_prefix(1);
        for (const char c : exponent) out += static_cast<char16_t>(c);
    }
    return out;
}

std::optional<double> DecimalToFloat(std::string_view ascii) {
    const std::string nulTerminated(ascii);
    char* end = nullptr;
    errno = 0;
    // strtod_l reads "." under the C locale whatever the global locale is; end is left where the
    // reading stopped.
    const double value = strtod_l(nulTerminated.c_str(), &end, cLocale());
    // Any unread rest fails the conversion; for example "1.5x" stops at "x".
    if (end != nulTerminated.c_str() + nulTerminated.size()) return std::nullopt;
    // An underflow gives 0 or a denormal, which is as close as a double gets.
    if (errno == ERANGE && std::isinf(value)) return std::nullopt;
    return value;
}

std::optional<double> TextToFloat(std::u16string_view text) {
    // TextToFloat copies the accepted grammar into ASCII for DecimalToFloat, keeping the sign
    // apart so that function sees only an unsigned number.
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::string number;
    // Digits on both sides of "." count, so ".5" and "5." parse while "." or "-" alone gives
    // nothing.
    int mantissaDigits = 0;
    while (i < text.size() && isDigit(text[i])) {
        number += static_cast<char>(text[i++]);
        ++mantissaDigits;
    }
    if (i < text.size() && text[i] == u'.') {
        number += '.';
        ++i;
        while (i < text.size() && isDigit(text[i])) {
            number += static_cast<char>(text[i++]);
            ++mantissaDigits;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == u'E' || text[i] == u'e')) {
        number += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            number += static_cast<char>(text[i++]);
        }
        int exponentDigits = 0;
        while (i < text.size() && isDigit(text[i])) {
            number += static_cast<char>(text[i++]);
            ++exponentDigits;
        }
        // "1E" and "1E+" fail here rather than reading as 1.
        if (exponentDigits == 0) return std::nullopt;
    }
    // Only leading spaces are skipped: a trailing space, like any other rest, fails the cast.
    if (i != text.size()) return std::nullopt;
    const std::optional<double> value = DecimalToFloat(number);
    if (!value) return std::nullopt;
    return negative ? -*value : *value;
}

std::optional<std::int32_t> TextToInteger(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    // Blanks before the number and the hexadecimal forms are the cast's own; the decimal form
    // is the one every other reader of numbers accepts.
    const std::size_t signAt = i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    std::size_t hexStart = std::u16string_view::npos;
    if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        hexStart = i + 1;
    } else if (i + 1 < text.size() && text[i] == u'0' &&
               (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        hexStart = i + 2;
    }
    if (hexStart != std::u16string_view::npos) {
        i = hexStart;
        // A prefix with no digits after it, as "$" or "0x", fails.
        if (i == text.size()) return std::nullopt;
        std::uint32_t pattern = 0;
        int significant = 0;
        for (; i < text.size(); ++i) {
            const int digit = hexDigit(text[i]);
            if (digit < 0) return std::nullopt;
            // Leading zeros are not counted, so "$00000000FF" passes, while a ninth significant
            // digit fails before the shift could lose bits.
            if (significant == 0 && digit == 0) continue;
            if (++significant > 8) return std::nullopt;
            pattern = (pattern << 4) | static_cast<std::uint32_t>(digit);
        }
        // The sign applies to the 32-bit pattern and wraps like the pattern itself.
        if (negative) pattern = 0u - pattern;
        // Patterns from 80000000 up read as negative: "$FFFFFFFF" gives -1, "-$1" gives -1, and
        // "-$FFFFFFFF" gives 1.
        return static_cast<std::int32_t>(pattern);
    }
    return TryStrToInt(text.substr(signAt));
}

}  // namespace parlan::xml::exprtext
