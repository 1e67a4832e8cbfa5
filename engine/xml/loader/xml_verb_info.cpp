// Language information (info element) and language pictures of TXMLVerb.

#include "engine/xml/loader/xml_verb.h"

#include <algorithm>

#include "engine/common/parlan_strings.h"
#include "engine/xml/loader/xml_names.h"
#include "platform/text/utf.h"

namespace parlan::xml {

namespace {

// The status percentage is stored only, never reported, so it is read in the plainest way
// that both a "." and a "," writer can use: optional sign, digits, one decimal separator.
std::optional<double> ReadPercentage(const std::optional<std::u16string>& value) {
    const std::u16string text = value.value_or(std::u16string());
    std::u16string_view t(text);
    while (!t.empty() && t.front() == u' ') t.remove_prefix(1);
    while (!t.empty() && t.back() == u' ') t.remove_suffix(1);
    std::size_t i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) negative = t[i++] == u'-';
    double whole = 0;
    double scale = 1;
    int digits = 0;
    bool separator = false;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i];
        if (c >= u'0' && c <= u'9') {
            ++digits;
            if (separator) {
                scale /= 10;
                whole += (c - u'0') * scale;
            } else {
                whole = whole * 10 + (c - u'0');
            }
        } else if ((c == u'.' || c == u',') && !separator) {
            separator = true;
        } else {
            digits = 0;
            break;
        }
    }
    if (digits == 0) return std::nullopt;
    return negative ? -whole : whole;
}

bool IsLineBreak(char16_t c) {
    return c == u'\n' || c == u'\r';
}

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || IsLineBreak(c);
}

// Editors that re-indent a file put an entry's text on lines of its own: the blank lines
// before and after it are layout, the line breaks within it are the author's.
std::u16string EntryText(std::u16string text) {
    std::size_t first = 0;
    while (first < text.size() && IsBlank(text[first])) ++first;
    std::size_t last = text.size();
    while (last > first && IsBlank(text[last - 1])) --last;
    std::size_t end = text.size();
    for (std::size_t i = last; i < text.size(); ++i) {
        if (IsLineBreak(text[i])) {
            end = i;
            break;
        }
    }
    std::size_t begin = 0;
    for (std::size_t i = first; i > 0; --i) {
        if (IsLineBreak(text[i - 1])) {
            begin = i;
            break;
        }
    }
    if (begin >= end) return {};
    return text.substr(begin, end - begin);
}

}  // namespace

void TXMLVerb::ParseInfo(std::u16string_view partOfSpeech) {
    ++FInfoGeneration;
    FImage.picture = imaging::Bitmap{};
    if (FLanguageNode) {
        FInfo.created = 0;
        FInfo.modified = 0;
        FInfo.statusPercentage = 0;
        FInfo.name.clear();
        FInfo.code.clear();
        FInfo.family.clear();
        FInfo.status.clear();

        const dom::Node info = FLanguageNode.child(names::kInfo);
        const int year = CurrentYear();
        for (const dom::Node child : info.elements()) {
            if (child.hasName(names::kName)) {
                FInfo.name = child.text();
            } else if (child.hasName(names::kCode)) {
                FInfo.code = child.text();
            } else if (child.hasName(names::kFamily)) {
                FInfo.family = child.text();
            } else if (child.hasName(names::kStatus)) {
                FInfo.status = child.text();
                // No member reports the percentage: one that does not parse costs nothing else.
                if (const auto percentage = ReadPercentage(child.attribute(names::kPercentage)))
                    FInfo.statusPercentage = *percentage / 100;
            } else if (child.hasName(names::kCreated)) {
                if (auto date = ReadDate(child.text(), year)) FInfo.created = *date;
            } else if (child.hasName(names::kModified)) {
                if (auto date = ReadDate(child.text(), year)) FInfo.modified = *date;
            }
        }

        if (FInfo.created == 0) FInfo.created = ReadDate(FFileInfo.created, year).value_or(0);
        if (FInfo.modified == 0) FInfo.modified = ReadDate(FFileInfo.modified, year).value_or(0);
        if (FInfo.modified == 0) FInfo.modified = FInfo.created;

        FInfo.codeNumber = CodeToNumber(FInfo.code);

        LoadPicture(names::kFlag);

        FInfo.wherespoken.clear();
        if (FInfo.HasWherespoken) {
            bool first = true;
            for (const dom::Node place : info.child(names::kWherespoken).elements()) {
                if (!first) FInfo.wherespoken += u"\r\n";
                FInfo.wherespoken += place.text();
                first = false;
            }
        }
        FInfo.wherespokenLines = TextLines(FInfo.wherespoken);

        FInfo.extrainfo.clear();
        if (FInfo.HasExtrainfo) {
            for (const dom::Node entry : info.child(names::kExtrainfo).elements()) {
                FInfo.extrainfo.push_back(
                    {GetStrAttribute(entry, names::kName), EntryText(entry.text())});
            }
        }

        if (FInfo.HasSpeakers) {
            for (const dom::Node count : info.child(names::kSpeakers).elements()) {
                std::u16string value = count.text();
                if (value.empty()) value.push_back(u'0');
                // No member reports the numbers: one that is no number is passed over.
                const std::optional<std::int32_t> n = TryStrToInt(value);
                if (!n) continue;
                if (count.hasAttribute(names::kType)) {
                    FInfo.typedSpeakers = *n;
                } else {
                    FInfo.speakers = *n;
                }
            }
        }

        FInfo.books.clear();
        if (FInfo.HasBooks) {
            for (const dom::Node book : info.child(names::kBooks).elements()) {
                RecordLine line;
                line.add(kInfoBookAuthor, GetStrAttribute(book, names::kAuthor))
                    .add(kInfoBookName, book.text())
                    .add(kInfoBookPublisher, GetStrAttribute(book, names::kPublisher))
                    .add(kInfoBookEdition, GetStrAttribute(book, names::kEdition))
                    .add(kInfoBookPrintplace, GetStrAttribute(book, names::kPrintplace))
                    .add(kInfoBookPrintyear, GetStrAttribute(book, names::kPrintyear))
                    .add(kInfoBookSerie, GetStrAttribute(book, names::kSerie))
                    .add(kInfoBookId, GetStrAttribute(book, names::kId));
                FInfo.books.push_back(line.take());
            }
        }

        if (FInfo.HasParser) {
            // No member reports the version either: a missing or unreadable part is passed over.
            const dom::Node version = info.child(names::kParser).findChild(names::kVersion);
            for (const dom::Node part : version.elements()) {
                const std::optional<std::int32_t> n = TryStrToInt(part.text());
                if (!n) continue;
                if (part.hasName(names::kMajor)) {
                    FInfo.parserVersion.major = *n;
                } else if (part.hasName(names::kMinor)) {
                    FInfo.parserVersion.minor = *n;
                } else if (part.hasName(names::kSub)) {
                    FInfo.parserVersion.sub = *n;
                }
            }
        } else {
            FInfo.parserVersion.major = FInfo.parserVersion.minor = FInfo.parserVersion.sub = 0;
        }
    }
    LoadPartsOfSpeech(partOfSpeech);
}

std::vector<std::uint8_t> TXMLVerb::HexToBytes(std::u16string_view hex) {
    // A file re-indented by an editor wraps long hex over lines: the layout is no data.
    std::u16string packed;
    if (std::any_of(hex.begin(), hex.end(), IsBlank)) {
        packed.reserve(hex.size());
        for (const char16_t c : hex)
            if (!IsBlank(c)) packed.push_back(c);
        hex = packed;
    }
    std::vector<std::uint8_t> bytes(hex.size() / 2);
    for (std::size_t k = 0; k < bytes.size(); ++k)
        bytes[k] = static_cast<std::uint8_t>(HexToByte(hex.substr(2 * k, 2)) & 0xFF);
    return bytes;
}

void TXMLVerb::LoadPicture(std::u16string_view key) {
    if (!FLanguageNode) return;
    dom::Node found;
    if (FInfo.HasPicture) {
        const dom::Node pictures = FLanguageNode.child(names::kInfo).child(names::kPicture);
        std::int32_t children = 0;
        bool hasFlag = false;
        std::int32_t number = 0;
        for (const dom::Node child : pictures.elements()) {
            ++children;
            const std::u16string type = GetStrAttribute(child, names::kType);
            const bool isFlag = type == names::kFlag;
            hasFlag = hasFlag || isFlag;
            bool matches = !key.empty() && key == type;
            if (!isFlag) {
                matches = matches || key == IntToStr(number);
                ++number;
            }
            // Every child is visited: of several matches the last one stays.
            if (matches) found = child;
        }
        FInfo.pictureCount = hasFlag ? children - 1 : children;
    }
    TakePicture(found);
}

void TXMLVerb::LoadNumberedPictures(const std::function<void(std::int32_t)>& loaded) {
    if (!FLanguageNode || !FInfo.HasPicture) {
        // LoadPicture finds nothing here, whatever the number.
        for (std::int32_t n = 0; n < FInfo.pictureCount; ++n) {
            LoadPicture(IntToStr(n));
            loaded(n);
        }
        return;
    }
    // What LoadPicture would take for each number: the last child numbered so or typed with the
    // number's decimal text. Found in one pass, as a language may carry thousands of pictures.
    const dom::Node pictures = FLanguageNode.child(names::kInfo).child(names::kPicture);
    std::vector<dom::Node> children;
    std::vector<std::size_t> numbered;                       // the child of each number
    std::vector<std::pair<std::size_t, std::size_t>> typed;  // a number, the child typed so
    bool hasFlag = false;
    for (const dom::Node child : pictures.elements()) {
        const std::u16string type = GetStrAttribute(child, names::kType);
        const bool isFlag = type == names::kFlag;
        hasFlag = hasFlag || isFlag;
        if (!isFlag) numbered.push_back(children.size());
        // A type matches the number whose decimal text, as IntToStr writes it, it is.
        if (const std::optional<std::int32_t> n = TryStrToInt(type);
            n && *n >= 0 && IntToStr(*n) == type) {
            typed.emplace_back(static_cast<std::size_t>(*n), children.size());
        }
        children.push_back(child);
    }
    FInfo.pictureCount = static_cast<std::int32_t>(children.size()) - (hasFlag ? 1 : 0);
    const std::int32_t count = FInfo.pictureCount;
    constexpr std::size_t kNone = SIZE_MAX;
    std::vector<std::size_t> taken(static_cast<std::size_t>(std::max(count, 0)), kNone);
    for (std::size_t n = 0; n < taken.size() && n < numbered.size(); ++n) taken[n] = numbered[n];
    // Of several matches the one last in the document stays.
    for (const auto& [n, child] : typed) {
        if (n < taken.size() && (taken[n] == kNone || child > taken[n])) taken[n] = child;
    }
    for (std::int32_t n = 0; n < count; ++n) {
        const auto at = static_cast<std::size_t>(n);
        TakePicture(taken[at] != kNone ? children[taken[at]] : dom::Node());
        loaded(n);
    }
}

void TXMLVerb::TakePicture(const dom::Node& found) {
    FImage.data.clear();
    if (found) {
        FImage.kind = GetStrAttribute(found, names::kType);
        FImage.description = GetStrAttribute(found, names::kDescription);
        FImage.data = found.text();
        FImage.format = GetStrAttribute(found, names::kFormat);
    }
    if (FImage.data.empty()) {
        FImage.picture = imaging::Bitmap{};
        return;
    }
    const std::vector<std::uint8_t> bytes = HexToBytes(FImage.data);
    FImage.format = AsciiLowerCase(FImage.format);
    imaging::ImageFormat format = imaging::ImageFormat::Bmp;
    if (FImage.format == u"gif") {
        format = imaging::ImageFormat::Gif;
    } else if (FImage.format == u"jpg" || FImage.format == u"jpeg") {
        format = imaging::ImageFormat::Jpeg;
    }
    try {
        FImage.picture = imaging::decode(format, bytes);
    } catch (...) {
        // No half-decoded or stale picture stays behind a failed load.
        FImage.picture = imaging::Bitmap{};
        throw;
    }
}

}  // namespace parlan::xml
