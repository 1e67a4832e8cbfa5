#include "engine/xml/parlan_unicode.h"

#include <algorithm>
#include <cstring>

#include "engine/common/parlan_strings.h"
#include "engine/xml/Parlan_transducer.h"

namespace parlan::xml {

namespace {

constexpr std::u16string_view kOpeningTags[] = {
    u"<span class=normal>",  u"<span class=orto>",    u"<span class=irregular>",
    u"<span class=archaic>", u"<span class=notused>", u"<span class=pronoun>",
};
constexpr std::u16string_view kClosingTag = u"</span>";
constexpr std::u16string_view kVariantSeparator = u"; ";

// What a scan of one variant of a cell finds: its class as FormMarkers gives it, and whether it
// holds a marker at all.
struct TVariantScan {
    std::int32_t cls = kFormNormal;
    bool marked = false;
};

bool IsMarker(char16_t c) {
    return c == u'*' || c == u'+' || c == u'_' || c == kArchaicMarker;
}

TVariantScan ScanVariant(std::u16string_view variant) {
    bool orto = false;
    bool irregular = false;
    bool archaic = false;
    bool notUsed = false;
    TVariantScan scan;
    for (const char16_t c : variant) {
        switch (c) {
            case u'*':
                irregular = true;
                break;
            case u'+':
                orto = true;
                break;
            case u'_':
                notUsed = true;
                break;
            case kArchaicMarker:
                archaic = true;
                break;
            default:
                break;
        }
    }
    // The strongest marker wins: not in use over archaic over irregular over orthographic.
    scan.marked = notUsed || archaic || irregular || orto;
    if (notUsed) {
        scan.cls = kFormNotUsed;
    } else if (archaic) {
        scan.cls = kFormArchaic;
    } else if (irregular) {
        scan.cls = kFormIrregular;
    } else if (orto) {
        scan.cls = kFormOrto;
    }
    return scan;
}

}  // namespace

std::int32_t FormMarkers(std::u16string& form) {
    if (form.size() > kShortStringLimit) throw RangeCheckError();
    const std::int32_t cls = ScanVariant(form).cls;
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
    return cls;
}

void TransliterateForm(const TXMLVerb& verb, std::u16string_view form, bool native,
                       std::int32_t& cls, std::u16string& text) {
    if (native) {
        TransliterateNative(verb, form, cls, text);
    } else {
        TransliterateIme(verb, form, cls, text);
    }
}

void TransliterateIme(const TXMLVerb& verb, std::u16string_view form, std::int32_t& cls,
                      std::u16string& text) {
    std::u16string plain(form);
    cls = FormMarkers(plain);
    text = verb.Ime().ApplyProcessor(plain);
}

void TransliterateNative(const TXMLVerb& verb, std::u16string_view form, std::int32_t& cls,
                         std::u16string& text) {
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

namespace {

// What one walk over a tense text finds: rows end in "/" (text after the last one is no row),
// cells are TAB-separated, variants ";"-separated.
struct TTableShape {
    std::int32_t columns = 0;  ///< cells of the widest row
    std::size_t rows = 0;
    std::size_t semicolons = 0;
    bool special = false;  ///< holds "\\" (a native-script cell or an escape) or "}"
};

TTableShape ScanTable(std::u16string_view text) {
    TTableShape shape;
    std::int32_t tabs = 0;
    for (const char16_t c : text) {
        if (c == u'\t') {
            ++tabs;
        } else if (c == u'/') {
            shape.columns = std::max(shape.columns, tabs + 1);
            tabs = 0;
            ++shape.rows;
        } else if (c == u';') {
            ++shape.semicolons;
        } else if (c == u'\\' || c == u'}') {
            shape.special = true;
        }
    }
    return shape;
}

}  // namespace

std::int32_t TenseColumnCount(std::u16string_view text) {
    return ScanTable(text).columns;
}

namespace {

// Writes into a buffer sized in advance, so that a table costs no reallocation and no call per
// piece.
class TWriter {
public:
    explicit TWriter(char16_t* at) : at_(at) {}
    void put(std::u16string_view text) {
        std::memcpy(at_, text.data(), text.size() * sizeof(char16_t));
        at_ += text.size();
    }
    void put(char16_t c) { *at_++ = c; }
    char16_t* at() const { return at_; }

private:
    char16_t* at_;
};

constexpr std::u16string_view kTableOpen = u"<table cellspacing=0 cellpadding=0>";
constexpr std::u16string_view kRowOpen = u"<tr>";
constexpr std::u16string_view kCellOpen = u"<td><p>";
constexpr std::u16string_view kCellClose = u"&nbsp;</p></td>";
constexpr std::u16string_view kRowClose = u"</tr>\r\n";
constexpr std::u16string_view kTableClose = u"</table>";
constexpr std::size_t kLongestTag = 23;  // "<span class=irregular>"

// AppendTenseHtml for a table that the input table passes through whole: every cell's variants
// go out as they stand, less their markers.
void WritePlainTable(std::u16string_view text, std::int32_t columns, std::size_t rows,
                     std::size_t semicolons, std::u16string& html) {
    const auto cells = rows * static_cast<std::size_t>(columns);
    const std::size_t bound =
        kTableOpen.size() + kTableClose.size() + rows * (kRowOpen.size() + kRowClose.size()) +
        cells * (kCellOpen.size() + kCellClose.size()) + text.size() +
        (cells + semicolons) * (kLongestTag + kClosingTag.size() + kVariantSeparator.size());
    const std::size_t start = html.size();
    html.resize(start + bound);
    TWriter out(html.data() + start);
    out.put(kTableOpen);
    // One walk over the text with plain pointers: rows end in "/", cells in TAB, variants in ";".
    const char16_t* row = text.data();
    const char16_t* const end = row + text.size();
    for (;;) {
        const char16_t* rowEnd = row;
        while (rowEnd < end && *rowEnd != u'/') ++rowEnd;
        if (rowEnd == end) break;  // text after the last "/" is no row
        out.put(kRowOpen);
        const char16_t* cell = row;
        for (std::int32_t c = 0; c < columns; ++c) {
            // Rows shorter than the widest one end in empty cells.
            const char16_t* cellEnd = cell;
            while (cellEnd < rowEnd && *cellEnd != u'\t') ++cellEnd;
            if (static_cast<std::size_t>(cellEnd - cell) > kShortStringLimit)
                throw RangeCheckError();
            out.put(kCellOpen);
            std::size_t variants = 0;
            for (const char16_t* variant = cell;;) {
                const char16_t* variantEnd = variant;
                while (variantEnd < cellEnd && *variantEnd != u';') ++variantEnd;
                if (++variants > 255) throw RangeCheckError();
                const std::u16string_view form(variant,
                                               static_cast<std::size_t>(variantEnd - variant));
                const TVariantScan scan = ScanVariant(form);
                if (variants > 1) out.put(kVariantSeparator);
                out.put(kOpeningTags[c == 0 ? kFormPronoun : scan.cls]);
                if (!scan.marked) {
                    out.put(form);
                } else {
                    for (const char16_t ch : form) {
                        if (!IsMarker(ch)) out.put(ch);
                    }
                }
                out.put(kClosingTag);
                if (variantEnd == cellEnd) break;
                variant = variantEnd + 1;
            }
            out.put(kCellClose);
            cell = cellEnd < rowEnd ? cellEnd + 1 : rowEnd;
        }
        out.put(kRowClose);
        row = rowEnd + 1;
    }
    out.put(kTableClose);
    html.resize(static_cast<std::size_t>(out.at() - html.data()));
}

}  // namespace

void AppendTenseHtml(const TXMLVerb& verb, std::u16string_view text, std::u16string& html) {
    const TTableShape shape = ScanTable(text);
    const std::int32_t columns = shape.columns;
    if (columns == 0) return;
    // Unless a cell is in native script or holds what an empty table still consumes, an input
    // table that passes text through leaves every cell as it stands.
    if (verb.Ime().IsIdentity() && !shape.special) {
        WritePlainTable(text, columns, shape.rows, shape.semicolons, html);
        return;
    }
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
