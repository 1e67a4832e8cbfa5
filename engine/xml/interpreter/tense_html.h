#ifndef PARLAN_ENGINE_XML_INTERPRETER_TENSE_HTML_H
#define PARLAN_ENGINE_XML_INTERPRETER_TENSE_HTML_H

// Form cells of the XML backend: the marker characters that classify a form (irregular,
// orthographic change, archaic, not in use), the transliteration of forms into display text,
// and the HTML of one cell of a tense text, one span per variant with the class of its marker.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/loader/xml_verb.h"
#include "platform/memory/cache_blocks.h"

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

/// Where a text goes whose length is known before it is written: `Room(length)` answers a place
/// for exactly `length` characters, and the writer then fills every one of them. A table can so be
/// written straight into the string that is handed out, with no copy between.
class TTextRoom {
public:
    virtual char16_t* Room(std::size_t length) = 0;

protected:
    TTextRoom() = default;
    TTextRoom(const TTextRoom&) = default;
    TTextRoom& operator=(const TTextRoom&) = default;
    ~TTextRoom() = default;
};

/// The room at the end of a string: appending.
class TAppendRoom final : public TTextRoom {
public:
    explicit TAppendRoom(std::u16string& text) : text_(text) {}
    char16_t* Room(std::size_t length) override {
        const std::size_t start = text_.size();
        text_.resize(start + length);
        return text_.data() + start;
    }

private:
    std::u16string& text_;
};

/// One part of a form whose table is laid out before the word is known: text as it stands, or
/// slot `slot`, which every word fills with a text of its own (its root, a variable's value).
struct TFormPart {
    std::u16string_view text;
    std::int32_t slot = -1;  ///< -1 for text
};

/// The table `AppendTenseHtml` writes for a tense text of forms made of texts and slots, laid
/// out once: a word's table is then a few copies, with no tense text made and scanned again. The
/// layout holds only where the slots' texts take no part in it, so a word whose slot texts hold a
/// character the table writer treats specially (a marker, ";", TAB, "/", "\\", "}") is left to
/// `AppendTenseHtml`, as is every table under an input table that rewrites text.
class TTableTemplate {
public:
    /// Most slots a template has.
    static constexpr std::size_t kMaxSlots = 16;
    /// Most characters of text a template keeps. Real tables are a few hundred; a definition
    /// whose table would be far larger (a thousand forms of thousands of cells) has its table
    /// written through the tense text each time instead of keeping it.
    static constexpr std::size_t kMaxLength = std::size_t{1} << 16;

    /// Lays out the table of `forms`, each followed by "/" in the tense text. False where no
    /// layout holds for every word: a form holds "\\", "}" or "/" (which the input table or the
    /// rows take apart), a cell has more than 255 characters or variants whatever its slots hold
    /// (the writer fails), a slot is not below `kMaxSlots`, or the text passes `kMaxLength`.
    bool Compile(std::span<const std::vector<TFormPart>> forms);

    /// Appends the table with slot `i` filled with `values[i]`. False, with `html` unchanged,
    /// where the layout may not be what the writer makes of these texts: a value holds a special
    /// character, or a cell may grow past 255 characters.
    bool AppendTo(std::span<const std::u16string_view> values, std::u16string& html) const;
    /// The same table written into `room`, which is asked for its length once the values are
    /// found to fit; false, with `room` never asked, where `AppendTo` answers false.
    bool WriteTo(std::span<const std::u16string_view> values, TTextRoom& room) const;

private:
    class Layout;
    struct Piece {
        std::uint32_t at;      // constant text from `constants_`, where `slot` is -1
        std::uint32_t length;  // its length
        std::int32_t slot;
    };
    memory::CacheString<char16_t> constants_;
    // The constants once laid out, when every character is below U+0100 (then `constants_` is
    // empty).
    memory::CacheVector<unsigned char> narrowConstants_;
    bool narrow_ = false;
    memory::CacheVector<Piece> pieces_;
    std::size_t fixedLength_ = 0;
    std::size_t slots_ = 0;
    std::array<std::uint32_t, kMaxSlots> uses_{};
    // The longest cell's characters besides its slots, and the most times a cell holds each
    // slot: together a bound on every cell's length that is checked once per table.
    std::size_t longestCellFixed_ = 0;
    std::array<std::uint32_t, kMaxSlots> mostCellUses_{};
};

}  // namespace parlan::xml

#endif
