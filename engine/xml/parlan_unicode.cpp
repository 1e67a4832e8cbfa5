#include "engine/xml/parlan_unicode.h"

#include "engine/common/parlan_strings.h"
#include "engine/xml/Parlan_transducer.h"

namespace parlan::xml {

namespace {

constexpr std::u16string_view kOpeningTags[] = {
    u"<span class=normal>",  u"<span class=orto>",    u"<span class=irregular>",
    u"<span class=archaic>", u"<span class=notused>", u"<span class=pronoun>",
};
constexpr std::u16string_view kClosingTag = u"</span>";

}  // namespace

std::int32_t FormMarkers(std::u16string& form) {
    if (form.size() > kShortStringLimit) throw RangeCheckError();
    bool orto = false;
    bool irregular = false;
    bool archaic = false;
    bool notUsed = false;
    std::u16string kept;
    kept.reserve(form.size() + 8);
    for (const char16_t c : form) {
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
            case u';':
                kept += u"; ";
                break;
            default:
                kept += c;
                break;
        }
    }
    form = std::move(kept);
    // The strongest marker wins: not in use over archaic over irregular over orthographic.
    if (notUsed) return kFormNotUsed;
    if (archaic) return kFormArchaic;
    if (irregular) return kFormIrregular;
    if (orto) return kFormOrto;
    return kFormNormal;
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

std::u16string CellHtml(const TXMLVerb& verb, std::u16string_view row, std::int32_t column) {
    // Columns outside the row, negative ones included, are empty cells.
    std::u16string cell = column < 0 ? std::u16string() : WideField(column, u'\t', row);
    if (cell.size() > kShortStringLimit) throw RangeCheckError();
    bool native = false;
    if (cell.starts_with(u"\\\\")) {
        native = true;
        cell.erase(0, 2);
    }
    std::u16string html;
    const std::uint8_t variants = ListCount(cell);
    for (std::uint32_t i = 1; i <= variants; ++i) {
        if (i > 1) html += u"; ";
        std::int32_t cls = kFormNormal;
        std::u16string text;
        TransliterateForm(verb, ListItem(cell, static_cast<std::uint8_t>(i)), native, cls, text);
        if (column == 0) cls = kFormPronoun;
        html += kOpeningTags[cls];
        html += text;
        html += kClosingTag;
    }
    return html;
}

}  // namespace parlan::xml
