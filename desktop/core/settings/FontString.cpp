// Font strings as the settings keep them: reading, writing, and their CSS declarations.

#include "desktop/core/settings/FontString.h"

#include <QRegularExpression>

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/text/convert.h"

namespace parlan::desktop {

namespace {

// Sets the top bit and keeps the index in the low bits; ToQColor recognises the top bit and reads
// the index back from the low byte.
constexpr TColor systemColor(int index) {
    return static_cast<TColor>(0x80000000u | static_cast<std::uint32_t>(index));
}

struct ColorName {
    std::string_view name;
    TColor value;
};

// The identifiers in the order they are looked up; a value named twice gets its first name.
constexpr std::array<ColorName, 52> kColorNames{{
    {"clBlack", RGBColor(0x00, 0x00, 0x00)},
    {"clMaroon", RGBColor(0x80, 0x00, 0x00)},
    {"clGreen", RGBColor(0x00, 0x80, 0x00)},
    {"clOlive", RGBColor(0x80, 0x80, 0x00)},
    {"clNavy", RGBColor(0x00, 0x00, 0x80)},
    {"clPurple", RGBColor(0x80, 0x00, 0x80)},
    {"clTeal", RGBColor(0x00, 0x80, 0x80)},
    {"clGray", RGBColor(0x80, 0x80, 0x80)},
    {"clSilver", RGBColor(0xC0, 0xC0, 0xC0)},
    {"clRed", RGBColor(0xFF, 0x00, 0x00)},
    {"clLime", RGBColor(0x00, 0xFF, 0x00)},
    {"clYellow", RGBColor(0xFF, 0xFF, 0x00)},
    {"clBlue", RGBColor(0x00, 0x00, 0xFF)},
    {"clFuchsia", RGBColor(0xFF, 0x00, 0xFF)},
    {"clAqua", RGBColor(0x00, 0xFF, 0xFF)},
    {"clWhite", RGBColor(0xFF, 0xFF, 0xFF)},
    {"clMoneyGreen", RGBColor(0xC0, 0xDC, 0xC0)},
    {"clSkyBlue", RGBColor(0xA6, 0xCA, 0xF0)},
    {"clCream", RGBColor(0xFF, 0xFB, 0xF0)},
    {"clMedGray", RGBColor(0xA0, 0xA0, 0xA4)},
    {"clActiveBorder", systemColor(10)},
    {"clActiveCaption", systemColor(2)},
    {"clAppWorkSpace", systemColor(12)},
    {"clBackground", systemColor(1)},
    {"clBtnFace", systemColor(15)},
    {"clBtnHighlight", systemColor(20)},
    {"clBtnShadow", systemColor(16)},
    {"clBtnText", systemColor(18)},
    {"clCaptionText", systemColor(9)},
    {"clDefault", static_cast<TColor>(0x20000000)},
    {"clGradientActiveCaption", systemColor(27)},
    {"clGradientInactiveCaption", systemColor(28)},
    {"clGrayText", systemColor(17)},
    {"clHighlight", systemColor(13)},
    {"clHighlightText", systemColor(14)},
    {"clHotLight", systemColor(26)},
    {"clInactiveBorder", systemColor(11)},
    {"clInactiveCaption", systemColor(3)},
    {"clInactiveCaptionText", systemColor(19)},
    {"clInfoBk", systemColor(24)},
    {"clInfoText", systemColor(23)},
    {"clMenu", systemColor(4)},
    {"clMenuBar", systemColor(30)},
    {"clMenuHighlight", systemColor(29)},
    {"clMenuText", systemColor(7)},
    {"clNone", static_cast<TColor>(0x1FFFFFFF)},
    {"clScrollBar", systemColor(0)},
    {"cl3DDkShadow", systemColor(21)},
    {"cl3DLight", systemColor(22)},
    {"clWindow", systemColor(5)},
    {"clWindowFrame", systemColor(6)},
    {"clWindowText", systemColor(8)},
}};

// Display colours of the system colours by index, those of a plain light desktop theme.
constexpr std::array<std::uint32_t, 31> kSystemRgb{{
    0xC8C8C8, 0x000000, 0x99B4D1, 0xBFCDDB, 0xF0F0F0, 0xFFFFFF, 0x646464, 0x000000,
    0x000000, 0x000000, 0xB4B4B4, 0xF4F7FC, 0xABABAB, 0x0078D7, 0xFFFFFF, 0xF0F0F0,
    0xA0A0A0, 0x6D6D6D, 0x000000, 0x000000, 0xFFFFFF, 0x696969, 0xE3E3E3, 0x000000,
    0xFFFFE1, 0x000000, 0x0066CC, 0xB9D1EA, 0xD7E4F2, 0x3399FF, 0xF0F0F0,
}};

// The message quotes the whole text given, not just the part that failed to parse.
ConvertError notAnInteger(const QString& text) {
    return ConvertError(("'" + text + "' is not a valid integer value").toStdString());
}

// Numbers as the platform's integer reader takes them: leading blanks, a sign, then decimal
// digits or "$"/"0x" and up to eight hexadecimal digits (which may set the sign bit).
TColor parseNumber(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i] == u' ') ++i;
    QString rest = text.mid(i);
    bool negative = false;
    if (rest.startsWith(u'-') || rest.startsWith(u'+')) {
        negative = rest.startsWith(u'-');
        rest.remove(0, 1);
    }
    qsizetype digits = 0;
    // "$" and "0x" (any case of the x) both introduce hexadecimal; `digits` is the prefix length
    // to skip.
    if (rest.startsWith(u'$'))
        digits = 1;
    else if (rest.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = 2;
    if (digits > 0) {
        const QString hex = rest.mid(digits);
        bool ok = false;
        const qulonglong value = hex.toULongLong(&ok, 16);
        // A sign after the prefix is rejected even though toULongLong would accept it, and more
        // than eight digits is rejected because it would not fit 32 bits: "$FF" gives 255,
        // "$123456789" throws.
        if (!ok || hex.isEmpty() || hex.size() > 8 || hex.startsWith(u'+') || hex.startsWith(u'-'))
            throw notAnInteger(text);
        const auto bits = static_cast<std::uint32_t>(value);
        // A minus applies as a 32-bit two's-complement negation, so "-$1" gives all bits set.
        return static_cast<TColor>(negative ? 0u - bits : bits);
    }
    const auto decimal = TryStrToInt((negative ? u"-" : u"") + rest.toStdU16String());
    // The sign was already taken off, so a second sign ("--5", "+-5") is rejected here, as is a
    // text of blanks and a sign only.
    if (!decimal || rest.isEmpty() || rest.startsWith(u'+') || rest.startsWith(u'-'))
        throw notAnInteger(text);
    return *decimal;
}

// Copy with the platform's string rules: 1-based start, out-of-range parts give nothing.
QString copy(const QString& text, qsizetype index, qsizetype count) {
    // A start below 1 is treated as 1, and a start past the end or a non-positive count yields an
    // empty string, mirroring how StringToFont cuts fields with counts that may be negative.
    if (index < 1) index = 1;
    if (count <= 0 || index > text.size()) return QString();
    return text.mid(index - 1, count);
}

}  // namespace

QString ColorToString(TColor color) {
    for (const auto& entry : kColorNames)
        if (entry.value == color) return QString::fromLatin1(entry.name);
    return QString::asprintf("$%.8X", static_cast<unsigned>(color));
}

TColor StringToColor(const QString& text) {
    for (const auto& entry : kColorNames)
        if (text.compare(QLatin1String(entry.name), Qt::CaseInsensitive) == 0) return entry.value;
    return parseNumber(text);
}

QColor ToQColor(TColor color) {
    const auto bits = static_cast<std::uint32_t>(color);
    if ((bits & 0x80000000u) != 0) {
        const std::uint32_t index = bits & 0xFFu;
        // The low byte is the index; an index beyond the 31 known entries gives black.
        const std::uint32_t rgb = index < kSystemRgb.size() ? kSystemRgb[index] : 0;
        return QColor(static_cast<QRgb>(rgb));
    }
    if (color == static_cast<TColor>(0x1FFFFFFF)) return QColor(Qt::transparent);
    if (color == static_cast<TColor>(0x20000000)) return QColor(Qt::black);
    // Red is taken from the low byte, green from the next and blue from the third, so 0x0000FF is
    // pure red.
    return QColor(static_cast<int>(bits & 0xFF), static_cast<int>((bits >> 8) & 0xFF),
                  static_cast<int>((bits >> 16) & 0xFF));
}

TColor FromQColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return RGBColor(rgb.red(), rgb.green(), rgb.blue());
}

void StringToFont(const QString& text, ParlanFont& font) {
    // An empty text stands for the default font, Arial 10 in black with no styles.
    QString s = text.isEmpty() ? QStringLiteral("\"Arial\", 10, [], [clBlack]") : text;

    qsizetype p = s.indexOf(u',') + 1;
    // With `"Arial", 10, ...` the first comma is at 7, so p is 8 and copy(s, 2, 5) takes "Arial"
    // without its quotes; a text without a comma makes p 0, giving an empty name and removing
    // nothing.
    const QString name = copy(s, 2, p - 3);
    s.remove(0, p);

    // A field that is not there at all would otherwise be reported as an empty value, which says
    // nothing of what was read.
    const auto notAFont = [&text] {
        return ConvertError(("'" + text + "' is not a valid font string").toStdString());
    };
    p = s.indexOf(u',') + 1;
    // After the name, s is " 10, [], [clBlack]": p is 4 and copy(s, 2, 2) gives "10", skipping the
    // blank after the comma; a missing comma gives a negative count and so an empty size.
    const QString sizeText = copy(s, 2, p - 2);
    s.remove(0, p);
    if (sizeText.trimmed().isEmpty()) throw notAFont();
    const auto size = TryStrToInt(sizeText.toStdU16String());
    if (!size) throw notAnInteger(sizeText);

    p = s.indexOf(u',') + 1;
    // The leading "|" lets each style below be found as "|Name", so "[Bold|Italic]" becomes
    // "|Bold|Italic"; an empty "[]" gives a count of 0 and so just "|".
    const QString styles = u'|' + copy(s, 3, p - 4);
    s.remove(0, p);

    // What remains, such as " [clBlack]", loses its blank and bracket at the front and one
    // character at the end, leaving "clBlack".
    const QString colorText = copy(s, 3, s.size() - 3);
    if (colorText.trimmed().isEmpty()) throw notAFont();
    // Nothing in `font` is changed until here, so a text that throws leaves the font as it was.
    const TColor color = StringToColor(colorText);

    font.font.setFamily(name);
    // Qt keeps its previous size for a size below 1, where the stored one would mean pixels.
    if (*size > 0) font.font.setPointSize(*size);
    font.color = color;
    font.font.setBold(styles.contains(QLatin1String("|Bold")));
    font.font.setItalic(styles.contains(QLatin1String("|Italic")));
    font.font.setUnderline(styles.contains(QLatin1String("|Underline")));
    font.font.setStrikeOut(styles.contains(QLatin1String("|Strikeout")));
}

QString FontToString(const ParlanFont& font) {
    QString styles;
    if (font.font.bold()) styles += QLatin1String("|Bold");
    if (font.font.italic()) styles += QLatin1String("|Italic");
    if (font.font.underline()) styles += QLatin1String("|Underline");
    if (font.font.strikeOut()) styles += QLatin1String("|Strikeout");
    // Drops the "|" before the first style, so the list reads "Bold|Italic", the form StringToFont
    // reads back.
    styles.remove(0, styles.isEmpty() ? 0 : 1);
    return QStringLiteral("\"%1\", %2, [%3], [%4]")
        .arg(font.font.family(), QString::number(font.font.pointSize()), styles,
             ColorToString(font.color));
}

QString CssFontFamilies(const QString& family) {
    // A page must not fall back to the browser's serif face where the named one is missing: a
    // few well-known faces bring their look-alikes, and every face ends with a generic family
    // of its kind (sans-serif for every face not known to be another kind).
    struct Known {
        const char* family;
        const char* fallback;
    };
    static constexpr Known kKnown[] = {
        {"Arial", "Helvetica, sans-serif"},
        {"Helvetica", "Arial, sans-serif"},
        {"Arial Unicode MS", "Arial, Helvetica, sans-serif"},
        {"Times New Roman", "Times, serif"},
        {"Times", "Times New Roman, serif"},
        {"Georgia", "serif"},
        {"Garamond", "serif"},
        {"Book Antiqua", "Palatino, serif"},
        {"Palatino Linotype", "Palatino, serif"},
        {"Palatino", "serif"},
        {"Cambria", "serif"},
        {"Century Schoolbook", "serif"},
        {"Courier New", "Courier, monospace"},
        {"Courier", "Courier New, monospace"},
        {"Lucida Console", "monospace"},
        {"Consolas", "monospace"},
        {"Comic Sans MS", "cursive"},
    };
    static constexpr const char* kGeneric[] = {"serif",   "sans-serif", "monospace",
                                               "cursive", "fantasy",    "system-ui"};
    for (const char* generic : kGeneric) {
        // A generic family is returned unchanged and gets no further fallback.
        if (family.compare(QLatin1String(generic), Qt::CaseInsensitive) == 0) return family;
    }
    // A name of plain words stays as it is written; any other is quoted, so that nothing in it
    // is read as more of the style sheet.
    static const QRegularExpression kPlainWords(
        QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_-]*( [\\p{L}_][\\p{L}\\p{N}_-]*)*$"));
    static const QRegularExpression kKeyword(
        QStringLiteral("^(inherit|initial|unset|revert|default)$"),
        QRegularExpression::CaseInsensitiveOption);
    QString out;
    // "Times New Roman" stays unquoted; "Segoe UI 2" (a word starting with a digit) or a reserved
    // word like "inherit" is quoted.
    if (kPlainWords.match(family).hasMatch() && !kKeyword.match(family).hasMatch()) {
        out = family;
    } else {
        out = QStringLiteral("\"");
        for (const QChar c : family) {
            if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
                // Control characters become a CSS hex escape with its terminating space, so a tab
                // becomes "\9 ".
                out += QStringLiteral("\\%1 ").arg(c.unicode(), 0, 16);
                continue;
            }
            if (c == u'"' || c == u'\\') out += u'\\';
            out += c;
        }
        out += u'"';
    }
    const char* fallback = "sans-serif";
    for (const Known& known : kKnown) {
        if (family.compare(QLatin1String(known.family), Qt::CaseInsensitive) == 0) {
            // Known names match case-insensitively, so "courier new" gives "courier new, Courier,
            // monospace"; an unknown name ends with ", sans-serif".
            fallback = known.fallback;
            break;
        }
    }
    return out + QLatin1String(", ") + QLatin1String(fallback);
}

QString FontToCSS(const ParlanFont& font) {
    const auto bits = static_cast<std::uint32_t>(font.color);
    QString css = QLatin1String("\tfont-family: ") + CssFontFamilies(font.font.family()) +
                  QLatin1String(";\r\n");
    css += QString::asprintf("\tfont-size: %dpt;\r\n", font.font.pointSize());
    // The colour's low three bytes are printed red first, so a TColor of 0x00336699 gives
    // "#996633".
    css += QString::asprintf("color:#%.2X%.2X%.2X;\r\n", bits & 0xFFu, (bits >> 8) & 0xFFu,
                             (bits >> 16) & 0xFFu);
    css += font.font.bold() ? QLatin1String("  font-weight: bold;\r\n")
                            : QLatin1String("  font-weight: normal;\r\n");
    if (font.font.italic()) css += QLatin1String("  font-style: italic;\r\n");
    if (font.font.underline() || font.font.strikeOut()) {
        QString decoration;
        if (font.font.underline()) decoration += QLatin1String(" underline");
        if (font.font.strikeOut()) decoration += QLatin1String(" line-through");
        css += QLatin1String("  text-decoration:") + decoration + u';';
    } else {
        // The last declaration has no trailing line break.
        css += QLatin1String("  text-decoration:none;");
    }
    return css;
}

QString FontStringToCSS(const QString& text) {
    ParlanFont font;
    // Errors from StringToFont propagate unchanged, so a malformed text throws ConvertError here
    // as well.
    StringToFont(text, font);
    return FontToCSS(font);
}

}  // namespace parlan::desktop
