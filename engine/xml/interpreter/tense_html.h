#ifndef PARLAN_ENGINE_XML_INTERPRETER_TENSE_HTML_H
#define PARLAN_ENGINE_XML_INTERPRETER_TENSE_HTML_H

// Form cells of the XML backend: the marker characters that classify a form (irregular,
// orthographic change, archaic, not in use), the transliteration of forms into display text,
// and the HTML of one cell of a tense text, one span per variant with the class of its marker.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/xml/loader/xml_verb.h"
namespace parlan::xml {

/// Class numbers of a form; the names are the span classes that the style sheet knows.
enum TFormClass : std::int32_t {
    kFormNormal = 0,     ///< "normal": no marker
    kFormOrto = 1,       ///< "orto": "+", an orthographic change
    kFormIrregular = 2,  ///< "irregular": "*"
    kFormArchaic = 3,    ///< "archaic": the one-half sign
    kFormNotUsed = 4,    ///< "notused": "_", a form not in use
    kFormPronoun = 5,    ///< "pronoun": every cell of column 0
};

/// The archaic marker. Forms are UTF-16 here, so the one-half sign that the marker byte 0xBD
/// stands for in Western code pages is its own code point, and the same files give the same
/// classes.
inline constexpr char16_t kArchaicMarker = u'\u00BD';

/// Removes the markers from `form` (each ";" gets a blank after it) and answers its class, 0
/// to 4; a form of more than 255 characters fails with "Range check error".
std::int32_t FormMarkers(std::u16string& form);

/// `TransliterateNative` when `native` is true, else `TransliterateIme`.
void TransliterateForm(const TXMLVerb& verb, std::u16string_view form, bool native,
                       std::int32_t& cls, std::u16string& text);

/// The form's class and its display text through the input table.
void TransliterateIme(const TXMLVerb& verb, std::u16string_view form, std::int32_t& cls,
                      std::u16string& text);

/// The form's class and its native-script text; a form that begins with "\" is first
/// rewritten with the current word's item transducer (empty when that does not match).
void TransliterateNative(const TXMLVerb& verb, std::u16string_view form, std::int32_t& cls,
                         std::u16string& text);

/// The HTML of cell `column` (0-based, TAB-separated) of one row of a tense text.
std::u16string CellHtml(const TXMLVerb& verb, std::u16string_view row, std::int32_t column);

/// Appends the HTML of one cell, the text of column `column` of a row: one span per variant.
void AppendCellHtml(const TXMLVerb& verb, std::u16string_view cell, std::int32_t column,
                    std::u16string& html);

/// The number of cells of the widest row of a tense text (rows end in "/", cells are
/// TAB-separated); 0 when it has no row.
std::int32_t TenseColumnCount(std::u16string_view text);

/// Appends a tense text as an HTML table, every row padded with empty cells to the widest
/// row; nothing when it has no row.
void AppendTenseHtml(const TXMLVerb& verb, std::u16string_view text, std::u16string& html);

}  // namespace parlan::xml

#endif
