// Form cells and tense tables: a form's markers and display text, the HTML of one cell and of a
// whole tense text.

#include "engine/xml/interpreter/tense_html.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/common/parlan_strings.h"
#include "engine/xml/interpreter/tense_markup.h"
#include "engine/xml/transducer/transducer.h"

namespace parlan::xml {

namespace {

using namespace markup;

bool IsMarker(char16_t c) {
    return (KindOf(c) & kMarkerBits) != 0;
}

}  // namespace

std::int32_t FormMarkers(std::u16string& form) {
    if (form.size() > kShortStringLimit) throw RangeCheckError();
    unsigned markers = 0;
    for (const char16_t c : form) markers |= KindOf(c) & kMarkerBits;
    std::u16string kept;
    kept.reserve(form.size() + 8);
    for (const char16_t c : form) {
        if (c == u';') {
            kept += u"; ";
        } else if (!IsMarker(c)) {
            kept += c;
        }
    }
    form = std::move(kept);
    return ClassOfMarkers(markers);
}

void TransliterateForm(const TXMLVerb& verb, std::u16string_view form, bool native,
                       std::int32_t& cls, std::u16string& text) {
    if (native) {
        TransliterateNative(verb, form, cls, text);
    } else {
        TransliterateIme(verb, form, cls, text);
    }
}

namespace {

// A form of plain characters alone, short enough to be one: it has no marker to take out, no ";"
// to space out and nothing an identity table rewrites ("\\" and "}"), so such a table gives it
// back as it is. Word lists read every word this way, nearly all of them plain.
bool PassesUnchanged(const TTransliterator& table, std::u16string_view form) {
    if (!table.IsIdentity() || form.size() > kShortStringLimit) return false;
    return std::all_of(form.begin(), form.end(),
                       [](char16_t c) { return KindOf(c) == kPlainChar; });
}

}  // namespace

void TransliterateIme(const TXMLVerb& verb, std::u16string_view form, std::int32_t& cls,
                      std::u16string& text) {
    if (PassesUnchanged(verb.Ime(), form)) {
        cls = kFormNormal;
        text.assign(form);
        return;
    }
    std::u16string plain(form);
    cls = FormMarkers(plain);
    text = verb.Ime().ApplyProcessor(plain);
}

void TransliterateNative(const TXMLVerb& verb, std::u16string_view form, std::int32_t& cls,
                         std::u16string& text) {
    if (PassesUnchanged(verb.ImeNative(), form)) {
        cls = kFormNormal;
        text.assign(form);
        return;
    }
    std::u16string plain(form);
    cls = FormMarkers(plain);
    if (plain.starts_with(u'\\')) {
        plain.erase(0, 1);
        // The item transducer rewrites the form for this word alone; the language's groups
        // take no part in it.
        const std::u16string& pattern = verb.Verb().itemTransducer;
        std::u16string output;
        if (!pattern.empty() && TTransducer().Apply(pattern, plain, output)) {
            plain = std::move(output);
        } else {
            plain.clear();
        }
        text = plain.empty() ? std::u16string() : verb.ImeNative().ApplyProcessor(plain);
        return;
    }
    text = verb.ImeNative().ApplyProcessor(plain);
}

namespace {

// Field `column` of a TAB-separated row in place; empty past the last field.
std::u16string_view TabField(std::u16string_view row, std::int32_t column) {
    for (std::int32_t k = 0; k < column; ++k) {
        const std::size_t tab = row.find(u'\t');
        if (tab == std::u16string_view::npos) return {};
        row.remove_prefix(tab + 1);
    }
    return row.substr(0, row.find(u'\t'));
}

}  // namespace

void AppendCellHtml(const TXMLVerb& verb, std::u16string_view cell, std::int32_t column,
                    std::u16string& html) {
    if (cell.size() > kShortStringLimit) throw RangeCheckError();
    bool native = false;
    if (cell.starts_with(u"\\\\")) {
        native = true;
        cell.remove_prefix(2);
    }
    // Variants are separated by ";" (and "/", which a row never holds); at most 255 of them.
    const auto separators = static_cast<std::size_t>(
        std::count_if(cell.begin(), cell.end(), [](char16_t c) { return c == u';' || c == u'/'; }));
    if (separators + 1 > 255) throw RangeCheckError();
    std::size_t start = 0;
    for (std::size_t i = 0;; ++i) {
        const std::size_t end = cell.find_first_of(u";/", start);
        const std::u16string_view variant = cell.substr(
            start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
        if (i > 0) html += kVariantSeparator;
        std::int32_t cls = kFormNormal;
        std::u16string text;
        TransliterateForm(verb, variant, native, cls, text);
        if (column == 0) cls = kFormPronoun;
        html += kOpeningTags[cls];
        html += text;
        html += kClosingTag;
        if (end == std::u16string_view::npos) break;
        start = end + 1;
    }
}

std::u16string CellHtml(const TXMLVerb& verb, std::u16string_view row, std::int32_t column) {
    // Columns outside the row, negative ones included, are empty cells.
    std::u16string html;
    AppendCellHtml(verb, column < 0 ? std::u16string_view() : TabField(row, column), column, html);
    return html;
}

std::int32_t TenseColumnCount(std::u16string_view text) {
    // Rows end in "/" (text after the last one is no row), cells are TAB-separated.
    std::int32_t columns = 0;
    std::int32_t tabs = 0;
    for (const char16_t c : text) {
        if (c == u'\t') {
            ++tabs;
        } else if (c == u'/') {
            columns = std::max(columns, tabs + 1);
            tabs = 0;
        }
    }
    return columns;
}

namespace {

constexpr std::size_t kLongestTag = [] {
    std::size_t longest = 0;
    for (const std::u16string_view tag : kOpeningTags) longest = std::max(longest, tag.size());
    return longest;
}();

// The plain writer puts out pieces that always follow each other as one: a copy of a constant
// is a few moves, one per sixteen bytes or less, so fewer and longer pieces are fewer moves. A
// variant opens with its cell, or with the separator after the variant before it, and the tag of
// the class it most likely has; it closes with its span, and the last one of a cell with the
// cell too.
constexpr std::u16string_view kCellOpenNormal = u"<td><p><span class=normal>";
constexpr std::u16string_view kCellOpenPronoun = u"<td><p><span class=pronoun>";
constexpr std::u16string_view kNextVariantNormal = u"; <span class=normal>";
constexpr std::u16string_view kNextVariantPronoun = u"; <span class=pronoun>";
constexpr std::u16string_view kLastVariantClose = u"</span>&nbsp;</p></td>";

constexpr bool IsJoined(std::u16string_view whole, std::u16string_view first,
                        std::u16string_view second, std::u16string_view third = {}) {
    return whole.size() == first.size() + second.size() + third.size() &&
           whole.starts_with(first) && whole.substr(first.size()).starts_with(second) &&
           whole.ends_with(third);
}
static_assert(IsJoined(kCellOpenNormal, kCellOpen, kOpeningTags[kFormNormal]));
static_assert(IsJoined(kCellOpenPronoun, kCellOpen, kOpeningTags[kFormPronoun]));
static_assert(IsJoined(kNextVariantNormal, kVariantSeparator, kOpeningTags[kFormNormal]));
static_assert(IsJoined(kNextVariantPronoun, kVariantSeparator, kOpeningTags[kFormPronoun]));
static_assert(IsJoined(kLastVariantClose, kClosingTag, kCellClose));
static_assert(IsJoined(kEmptyCell, kCellOpenNormal, kClosingTag, kCellClose));

// Room for all that the plain writer puts out between two checks for room, besides a variant's
// own text: the pieces around the variant, and those that close its cell, row and table or
// open the next row and cell.
constexpr std::size_t kPieceRoom = kVariantSeparator.size() + kLongestTag + kClosingTag.size() +
                                   kCellClose.size() + kRowClose.size() + kRowOpen.size() +
                                   kCellOpen.size() + kTableClose.size();

// A table is written into a buffer of this thread's that keeps its length from one table to the
// next, and handed to the output in one copy once it is whole. Writing into the output itself
// would mean growing it first, and growing a string fills every new character with zero, which
// costs more than the copy; and a table that fails leaves the output as it was.
//
// The writer keeps its position in a local pointer, not in this object: a copy through a member
// would make the compiler reload it after every piece. The buffer is grown ahead of each piece
// that may need more room than the last check made sure of, so the pieces check nothing, and
// those of a known length compile to a few moves.
class TTableBuffer {
public:
    TTableBuffer() : buffer_(Scratch()) {}
    TTableBuffer(const TTableBuffer&) = delete;
    TTableBuffer& operator=(const TTableBuffer&) = delete;
    ~TTableBuffer() {
        // One huge table should not pin its room for the rest of the thread's life.
        if (buffer_.size() > kKeptRoom) {
            buffer_.clear();
            buffer_.shrink_to_fit();
        }
    }
    char16_t* Begin() { return buffer_.data(); }
    // Makes sure of `room` characters from `at` on and answers where `at` is afterwards, which
    // moves when the buffer grows.
    char16_t* Reserve(char16_t* at, std::size_t room) {
        return static_cast<std::size_t>(end_ - at) >= room ? at : Grow(at, room);
    }
    void AppendTo(std::u16string& html, const char16_t* end) const {
        html.append(buffer_.data(), static_cast<std::size_t>(end - buffer_.data()));
    }

private:
    static constexpr std::size_t kFirstRoom = 4096;
    static constexpr std::size_t kKeptRoom = 1 << 16;

    static std::u16string& Scratch() {
        thread_local std::u16string scratch;
        return scratch;
    }
    // Out of line, so that the checks for room stay small enough to be inlined in the writer.
    [[gnu::noinline]] char16_t* Grow(char16_t* at, std::size_t room) {
        const auto used = static_cast<std::size_t>(at - buffer_.data());
        buffer_.resize(std::max({2 * buffer_.size(), used + room, kFirstRoom}));
        end_ = buffer_.data() + buffer_.size();
        return buffer_.data() + used;
    }

    std::u16string& buffer_;
    char16_t* end_ = buffer_.data() + buffer_.size();
};

// The characters that are not plain form text; KindOf gives what each means.
constexpr std::array<char16_t, 9> kSpecialChars = {
    u'+', u'*', kArchaicMarker, u'_', u';', u'\t', u'/', u'\\', u'}',
};
static_assert(static_cast<std::size_t>(std::count_if(kCharKinds.begin(), kCharKinds.end(),
                                                     [](std::uint8_t kind) {
                                                         return kind != kPlainChar;
                                                     })) == kSpecialChars.size(),
              "kSpecialChars lists every character that kCharKinds classifies");

// A run of plain characters is copied a block at a time, and a block is stored whole before the
// scan knows how much of it is plain: the output needs this much room past the run.
constexpr std::size_t kRunBlock = 8;

// Every special character but "}" and the archaic marker lies below U+0060, where form text has
// few characters (capitals, blanks, apostrophes), so that three comparisons find the candidates
// for a special character in a block, and the table says what each candidate is.
constexpr char16_t kBelowCandidates = u'`';
static_assert(std::all_of(kSpecialChars.begin(), kSpecialChars.end(),
                          [](char16_t c) {
                              return c < kBelowCandidates || c == u'}' || c == kArchaicMarker;
                          }),
              "every special character is a candidate");

// What CopyPlainRun answers when it stops at its limit; no character's kind.
constexpr unsigned kPastLimit = 256;

// Copies the plain characters from `in` on to `out`, up to the first character that is not
// plain or to `limit`, moves both past what was copied and answers the kind of the character it
// stopped at, or kPastLimit. Form text is mostly runs of letters a few characters long, ended by
// a TAB or a "/", so a block of characters is looked at in one go where the processor can (SSE2
// is part of every x86-64), and character by character elsewhere and in the last block before
// `limit`.
unsigned CopyPlainRun(const char16_t*& in, char16_t*& out, const char16_t* limit) {
#if defined(__SSE2__)
    static_assert(kRunBlock * sizeof(char16_t) == sizeof(__m128i));
    const __m128i lastBelow = _mm_set1_epi16(static_cast<std::int16_t>(kBelowCandidates - 1));
    const __m128i brace = _mm_set1_epi16(static_cast<std::int16_t>(u'}'));
    const __m128i archaic = _mm_set1_epi16(static_cast<std::int16_t>(kArchaicMarker));
    while (static_cast<std::size_t>(limit - in) >= kRunBlock) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        // A saturating subtraction leaves 0 exactly in the lanes at or below lastBelow.
        const __m128i below =
            _mm_cmpeq_epi16(_mm_subs_epu16(block, lastBelow), _mm_setzero_si128());
        const __m128i candidates = _mm_or_si128(
            below, _mm_or_si128(_mm_cmpeq_epi16(block, brace), _mm_cmpeq_epi16(block, archaic)));
        // Two mask bits per character.
        const auto mask = static_cast<unsigned>(_mm_movemask_epi8(candidates));
        if (mask == 0) {
            in += kRunBlock;
            out += kRunBlock;
            continue;
        }
        const auto plain = static_cast<std::size_t>(std::countr_zero(mask)) / 2;
        in += plain;
        out += plain;
        const std::uint8_t kind = KindOf(*in);
        if (kind != kPlainChar) return kind;
        *out++ = *in++;  // a capital or the like: plain after all
    }
#endif
    for (; in < limit; ++in) {
        const std::uint8_t kind = KindOf(*in);
        if (kind != kPlainChar) return kind;
        *out++ = *in;
    }
    return kPastLimit;
}

// The text of a variant went out after the tag of a normal form, before its markers were known;
// writes the tag of `cls` at `tagAt` instead, moving the text that follows it up to `out`, and
// answers where the text ends now. Marked forms are few, so the move costs little.
char16_t* Retag(char16_t* tagAt, char16_t* out, TFormClass cls) {
    const std::u16string_view normal = kOpeningTags[kFormNormal];
    const std::u16string_view tag = kOpeningTags[cls];
    const auto length = static_cast<std::size_t>(out - (tagAt + normal.size()));
    std::memmove(tagAt + tag.size(), tagAt + normal.size(), length * sizeof(char16_t));
    return Put(tagAt, tag) + length;
}

enum class TPlainTable {
    Written,
    WiderRow,   ///< a row has more cells than the width it was given
    Rewritten,  ///< a cell holds what the input table rewrites: it needs the general writer
    TooLong,    ///< a cell of more than 255 characters or 255 variants
};

// Room for one variant: its text, at most a whole cell's and the block stored past it, and the
// pieces around it.
constexpr std::size_t kVariantRoom = kShortStringLimit + 1 + kRunBlock + kPieceRoom;

// Writes the table of `rows` (a tense text up to its last "/") for an input table that passes
// text through: every variant goes out as it stands, less its markers, copied while it is
// scanned for its end and markers. Rows are padded with empty cells to `columns`; 0 takes the
// first row's width, which is every row's in almost every table, and answers WiderRow when a
// later row turns out wider. `end` is where the table ends.
TPlainTable WritePlainRows(std::u16string_view rows, std::int32_t columns, TTableBuffer& buffer,
                           char16_t*& end) {
    const char16_t* in = rows.data();
    // The "/" that ends the text: every scan below stops there at the latest.
    const char16_t* const last = in + rows.size() - 1;
    char16_t* out = buffer.Reserve(buffer.Begin(), kTableOpen.size() + kPieceRoom);
    out = Put(out, kTableOpen);
    while (in <= last) {
        out = Put(out, kRowOpen);
        std::int32_t cell = 0;
        std::uint8_t stop = kPlainChar;
        do {
            if (cell == columns && columns != 0) return TPlainTable::WiderRow;
            const char16_t* const cellStart = in;
            // The character past the cell's limit, if the text goes on that far; the "/" that
            // ends the text stops every scan before its end.
            const char16_t* const limit =
                static_cast<std::size_t>(last - cellStart) > kShortStringLimit
                    ? cellStart + kShortStringLimit + 1
                    : last + 1;
            std::size_t variants = 0;
            do {
                out = buffer.Reserve(out, kVariantRoom);
                // Column 0 holds pronouns whatever their markers; other forms are mostly
                // unmarked, and Retag mends the tag of those that are not.
                const bool pronoun = cell == 0;
                if (variants == 0) {
                    out = pronoun ? Put(out, kCellOpenPronoun) : Put(out, kCellOpenNormal);
                } else {
                    out = pronoun ? Put(out, kNextVariantPronoun) : Put(out, kNextVariantNormal);
                }
                char16_t* const tagAt =
                    out - kOpeningTags[pronoun ? kFormPronoun : kFormNormal].size();
                unsigned markers = 0;
                unsigned kind = kPlainChar;
                for (;;) {
                    kind = CopyPlainRun(in, out, limit);
                    if ((kind & kMarkerBits) == 0) break;
                    markers |= kind;  // markers are left out of the text
                    ++in;
                }
                if (kind == kPastLimit) return TPlainTable::TooLong;
                if (kind == kRewritten) return TPlainTable::Rewritten;
                stop = static_cast<std::uint8_t>(kind);
                if (++variants > kMaxVariants) return TPlainTable::TooLong;
                if (markers != 0 && !pronoun) out = Retag(tagAt, out, ClassOfMarkers(markers));
                out = stop == kVariantEnd ? Put(out, kClosingTag) : Put(out, kLastVariantClose);
                ++in;  // past the ";", TAB or "/" that ended the variant
            } while (stop == kVariantEnd);
            ++cell;
        } while (stop == kCellEnd);
        if (columns == 0) columns = cell;
        // Rows narrower than the widest one end in empty cells.
        for (; cell < columns; ++cell) {
            out = buffer.Reserve(out, kEmptyCell.size() + kPieceRoom);
            out = Put(out, kEmptyCell);
        }
        out = Put(out, kRowClose);
    }
    end = Put(out, kTableClose);
    return TPlainTable::Written;
}

}  // namespace

void AppendTenseHtml(const TXMLVerb& verb, std::u16string_view text, std::u16string& html) {
    const std::size_t lastRowEnd = text.rfind(u'/');
    if (lastRowEnd == std::u16string_view::npos) return;  // no row, no table
    const std::u16string_view rows = text.substr(0, lastRowEnd + 1);
    if (verb.Ime().IsIdentity()) {
        TTableBuffer buffer;
        char16_t* end = nullptr;
        TPlainTable result = WritePlainRows(rows, 0, buffer, end);
        if (result == TPlainTable::WiderRow)
            result = WritePlainRows(rows, TenseColumnCount(rows), buffer, end);
        switch (result) {
            case TPlainTable::Written:
                buffer.AppendTo(html, end);
                return;
            case TPlainTable::TooLong:
                throw RangeCheckError();
            case TPlainTable::WiderRow:
            case TPlainTable::Rewritten:
                break;
        }
    }
    const std::int32_t columns = TenseColumnCount(rows);
    html += kTableOpen;
    for (std::size_t slash = text.find(u'/'); slash != std::u16string_view::npos;
         slash = text.find(u'/')) {
        std::u16string_view row = text.substr(0, slash);
        text.remove_prefix(slash + 1);
        html += kRowOpen;
        for (std::int32_t c = 0; c < columns; ++c) {
            // Rows shorter than the widest one end in empty cells.
            const std::size_t tab = row.find(u'\t');
            const std::u16string_view cell = row.substr(0, tab);
            row = tab == std::u16string_view::npos ? std::u16string_view() : row.substr(tab + 1);
            html += kCellOpen;
            AppendCellHtml(verb, cell, c, html);
            html += kCellClose;
        }
        html += kRowClose;
    }
    html += kTableClose;
}

}  // namespace parlan::xml
