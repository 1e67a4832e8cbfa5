#ifndef PARLAN_ENGINE_XML_EXPRESSION_NUMBER_TEXT_H
#define PARLAN_ENGINE_XML_EXPRESSION_NUMBER_TEXT_H

// Number <-> text conversions of the expression evaluator. They never depend on the user's
// locale when reading ("." is the decimal point); only FloatToText writes the locale's
// decimal separator, as the value texts of the rest of the project do.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace parlan::xml::exprtext {

/// Decimal text of an integer, "-" before negatives, no grouping.
std::u16string IntToText(std::int32_t value);

/// General format with 15 significant digits: fixed notation, or "E" notation for very large
/// or very small magnitudes ("1E20", "1E-5"); NaN and infinities read "NAN", "INF", "-INF".
std::u16string FloatToText(double value);

/// Converts an unsigned decimal number text (digits, optional ".", optional exponent) that the
/// caller has already checked; nothing when it lies beyond the double range. Magnitudes too
/// small for a double read as 0.
std::optional<double> DecimalToFloat(std::string_view ascii);

/// The FLOAT cast of a text: leading spaces, optional sign, digits with an optional "." and
/// fraction, optional exponent, nothing after; nothing when the text does not parse.
std::optional<double> TextToFloat(std::u16string_view text);

/// The INTEGER cast of a text: leading spaces, optional sign, then decimal digits within the
/// 32-bit signed range or a hexadecimal prefix ("$", "x", "X", "0x", "0X") and at most eight
/// significant hexadecimal digits taken as a 32-bit pattern; nothing when it does not parse.
std::optional<std::int32_t> TextToInteger(std::u16string_view text);

}  // namespace parlan::xml::exprtext

#endif
