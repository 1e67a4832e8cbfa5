// Text as 7-bit HTML: every code unit above 128 becomes a character reference.

#include "desktop/pages/WideToHtml.h"

#include <QStringView>

#include <array>
#include <cstddef>

namespace parlan::desktop {

namespace {

constexpr char16_t kFirstNamed = 223;
constexpr char16_t kLastNamed = 255;
constexpr char16_t kLastPlain = 128;

// HTML 4's names for the upper end of Latin-1; lower ones go as numbers: the page's readers,
// the tests' golden pages included, compare its bytes, so each character has one spelling.
constexpr std::array<const char*, kLastNamed - kFirstNamed + 1> kNamedReferences = {
    "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
    "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
    "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};

}  // namespace

QByteArray WideToHtml(std::u16string_view text) {
    QByteArray out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (const char16_t unit : text) {
        if (unit == 0) break;
        if (unit <= kLastPlain) {
            out += static_cast<char>(unit);
        } else if (unit >= kFirstNamed && unit <= kLastNamed) {
            out += '&';
            out += kNamedReferences[static_cast<std::size_t>(unit - kFirstNamed)];
            out += ';';
        } else {
            // Surrogate halves take this branch one by one, so a character beyond the BMP
            // becomes two references.
            out += "&#";
            out += QByteArray::number(static_cast<int>(unit));
            out += ';';
        }
    }
    return out;
}

QByteArray WideToHtml(const QString& text) {
    const QStringView view(text);
    return WideToHtml(std::u16string_view(view.utf16(), static_cast<std::size_t>(view.size())));
}

}  // namespace parlan::desktop
