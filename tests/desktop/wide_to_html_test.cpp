// The pages' 7-bit encoding: which code units pass as bytes, which get HTML 4 names and which
// become decimal references.

#include "desktop/pages/WideToHtml.h"

#include <gtest/gtest.h>

#include <QString>

#include <array>
#include <string>

namespace parlan::desktop {
namespace {

// One row of the table: a label printed on failure, the UTF-16 input, and the exact bytes expected
// back.
struct Case {
    const char* name;
    std::u16string text;
    std::string expected;
};

// Each row is run through both overloads, the UTF-16 view and the QString, and both must give the
// same bytes. The rows mark where each range begins and ends: up to 128 a unit passes as its own
// byte, 223 to 255 get names, and everything else becomes a decimal reference.
TEST(WideToHtml, EncodesEachCodeUnitByItsRange) {
    const Case cases[] = {
        {"empty", u"", ""},
        {"plain ASCII with markup", u"<a href=\"x\">&</a>", "<a href=\"x\">&</a>"},
        {"control 1 as a byte", u"\x01", "\x01"},
        {"CR LF as bytes", u"a\r\nb", "a\r\nb"},
        {"tilde 126", u"~", "~"},
        {"DEL 127", u"\x7f", "\x7f"},
        {"128 as the byte 0x80", u"\x80", "\x80"},
        {"129 numeric", u"\x81", "&#129;"},
        {"inverted question mark 191", u"\u00bf", "&#191;"},
        {"222 (0xDE) still numeric", u"\u00de", "&#222;"},
        {"223 (0xDF) sharp s named", u"\u00df", "&szlig;"},
        {"233 e acute", u"\u00e9", "&eacute;"},
        {"247 division sign", u"\u00f7", "&divide;"},
        {"252 u diaeresis", u"\u00fc", "&uuml;"},
        {"255 (0xFF) y diaeresis", u"\u00ff", "&yuml;"},
        {"256 (0x100) numeric again", u"\u0100", "&#256;"},
        {"Cyrillic 1078", u"\u0436", "&#1078;"},
        {"Hangul syllable", u"\ud558", "&#54616;"},
        {"last BMP unit", u"\uffff", "&#65535;"},
        {"surrogate pair as two references", u"a\U0001F600b", "a&#55357;&#56832;b"},
        {"NUL ends the text", std::u16string(u"ab\0c\u00e9", 5), "ab"},
        {"NUL first", std::u16string(u"\0x", 2), ""},
        {"mixed", u"habl\u00e1is \u00bfqu\u00e9?", "habl&aacute;is &#191;qu&eacute;?"},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = WideToHtml(std::u16string_view(c.text));
        EXPECT_EQ(bytes.toStdString(), c.expected) << c.name;
        // QChar and char16_t are both 16-bit units, so the cast reads the same buffer. The length
        // is passed explicitly because the NUL rows hold embedded zeros; with the length given,
        // the QString also carries the units after the zero, so the stop at NUL is tested in this
        // overload too.
        const QString asQString(reinterpret_cast<const QChar*>(c.text.data()),
                                static_cast<qsizetype>(c.text.size()));
        EXPECT_EQ(WideToHtml(asQString).toStdString(), c.expected) << c.name << " (QString)";
    }
}

TEST(WideToHtml, NamesEveryUnitFrom223To255AsHtml4Does) {
    // The 33 names are in unit order, so names[i] belongs to unit 223 + i. For example, i = 24 is
    // 247, "divide".
    const std::array<const char*, 33> names = {
        "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",   "aring",  "aelig",  "ccedil",
        "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",   "eth",
        "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave",
        "uacute", "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        // 223 + i runs up to 255, which fits a char16_t.
        const auto unit = static_cast<char16_t>(223 + i);
        EXPECT_EQ(WideToHtml(std::u16string_view(&unit, 1)).toStdString(),
                  std::string("&") + names[i] + ";")
            << "code unit " << static_cast<int>(unit);
    }
}

// Over the whole of UTF-16, the output is 7-bit (no 0 and nothing above 128), and every unit
// outside the byte and name ranges reads back as its own decimal number.
TEST(WideToHtml, EveryCodeUnitGivesBytesOneTo128) {
    // The loop starts at 1 because a 0 unit ends the text and gives empty output. A 32-bit counter
    // lets the loop stop after 0xFFFF, where a char16_t counter would wrap to 0 and never end.
    for (std::uint32_t value = 1; value <= 0xFFFF; ++value) {
        const auto unit = static_cast<char16_t>(value);
        const std::string out = WideToHtml(std::u16string_view(&unit, 1)).toStdString();
        for (const char byte : out) {
            const auto b = static_cast<unsigned char>(byte);
            ASSERT_TRUE(b >= 1 && b <= 128) << "code unit " << value;
        }
        // 128 itself comes out as the single byte 0x80, as in the "128" row above.
        if (value <= 128) {
            ASSERT_EQ(out, std::string(1, static_cast<char>(value))) << "code unit " << value;
        } else if (value < 223 || value > 255) {
            ASSERT_EQ(out, "&#" + std::to_string(value) + ";") << "code unit " << value;
        }
    }
}

}  // namespace
}  // namespace parlan::desktop
