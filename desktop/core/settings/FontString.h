#ifndef PARLAN_DESKTOP_CORE_SETTINGS_FONTSTRING_H
#define PARLAN_DESKTOP_CORE_SETTINGS_FONTSTRING_H

// Fonts as the settings store them: a font string such as "\"Arial\", 10, [Bold], [clRed]",
// a font object, and the CSS declarations the style sheet gets.

#include <QColor>
#include <QFont>
#include <QString>

#include <cstdint>
#include <optional>

namespace parlan::desktop {

/// A colour value as the settings store it: 0x00BBGGRR for a plain colour; system colours
/// have the top bit set and the system colour's index in the lowest byte.
///
/// System colours keep their number everywhere (font strings, CSS) so a stored font string
/// survives a round trip unchanged; only ToQColor gives them a fixed RGB for display.
using TColor = std::int32_t;

/// The colour of a plain red, green and blue value.
constexpr TColor RGBColor(int red, int green, int blue) {
    return static_cast<TColor>(static_cast<std::uint32_t>(red & 0xFF) |
                               (static_cast<std::uint32_t>(green & 0xFF) << 8) |
                               (static_cast<std::uint32_t>(blue & 0xFF) << 16));
}

/// The colour's identifier ("clNavy"), or "$" and eight hexadecimal digits for any other.
QString ColorToString(TColor color);

/// The colour named by an identifier (any case) or written as a number ("$00FF0000", "255").
///
/// Throws ConvertError ("'%s' is not a valid integer value") for anything else.
TColor StringToColor(const QString& text);

/// The colour for display; system colours get a fixed RGB of a light desktop theme.
QColor ToQColor(TColor color);

/// The colour value of a displayed colour.
TColor FromQColor(const QColor& color);

/// A font with its colour, as one font string describes it.
struct ParlanFont {
    QFont font;
    TColor color = 0;
};

/// Sets face, size, styles and colour from a font string; an empty text is the default font.
///
/// The parse follows the string's fixed layout; a size or colour that is no number throws
/// ConvertError.
void StringToFont(const QString& text, ParlanFont& font);

/// The font string of a font.
QString FontToString(const ParlanFont& font);

/// The CSS family list of a face: the face, then what stands in where it is missing.
QString CssFontFamilies(const QString& family);

/// The CSS declarations of a font, one a line, the decoration last without a line break.
QString FontToCSS(const ParlanFont& font);

/// FontToCSS of the font a font string describes.
QString FontStringToCSS(const QString& text);

}  // namespace parlan::desktop

#endif
