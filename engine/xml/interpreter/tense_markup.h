#ifndef PARLAN_ENGINE_XML_INTERPRETER_TENSE_MARKUP_H
#define PARLAN_ENGINE_XML_INTERPRETER_TENSE_MARKUP_H

// The markup of a tense table and what each character of a tense text means to it: shared by the
// writer of a tense text's table (tense_html.cpp) and the table laid out once from a step program
// (step_table_html.cpp), which must write the same text. Only those two files include it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "engine/xml/interpreter/tense_html.h"

namespace parlan::xml::markup {

inline constexpr std::u16string_view kOpeningTags[] = {
    u"<span class=normal>",  u"<span class=orto>",    u"<span class=irregular>",
    u"<span class=archaic>", u"<span class=notused>", u"<span class=pronoun>",
};
inline constexpr std::u16string_view kClosingTag = u"</span>";
inline constexpr std::u16string_view kVariantSeparator = u"; ";

// What a character of a tense text means to the cell writers. The four markers are bits, so
// that a walk over a variant gathers them into one mask; every other kind ends a stretch of form
// text.
enum TCharKind : std::uint8_t {
    kPlainChar = 0,
    kOrtoMark = 1,       // "+"
    kIrregularMark = 2,  // "*"
    kArchaicMark = 4,    // kArchaicMarker
    kNotUsedMark = 8,    // "_"
    kMarkerBits = kOrtoMark | kIrregularMark | kArchaicMark | kNotUsedMark,
    kVariantEnd = 16,  // ";"
    kCellEnd = 32,     // TAB
    kRowEnd = 64,      // "/"
    // "\\" (a native-script cell, or an escape) and "}" are rewritten even by an empty input
    // table, so text that holds them cannot go out as it stands.
    kRewritten = 128,
};

// Every character that is not plain text is below 256 (the archaic marker is U+00BD), so one
// small table classifies them all.
inline constexpr std::array<std::uint8_t, 256> kCharKinds = [] {
    std::array<std::uint8_t, 256> kinds{};
    kinds[u'+'] = kOrtoMark;
    kinds[u'*'] = kIrregularMark;
    kinds[kArchaicMarker] = kArchaicMark;
    kinds[u'_'] = kNotUsedMark;
    kinds[u';'] = kVariantEnd;
    kinds[u'\t'] = kCellEnd;
    kinds[u'/'] = kRowEnd;
    kinds[u'\\'] = kRewritten;
    kinds[u'}'] = kRewritten;
    return kinds;
}();

inline std::uint8_t KindOf(char16_t c) {
    return c < kCharKinds.size() ? kCharKinds[c] : std::uint8_t{kPlainChar};
}

// The class of a form from the markers it holds: the strongest marker wins, not in use over
// archaic over irregular over orthographic.
inline TFormClass ClassOfMarkers(unsigned markers) {
    if ((markers & kNotUsedMark) != 0) return kFormNotUsed;
    if ((markers & kArchaicMark) != 0) return kFormArchaic;
    if ((markers & kIrregularMark) != 0) return kFormIrregular;
    if ((markers & kOrtoMark) != 0) return kFormOrto;
    return kFormNormal;
}

inline constexpr std::u16string_view kTableOpen = u"<table cellspacing=0 cellpadding=0>";
inline constexpr std::u16string_view kRowOpen = u"<tr>";
inline constexpr std::u16string_view kCellOpen = u"<td><p>";
inline constexpr std::u16string_view kCellClose = u"&nbsp;</p></td>";
inline constexpr std::u16string_view kRowClose = u"</tr>\r\n";
inline constexpr std::u16string_view kTableClose = u"</table>";
inline constexpr std::size_t kMaxVariants = 255;
inline constexpr std::u16string_view kEmptyCell =
    u"<td><p><span class=normal></span>&nbsp;</p></td>";

// Writes `text` at `at`, which has the room, and answers where it ends.
inline char16_t* Put(char16_t* at, std::u16string_view text) {
    // An empty slot value may be a view without data, which memcpy must not be given.
    if (!text.empty()) std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
    return at + text.size();
}

}  // namespace parlan::xml::markup

#endif
