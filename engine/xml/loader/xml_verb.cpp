// TXMLVerb's document, language selection and current word; the rest of the loader is in
// xml_verb_info.cpp, xml_verb_words.cpp and xml_verb_steps.cpp.

#include "engine/xml/loader/xml_verb.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <new>

#include "engine/common/parlan_strings.h"
#include "engine/xml/loader/xml_names.h"
#include "platform/text/utf.h"

namespace parlan::xml {

// ---- numbers and dates -----------------------------------------------------------------------

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

std::tm localNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// A creator that leaves out a field keeps it empty rather than failing the whole file.
void ReadCreator(const dom::Node& creator, TFileInfo& info) {
    for (const dom::Node person : creator.elements()) {
        if (person.hasName(names::kFirstname)) {
            info.firstname = person.text();
        } else if (person.hasName(names::kLastname)) {
            info.lastname = person.text();
        } else if (person.hasName(names::kEmail)) {
            info.email = person.text();
        } else if (person.hasName(names::kWeb)) {
            info.web = person.text();
        }
    }
}

}  // namespace

double EncodeDate(int year, int month, int day) {
    static const std::int64_t kEpoch = daysFromCivil(1899, 12, 30);
    return static_cast<double>(
        daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) - kEpoch);
}

int CurrentYear() {
    return localNow().tm_year + 1900;
}

double Today() {
    const std::tm t = localNow();
    return EncodeDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday);
}

std::u16string TodayText() {
    const std::tm t = localNow();
    return text::asciiToUtf16(std::to_string(t.tm_mday) + "." + std::to_string(t.tm_mon + 1) + "." +
                              std::to_string(t.tm_year + 1900));
}

// Dates are day.month.year with one to four digits per part (leading zeros allowed) and blanks
// around the whole text ignored; anything else is no date. Two short forms that authors write
// are settled so:
// - day.month without a year is a date of the current year;
// - a year of one or two digits lies in the hundred years from fifty before the current year.
std::optional<double> ReadDate(std::u16string_view text, int currentYear) {
    while (!text.empty() && text.front() == u' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == u' ') text.remove_suffix(1);
    int parts[3] = {0, 0, 0};
    int digits[3] = {0, 0, 0};
    int count = 0;
    for (const char16_t c : text) {
        if (c == u'.') {
            if (digits[count] == 0 || ++count == 3) return std::nullopt;
        } else if (c >= u'0' && c <= u'9') {
            if (++digits[count] > 4) return std::nullopt;
            parts[count] = parts[count] * 10 + (c - u'0');
        } else {
            return std::nullopt;
        }
    }
    if (digits[count] == 0 || count < 1) return std::nullopt;
    const int day = parts[0];
    const int month = parts[1];
    int year = currentYear;
    if (count == 2) {
        year = parts[2];
        if (digits[2] <= 2) {
            const int base = currentYear - 50;
            year += base / 100 * 100;
            if (year < base) year += 100;
        }
    }
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return std::nullopt;
    return EncodeDate(year, month, day);
}

const TVersionInfo& EngineParserVersion() {
    static const TVersionInfo version = [] {
        TVersionInfo v;
        v.major = 1;
        v.minor = 0;
        v.sub = 5;
        v.text = text::asciiToUtf16(std::to_string(v.major) + "." + std::to_string(v.minor) + "." +
                                    std::to_string(v.sub));
        return v;
    }();
    return version;
}

// ---- TXMLVerb: document, header and language list --------------------------------------------

TXMLVerb::TXMLVerb() : FSupportedVersion(EngineParserVersion()) {}

TXMLVerb::~TXMLVerb() = default;

std::uint64_t TXMLVerb::NextVerbStamp() {
    // Shared by every engine and thread, so that a stamp names one word of one engine.
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::int32_t TXMLVerb::GetIntAttribute(const dom::Node& node, std::string_view name) {
    const std::optional<std::u16string> value = node.attribute(name);
    if (!value) return 0;
    return StrToInt(*value);
}

std::int32_t TXMLVerb::GetIntAttribute(const dom::AttributeValue& value) {
    if (!value) return 0;
    std::string expanded;
    const std::string_view utf8 = value.utf8(expanded);
    // Numbers are short and ASCII, which reads alike in UTF-16: widened on the stack, they are
    // read without a string of their own. Anything else is read as its UTF-16 text, which the
    // message of a value that is no number quotes.
    std::array<char16_t, 16> units{};
    if (utf8.size() <= units.size() &&
        std::all_of(utf8.begin(), utf8.end(), [](char c) { return (c & 0x80) == 0; })) {
        std::copy(utf8.begin(), utf8.end(), units.begin());
        return StrToInt(std::u16string_view(units.data(), utf8.size()));
    }
    return StrToInt(text::toUtf16(utf8));
}

std::u16string TXMLVerb::GetStrAttribute(const dom::Node& node, std::string_view name) {
    std::optional<std::u16string> value = node.attribute(name);
    return value ? std::move(*value) : std::u16string();
}

void TXMLVerb::LoadFile(std::u16string_view path) {
    // The new document is parsed completely before anything is replaced, so a failure leaves
    // the previous document, header and names in place.
    try {
        TakeDocument(dom::Document::open(text::toUtf8(path)));
    } catch (const dom::ParseError& error) {
        // The parser's own words ("Opening and ending tag mismatch") are kept, but the user
        // first reads which file is wrong and where.
        std::string where = error.line() > 0 ? "line " + std::to_string(error.line()) + ": " : "";
        throw dom::ParseError("The file \"" + text::toUtf8(path) +
                                  "\" is not a well-formed language file (" + where +
                                  error.reason() + ")",
                              error.file(), error.line(), error.reason());
    }
    FFileName = std::u16string(path);
}

void TXMLVerb::LoadXml(std::string_view bytes, const std::string& name) {
    TakeDocument(dom::Document::parse(bytes, name));
    FFileName = text::toUtf16(name);
}

void TXMLVerb::TakeDocument(dom::Document document) {
    FDocument = std::move(document);
    // The items stay until a language is selected again, but the element they came from must
    // not keep the old tree alive.
    FItemsSource = dom::Node();
    FLanguageNames.clear();
    FLanguagesByName.clear();
    FLanguageNameLines.clear();
    FFileInfo = TFileInfo{};
    FFileInfo.modified = TodayText();
    // The language node is left alone, as the conjugator selects a language again after every
    // load; it keeps its own document alive until then.
    for (const dom::Node child : FDocument.root().elements()) {
        if (child.hasName(names::kLanguage)) {
            std::u16string name;
            if (const dom::Node info = child.findChild(names::kInfo)) {
                if (const dom::Node nameNode = info.findChild(names::kName)) name = nameNode.text();
            }
            if (name.empty()) continue;
            LanguageByName& known = FLanguagesByName[name];
            if (known.last && !known.last.findChild(names::kWords))
                known.anEarlierLacksWords = true;
            known.last = child;
            FLanguageNames.push_back(std::move(name));
        } else if (child.hasName(names::kFile)) {
            for (const dom::Node field : child.elements()) {
                if (field.hasName(names::kDescription)) {
                    FFileInfo.description = field.text();
                } else if (field.hasName(names::kCreated)) {
                    FFileInfo.created = field.text();
                } else if (field.hasName(names::kModified)) {
                    FFileInfo.modified = field.text();
                } else if (field.hasName(names::kCreator)) {
                    ReadCreator(field, FFileInfo);
                }
            }
        }
    }
    FLanguageNameLines = TextLines(GetLanguageNames());
}

void TXMLVerb::LoadLanguage(std::u16string_view name, std::u16string_view partOfSpeech) {
    FLanguageNode = dom::Node();
    // A language without info/name is no candidate; of several languages of one name the last
    // is selected.
    if (const auto found =
            name.empty() ? FLanguagesByName.end() : FLanguagesByName.find(std::u16string(name));
        found != FLanguagesByName.end()) {
        if (found->second.anEarlierLacksWords) {
            FItems.clear();
            FItemKeys.Clear();
            FItemsSource = dom::Node();
            FItemsGeneration = NextVerbStamp();
        }
        FLanguageNode = found->second.last;
        ReadInfoFlags();
    }
    ParseInfo(partOfSpeech);
    if (!partOfSpeech.empty()) LoadPartOfSpeech();
    FTenseId = -1;
}

void TXMLVerb::ReadInfoFlags() {
    FInfo.HasWherespoken = FInfo.HasSpeakers = FInfo.HasPicture = FInfo.HasBooks = false;
    FInfo.HasParser = FInfo.HasExtrainfo = FInfo.HasWords = FInfo.HasGroups = false;
    FInfo.HasPreprocess = FInfo.HasIme = FInfo.HasImenative = false;
    if (!FLanguageNode) return;

    for (const dom::Node child : FLanguageNode.findChild(names::kInfo).elements()) {
        if (child.hasName(names::kWherespoken)) {
            FInfo.HasWherespoken = true;
        } else if (child.hasName(names::kSpeakers)) {
            FInfo.HasSpeakers = true;
        } else if (child.hasName(names::kPicture)) {
            FInfo.HasPicture = true;
        } else if (child.hasName(names::kBooks)) {
            FInfo.HasBooks = true;
        } else if (child.hasName(names::kParser)) {
            FInfo.HasParser = true;
        } else if (child.hasName(names::kExtrainfo)) {
            FInfo.HasExtrainfo = true;
        }
    }

    if (const dom::Node words = FLanguageNode.findChild(names::kWords)) {
        for (const dom::Node child : words.elements()) {
            FInfo.HasWords = true;
            if (child.hasName(names::kGroups)) FInfo.HasGroups = true;
        }
    } else {
        FItems.clear();
        FItemKeys.Clear();
        FItemsSource = dom::Node();
        FItemsGeneration = NextVerbStamp();
    }

    for (const dom::Node child : FLanguageNode.elements()) {
        if (child.hasName(names::kPreprocess)) {
            FInfo.HasPreprocess = true;
        } else if (child.hasName(names::kIme)) {
            FInfo.HasIme = true;
        } else if (child.hasName(names::kImenative)) {
            FInfo.HasImenative = true;
        }
    }

    if (!FInfo.HasPicture) FInfo.pictureCount = 0;
}

std::u16string TXMLVerb::GetLanguageNames() const {
    std::u16string out;
    for (std::size_t i = 0; i < FLanguageNames.size(); ++i) {
        if (i > 0) out += u'\r';
        out += FLanguageNames[i];
    }
    return out;
}

}  // namespace parlan::xml
