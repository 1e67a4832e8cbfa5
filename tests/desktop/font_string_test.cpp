/*
 * Tests how colour values turn into text and back, and how they map to QColor. It also covers font
 * strings of the form "face", size, [styles], [colour] read into a ParlanFont and written back,
 * and the CSS made from them. Most cases are tables run in a loop. Each row streams its name into
 * every failure message, so a failing row names itself.
 */
#include "desktop/core/settings/FontString.h"

#include <gtest/gtest.h>

#include "platform/text/convert.h"
#include "tests/desktop/desktop_fixture.h"

namespace parlan::desktop {
namespace {

// Each row must go both ways: the name or "$" with eight hex digits from ColorToString, and the
// same value back from StringToColor.
TEST(ColorText, NamesAndNumbersBothWays) {
    struct Case {
        const char* name;
        const char* text;
        TColor value;
    };
    const Case cases[] = {
        {"black", "clBlack", 0},
        {"red keeps red in the lowest byte", "clRed", 0x0000FF},
        {"navy keeps blue in the third byte", "clNavy", 0x800000},
        {"olive", "clOlive", 0x008080},
        {"white", "clWhite", 0xFFFFFF},
        {"money green", "clMoneyGreen", 0xC0DCC0},
        {"medium gray", "clMedGray", 0xA4A0A0},
        {"system window text", "clWindowText", static_cast<TColor>(0x80000008u)},
        {"system scroll bar", "clScrollBar", static_cast<TColor>(0x80000000u)},
        {"no colour", "clNone", 0x1FFFFFFF},
        {"unnamed", "$00123456", 0x123456},
        {"unnamed with the top bit", "$80000063", static_cast<TColor>(0x80000063u)},
    };
    for (const Case& c : cases) {
        // A value without a name must come out as "$" and eight hex digits, as the last two rows
        // show.
        EXPECT_EQ(ColorToString(c.value), c.text) << c.name;
        EXPECT_EQ(StringToColor(c.text), c.value) << c.name;
    }
}

// Reading is looser than writing: names in any case, decimal, short "$" hex and "0x" are all
// accepted, though ColorToString never produces them.
TEST(ColorText, ReadsAnyCaseAndPlainNumbers) {
    struct Case {
        const char* name;
        const char* text;
        TColor value;
    };
    const Case cases[] = {
        {"upper case name", "CLRED", 0xFF},
        {"lower case name", "clnavy", 0x800000},
        {"decimal", "255", 0xFF},
        {"short hexadecimal", "$ff", 0xFF},
        {"negative decimal", "-16777208", static_cast<TColor>(0xFF000008u)},
        {"0x prefix", "0x10", 16},
    };
    // A negative decimal wraps into 32 bits: -16777208 is minus 0x00FFFFF8, which reads as
    // 0xFF000008.
    for (const Case& c : cases) EXPECT_EQ(StringToColor(c.text), c.value) << c.name;
}

TEST(ColorText, RefusesWhatIsNoColour) {
    // Each refusal covers one shape: an unknown name, empty text, a bare "$", nine hex digits,
    // trailing letters, signed hex, or a plain word. Every one must raise ConvertError with the
    // same message quoting the input.
    for (const char* text : {"clPink", "", "$", "$123456789", "12a", "$-5", "red"}) {
        try {
            StringToColor(text);
            // Reached only when StringToColor returns instead of throwing.
            ADD_FAILURE() << "accepted \"" << text << "\"";
        } catch (const ConvertError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "'" + std::string(text) + "' is not a valid integer value");
        }
    }
}

TEST(ColorText, DisplayColours) {
    // Red sits in the lowest byte, so 0x0000FF is pure red and QColor(0x12, 0x34, 0x56) comes back
    // as 0x563412.
    EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
    EXPECT_EQ(ToQColor(0x800000), QColor(0, 0, 128));
    // A system colour name also resolves to a display colour; clWindow is expected as white.
    EXPECT_EQ(ToQColor(StringToColor("clWindow")), QColor(255, 255, 255));
    EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412);
}

// One row of the font table: the text and each part StringToFont must find in it.
struct FontCase {
    const char* name;
    const char* text;
    const char* family;
    int size;
    bool bold, italic, underline, strikeOut;
    TColor color;
};

TEST(FontString, ParsesAndWritesBack) {
    const FontCase cases[] = {
        {"plain", "\"Arial\", 10, [], [clBlack]", "Arial", 10, false, false, false, false, 0},
        {"bold red", "\"Arial\", 10, [Bold], [clRed]", "Arial", 10, true, false, false, false,
         0xFF},
        {"face with blanks, two styles", "\"Times New Roman\", 12, [Bold|Italic], [clNavy]",
         "Times New Roman", 12, true, true, false, false, 0x800000},
        {"every style", "\"DejaVu Sans\", 8, [Bold|Italic|Underline|Strikeout], [clGreen]",
         "DejaVu Sans", 8, true, true, true, true, 0x008000},
        {"decorations only", "\"Mono\", 14, [Underline|Strikeout], [$00123456]", "Mono", 14, false,
         false, true, true, 0x123456},
        {"system colour", "\"Sans\", 9, [Italic], [clWindowText]", "Sans", 9, false, true, false,
         false, static_cast<TColor>(0x80000008u)},
    };
    for (const FontCase& c : cases) {
        ParlanFont font;
        // Each case reads into a fresh ParlanFont and must write back exactly the same text. That
        // makes the style order Bold|Italic|Underline|Strikeout and the colour's name part of the
        // format.
        StringToFont(c.text, font);
        EXPECT_EQ(font.font.family(), c.family) << c.name;
        EXPECT_EQ(font.font.pointSize(), c.size) << c.name;
        EXPECT_EQ(font.font.bold(), c.bold) << c.name;
        EXPECT_EQ(font.font.italic(), c.italic) << c.name;
        EXPECT_EQ(font.font.underline(), c.underline) << c.name;
        EXPECT_EQ(font.font.strikeOut(), c.strikeOut) << c.name;
        EXPECT_EQ(font.color, c.color) << c.name;
        EXPECT_EQ(FontToString(font), c.text) << c.name;
    }
}

TEST(FontString, EmptyTextIsTheDefaultFontAndStylesAreCleared) {
    ParlanFont font;
    StringToFont("\"Other\", 20, [Bold|Italic|Underline|Strikeout], [clRed]", font);
    // Empty text resets everything to Arial 10, no styles, black, even over a font that had all
    // four styles set.
    StringToFont("", font);
    EXPECT_EQ(FontToString(font), "\"Arial\", 10, [], [clBlack]");
}

TEST(FontString, StyleNamesMatchInExactCase) {
    ParlanFont font;
    // Style names in another case are ignored, leaving the style off without raising an error.
    StringToFont("\"Arial\", 10, [bold|ITALIC], [clBlack]", font);
    EXPECT_FALSE(font.font.bold());
    EXPECT_FALSE(font.font.italic());
}

TEST(FontString, MalformedTextRaisesTheConversionError) {
    struct Case {
        const char* name;
        const char* text;
    };
    const Case cases[] = {
        {"size not a number", "\"Arial\", ten, [], [clBlack]"},
        {"unknown colour", "\"Arial\", 10, [], [clPink]"},
        {"no commas", "Arial 10"},
        {"size missing", "\"Arial\""},
    };
    for (const Case& c : cases) {
        ParlanFont font;
        // Each malformed row raises ConvertError, the same type the colour reader raises.
        EXPECT_THROW(StringToFont(c.text, font), ConvertError) << c.name;
    }
}

TEST(FontString, CssDeclarations) {
    struct Case {
        const char* name;
        const char* text;
        const char* css;
    };
    const Case cases[] = {
        {"underlined and struck out", "\"Arial\", 10, [Underline|Strikeout], [clBlack]",
         "\tfont-family: Arial, Helvetica, sans-serif;\r\n\tfont-size: 10pt;\r\ncolor:#000000;\r\n"
         "  font-weight: normal;\r\n  text-decoration: underline line-through;"},
        {"bold italic navy", "\"Times New Roman\", 12, [Bold|Italic], [clNavy]",
         "\tfont-family: Times New Roman, Times, serif;\r\n\tfont-size: 12pt;\r\ncolor:#000080;\r\n"
         "  font-weight: bold;\r\n  font-style: italic;\r\n  text-decoration:none;"},
        {"struck out only, upper-case digits", "\"Sans\", 9, [Strikeout], [$00ABCDEF]",
         "\tfont-family: Sans, sans-serif;\r\n\tfont-size: 9pt;\r\ncolor:#EFCDAB;\r\n"
         "  font-weight: normal;\r\n  text-decoration: line-through;"},
        {"system colour bytes as they are", "\"Sans\", 9, [], [clWindowText]",
         "\tfont-family: Sans, sans-serif;\r\n\tfont-size: 9pt;\r\ncolor:#080000;\r\n"
         "  font-weight: normal;\r\n  text-decoration:none;"},
    };
    // The declarations keep their CRLF and mixed indents as written. The colour's bytes come out
    // lowest first, so $00ABCDEF gives #EFCDAB and 0x80000008 gives #080000. With neither
    // decoration, the line reads "text-decoration:none", and font-style appears only for italic.
    for (const Case& c : cases) EXPECT_EQ(FontStringToCSS(c.text), c.css) << c.name;
}

// A page never falls back to the browser's serif face where the named face is missing; a name
// that is more than plain words stays one name.
TEST(FontString, EveryFamilyEndsWithAGenericFamilyOfItsKind) {
    // Arial, Times New Roman and Courier New, in any case, get their classic fallback and generic
    // family, and other faces get sans-serif. A generic family name alone stays alone. Names with
    // digits, a CSS keyword, punctuation or quotes are quoted, with backslash escapes.
    struct Case {
        const char* family;
        const char* css;
    };
    const Case cases[] = {
        {"Arial", "Arial, Helvetica, sans-serif"},
        {"arial", "arial, Helvetica, sans-serif"},
        {"Times New Roman", "Times New Roman, Times, serif"},
        {"Courier New", "Courier New, Courier, monospace"},
        {"DejaVu Sans", "DejaVu Sans, sans-serif"},
        {"\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95",
         "\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95, sans-serif"},
        {"sans-serif", "sans-serif"},
        {"Monospace", "Monospace"},
        {"Font 2000", "\"Font 2000\", sans-serif"},
        {"2000 Font", "\"2000 Font\", sans-serif"},
        {"inherit", "\"inherit\", sans-serif"},
        {"A;}body{color:red", "\"A;}body{color:red\", sans-serif"},
        {"Say \"Hi\" \\ me", "\"Say \\\"Hi\\\" \\\\ me\", sans-serif"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CssFontFamilies(QString::fromUtf8(c.family)), QString::fromUtf8(c.css))
            << c.family;
    }
    // The font string itself keeps the face alone.
    ParlanFont font;
    // CssFontFamilies only shapes the CSS list; the font string still keeps the single face.
    StringToFont(QStringLiteral("\"Arial\", 10, [], [clBlack]"), font);
    EXPECT_EQ(FontToString(font), "\"Arial\", 10, [], [clBlack]");
}

}  // namespace
}  // namespace parlan::desktop
