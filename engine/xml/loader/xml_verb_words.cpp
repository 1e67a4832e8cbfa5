// Parts of speech, tenses, dictionary items, groups, transliteration tables and preprocess
// pairs of TXMLVerb.
//
// Children: where the format says "every child", the loaders take every child ELEMENT in
// document order. Comments, processing instructions and stray text between the elements are
// not children for them, so commenting an entry out removes it instead of leaving an empty
// one behind. An element's text is all the text inside it (see dom::Node::text).

#include "engine/xml/loader/xml_verb.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/common/parlan_strings.h"
#include "engine/xml/loader/xml_names.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"

namespace parlan::xml {

namespace {

constexpr char16_t kTab = u'\t';
constexpr std::u16string_view kCrLf = u"\r\n";

// "0041 00e9" -> "\u0041\u00e9": blanks go, and a value without "\u" gets one before every
// group of four digits.
std::u16string TransliterationTarget(std::u16string value) {
    std::erase(value, u' ');
    if (value.find(u"\\u") != std::u16string::npos) return value;
    std::u16string out;
    out.reserve(value.size() + value.size() / 2 + 2);
    for (std::size_t i = 0; i < value.size(); i += 4) {
        out += u"\\u";
        out.append(value, i, 4);
    }
    return out;
}

// The lines are written by the loader with decimal numbers, but a name holding a TAB shifts
// the fields; the queries must not fail on that, so such a field counts as 0.
std::int32_t FieldInt(std::int32_t index, const std::u16string& line) {
    try {
        return StrToInt(WideField(index, kTab, line));
    } catch (const ConvertError&) {
        return 0;
    }
}

// Appends the decimal text of `value`, as IntToStr writes it.
void AppendDecimal(std::u16string& out, std::int32_t value) {
    std::array<char, 16> digits{};
    const auto [end, error] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    for (const char* c = digits.data(); c != end; ++c) out += static_cast<char16_t>(*c);
}

// The first eight bytes of a sort key as a big-endian number, zeros after a shorter key. Keys
// with different heads compare as their heads do: at the first differing byte either both
// have bytes, or the shorter key ends there (and a key's end sorts first, as zero does).
std::uint64_t KeyHead(std::string_view key) {
    std::uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
        head <<= 8U;
        if (i < key.size()) head |= static_cast<unsigned char>(key[i]);
    }
    return head;
}

// The order of dictionary lines that a stable sort by the collation gives (position ->
// line), and per position whether the line's word collates as the previous line's, worked
// out with the collator alone; nothing when too many lines are out of place for that to pay.
//
// Dictionaries are mostly written in order, with a few words placed by another convention
// (an accented word before its plain twin). Collating each line with the last line in order
// finds the lines out of place; only those are sorted and then placed among the others by
// binary search, where making every word's sort key costs several collations per line.
struct LineOrder {
    std::vector<std::uint32_t> order;
    std::vector<bool> sameWordKey;
};

std::optional<LineOrder> OrderNearlySorted(const TItemLines& items,
                                           const text::Collation& collation) {
    const std::size_t count = items.size();
    // A line out of place costs a few dozen collations to sort and place, a sort key a few:
    // past this share, sorting by keys is cheaper.
    const std::size_t maxStrays = count / 16;
    constexpr std::size_t kStraysTogether = 8;
    // Whether line b may follow line a, and whether their words collate alike; words hold no
    // TAB, so comparing them compares the lines' first fields, and most pairs differ there.
    struct Step {
        bool inOrder;
        bool sameWord;
    };
    const auto step = [&](std::uint32_t a, std::uint32_t b) -> Step {
        const int words = collation.compare(items.Word(a), items.Word(b));
        if (words != 0) return {words < 0, false};
        return {collation.compare(items[a], items[b]) <= 0, true};
    };
    // The lines in order, each with whether its word collates as the previous kept line's.
    std::vector<std::uint32_t> kept;
    std::vector<bool> keptSameWord;
    std::vector<std::uint32_t> strays;
    kept.reserve(count);
    keptSameWord.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Step next{true, false};
        if (!kept.empty()) next = step(kept.back(), i);
        if (!next.inOrder) {
            // A line that fits after the one before the last shows the last out of place
            // (a word far ahead of its neighbours), which would otherwise strand every line
            // after it.
            const Step instead =
                kept.size() >= 2 ? step(kept[kept.size() - 2], i) : Step{true, false};
            if (instead.inOrder) {
                strays.push_back(kept.back());
                kept.pop_back();
                keptSameWord.pop_back();
                next = instead;
            }
        }
        if (next.inOrder) {
            kept.push_back(i);
            keptSameWord.push_back(next.sameWord);
        } else {
            strays.push_back(i);
        }
        // Lines in no order show it early: the share is held from the start, with room for
        // a few strays together.
        if (strays.size() > std::min(maxStrays, kStraysTogether + i / 16)) return std::nullopt;
    }

    // Lines that compare equal keep their document order: the kept lines are in order of
    // (line, position in the document), the strays are sorted so, and so is their merge.
    const auto lineLess = [&](std::uint32_t a, std::uint32_t b) {
        const int lines = collation.compare(items[a], items[b]);
        return lines < 0 || (lines == 0 && a < b);
    };
    std::sort(strays.begin(), strays.end(), lineLess);
    LineOrder result;
    result.order.reserve(count);
    result.sameWordKey.reserve(count);
    const auto append = [&](std::uint32_t line, std::optional<bool> sameWord) {
        if (result.order.empty()) {
            sameWord = false;
        } else if (!sameWord) {
            sameWord = collation.compare(items.Word(result.order.back()), items.Word(line)) == 0;
        }
        result.order.push_back(line);
        result.sameWordKey.push_back(*sameWord);
    };
    std::size_t next = 0;
    bool afterKept = false;
    const auto appendKept = [&](std::size_t end) {
        for (; next < end; ++next) {
            // Only a kept line right after the kept line before it knows its neighbour.
            append(kept[next], afterKept ? std::optional<bool>(keptSameWord[next]) : std::nullopt);
            afterKept = true;
        }
    };
    for (const std::uint32_t stray : strays) {
        const auto before =
            std::partition_point(kept.begin() + static_cast<std::ptrdiff_t>(next), kept.end(),
                                 [&](std::uint32_t line) { return lineLess(line, stray); });
        appendKept(static_cast<std::size_t>(before - kept.begin()));
        append(stray, std::nullopt);
        afterKept = false;
    }
    appendKept(kept.size());
    return result;
}

}  // namespace

void BracesToParenthesesIn(std::span<char16_t> text) {
    for (char16_t& c : text) {
        if (c == u'{') c = u'(';
        if (c == u'}') c = u')';
    }
}

std::u16string BracesToParentheses(std::u16string text) {
    BracesToParenthesesIn(text);
    return text;
}

dom::Node TXMLVerb::PartOfSpeechNode(std::u16string_view name) const {
    return FLanguageNode.child(names::kWords).child(name);
}

void TXMLVerb::LoadPartsOfSpeech(std::u16string_view defaultName) {
    if (!FLanguageNode) return;
    if (!FInfo.HasWords) {
        FPartOfSpeech = u"verbs";
        FInfo.AllPartsOfSpeech.clear();
        FInfo.PublishedPartsOfSpeech.clear();
        FInfo.PublishedPartOfSpeechLines.clear();
        FInfo.severalPartsOfSpeech = false;
        return;
    }
    struct Line {
        std::u16string name;
        bool published;
        std::u16string text;
    };
    std::vector<Line> lines;
    for (const dom::Node child : FLanguageNode.child(names::kWords).elements()) {
        Line line;
        line.name = text::toUtf16(child.name());
        line.published = GetStrAttribute(child, names::kPublished) == names::kYes;
        line.text = line.name;
        line.text += kTab;
        line.text += line.published ? u'1' : u'0';
        line.text += kTab;
        line.text += GetStrAttribute(child, names::kDescription);
        lines.push_back(std::move(line));
    }
    const auto chosen = std::find_if(lines.rbegin(), lines.rend(), [&](const auto& line) {
        return line.published && line.name == defaultName;
    });
    if (chosen != lines.rend()) FPartOfSpeech = chosen->name;
    FInfo.AllPartsOfSpeech.clear();
    FInfo.PublishedPartsOfSpeech.clear();
    int published = 0;
    for (const Line& line : lines) {
        FInfo.AllPartsOfSpeech += line.text;
        FInfo.AllPartsOfSpeech += kCrLf;
        if (line.published) {
            FInfo.PublishedPartsOfSpeech += line.text;
            FInfo.PublishedPartsOfSpeech += kCrLf;
            ++published;
        }
    }
    FInfo.PublishedPartOfSpeechLines = TextLines(FInfo.PublishedPartsOfSpeech);
    FInfo.severalPartsOfSpeech = published > 1;
}

void TXMLVerb::SelectPartOfSpeech(std::u16string_view name) {
    FPartOfSpeech = name;
    if (!name.empty()) LoadPartOfSpeech();
}

void TXMLVerb::LoadPartOfSpeech() {
    if (!FLanguageNode) return;
    FHeuristic = true;
    FPartOfSpeechFailed = false;
    FFailedElement = dom::Node();
    // The element whose children the load is reading, named when a child it needs is missing.
    dom::Node reading = FLanguageNode;
    try {
        // 1. Tenses.
        FTenses.clear();
        FTenseFormsValid = false;
        ++FTensesGeneration;
        const dom::Node words = reading.child(names::kWords);
        reading = words;
        const dom::Node partOfSpeech = words.child(std::u16string_view(FPartOfSpeech));
        reading = partOfSpeech;
        for (const dom::Node tense : partOfSpeech.child(names::kTenses).elements()) {
            try {
                RecordLine line;
                line.add(kTenseLineName, tense.text())
                    .add(kTenseLineId, IntToStr(GetIntAttribute(tense, names::kId)))
                    .add(kTenseLineForms, IntToStr(GetIntAttribute(tense, names::kForms)))
                    .add(kTenseLineIndent, IntToStr(GetIntAttribute(tense, names::kIndent)))
                    .add(kTenseLineType, IntToStr(GetIntAttribute(tense, names::kType)));
                FTenses.push_back(line.take());
            } catch (...) {
                FFailedElement = tense;
                throw;
            }
        }
        if (AsciiUpperCase(GetStrAttribute(partOfSpeech, names::kHeuristic)) == u"NO")
            FHeuristic = false;

        // 2. Dictionary items.
        LoadItems();

        // 3. Rule steps.
        FCode.Clear();
        FMaxStep = 0;
        const dom::Node code = partOfSpeech.child(names::kCode);
        reading = code;
        CompileCode(code);

        // 4. Character groups, shared by every part of speech of the language.
        reading = words;
        std::vector<std::u16string> groups;
        if (FInfo.HasGroups) {
            for (const dom::Node group : words.child(names::kGroups).elements()) {
                std::u16string line = GetStrAttribute(group, names::kId);
                line += kTab;
                line += group.text();
                groups.push_back(std::move(line));
            }
        }
        FTransducer.SetGroups(groups);

        // 5. and 6. Input and native-script transliteration tables.
        reading = FLanguageNode;
        const auto loadTable = [this](bool present, std::string_view element,
                                      TTransliterator& target) {
            if (present) {
                const dom::Node table = FLanguageNode.child(element);
                if (!table.elements().empty()) {
                    target.SetTable(TransliterationTable(table),
                                    GetStrAttribute(table, names::kProcessor));
                    return;
                }
            }
            target.SetTable(u"", u"");
        };
        loadTable(FInfo.HasIme, names::kIme, FIme);
        loadTable(FInfo.HasImenative, names::kImenative, FImeNative);

        // 7. Preprocess pairs.
        FPreprocess.clear();
        if (FInfo.HasPreprocess) {
            for (const dom::Node pair : FLanguageNode.child(names::kPreprocess).elements()) {
                std::u16string line = pair.text();
                if (line.empty()) line = u" ";
                line += kTab;
                line += GetStrAttribute(pair, names::kValue);
                FPreprocess.push_back(std::move(line));
            }
        }
    } catch (const std::exception& failure) {
        // Half a part of speech, or what the one before left, would answer for words of this
        // one: it is left empty, and the client is told why.
        const dom::Node element = FFailedElement ? FFailedElement : reading;
        FFailedElement = dom::Node();
        ClearPartOfSpeech();
        if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) throw;
        std::string message = text::toUtf8(FFileName);
        if (const long line = element.line(); line > 0) message += ":" + std::to_string(line);
        message += ": part of speech \"" + text::toUtf8(FPartOfSpeech) + "\", element \"" +
                   element.name() + "\": " + failure.what();
        throw std::runtime_error(message);
    }
}

void TXMLVerb::ClearPartOfSpeech() {
    FPartOfSpeechFailed = true;
    FTenses.clear();
    FTenseFormsValid = false;
    ++FTensesGeneration;
    FItems.clear();
    FItemKeys.Clear();
    FItemsSource = dom::Node();
    FItemsGeneration = NextVerbStamp();
    FCode.Clear();
    FMaxStep = 0;
    FTransducer.SetGroups({});
    FIme.SetTable(u"", u"");
    FImeNative.SetTable(u"", u"");
    FPreprocess.clear();
}

std::u16string TXMLVerb::TransliterationTable(const dom::Node& table) const {
    std::u16string out;
    for (const dom::Node entry : table.elements()) {
        const bool published =
            AsciiLowerCase(GetStrAttribute(entry, names::kPublished)) == names::kYes;
        RecordLine line;
        line.add(kTableEntrySource, entry.text())
            .add(kTableEntryTarget, TransliterationTarget(GetStrAttribute(entry, names::kValue)))
            .add(kTableEntryPublished, published ? u"1" : u"0");
        out += line.take();
        out += kCrLf;
    }
    return out;
}

void TXMLVerb::LoadItems() {
    if (!FLanguageNode) return;
    dom::Node items;
    try {
        items = PartOfSpeechNode(FPartOfSpeech).child(names::kItems);
    } catch (...) {
        // The items are emptied before the element is looked for.
        FItems.clear();
        FItemKeys.Clear();
        FItemsSource = dom::Node();
        FItemsGeneration = NextVerbStamp();
        throw;
    }
    // A client reads the word count once per view it fills, and every read loads the part of
    // speech again: the element the items were loaded from whole gives them unchanged.
    if (FItemsSource && FItemsSource == items) return;
    FItemsSource = dom::Node();
    FItemsGeneration = NextVerbStamp();
    FItems.clear();
    FItemKeys.Clear();
    const std::size_t count = items.elements().size();
    // A line of a typical dictionary (a word, its type, no other attributes) takes some twenty
    // code units; room that stays unused is never touched.
    FItems.reserve(count, count * 32);
    // Each line is made in one reused buffer and copied into the list: the fields go in the
    // order of `ItemField`, as `RecordLine` would write them.
    std::u16string line;
    enum { kType, kId, kChecks, kImetransducer, kSetvariable, kContext, kTensemask, kCount };
    const dom::AttributeNames fields(
        items, {names::kType, names::kId, names::kChecks, names::kImetransducer,
                names::kSetvariable, names::kContext, names::kTensemask});
    std::array<dom::AttributeValue, kCount> found;
    try {
        for (const dom::Node item : items.elements()) {
            item.findAttributes(fields, found);
            // The numbers are read first: a bad one ends the load before its line is begun.
            std::int32_t type = 0;
            std::int32_t id = 0;
            try {
                type = GetIntAttribute(found[kType]);
                id = GetIntAttribute(found[kId]);
            } catch (...) {
                FFailedElement = item;
                throw;
            }
            // Values are appended where they go: an absent attribute is an empty field.
            line.clear();
            item.appendText(line);
            line += kTab;
            AppendDecimal(line, type);
            line += kTab;
            found[kChecks].appendTo(line);
            // The line's checks field always ends with a slash.
            if (line.back() != u'/') line += u'/';
            line += kTab;
            const std::size_t transducer = line.size();
            found[kImetransducer].appendTo(line);
            BracesToParenthesesIn(std::span(line).subspan(transducer));
            line += kTab;
            found[kSetvariable].appendTo(line);
            line += kTab;
            AppendDecimal(line, id);
            line += kTab;
            found[kContext].appendTo(line);
            line += kTab;
            found[kTensemask].appendTo(line);
            FItems.push_back(line);
        }
        SortItems();
    } catch (...) {
        // A dictionary cut short, and unsorted, would still be searched: none stays.
        FItems.clear();
        FItemKeys.Clear();
        throw;
    }
    FItemsSource = items;
}

void TXMLVerb::SortItems() {
    // The lookup binary-searches these lines with the same comparison, and lines it finds
    // equal keep their document order. Lines put in order without keys get them made only if
    // a lookup needs them (a word that no line has), which may never happen.
    const text::Collation& collation = text::sharedCollation();
    const std::size_t count = FItems.size();
    if (std::optional<LineOrder> ordered = OrderNearlySorted(FItems, collation)) {
        FItems.Reorder(std::move(ordered->order));
        FItemKeys.Defer(FItems);
        FItemKeys.IndexWords(FItems, std::move(ordered->sameWordKey));
        return;
    }
    std::vector<bool> sameKey(count, false);

    // Sorting by sort keys costs one collation per line instead of one per comparison.
    //
    // A line's key begins with its word's key, and a word's key is never a proper prefix of
    // another's; so the words' keys order the lines, and only lines whose words compare equal
    // need the key of the whole line. The words' keys stay for the lookup, in one buffer in
    // document order; only their places move with the lines.
    std::string bytes;
    bytes.reserve(count * 32);
    struct Entry {
        // The key's first eight bytes as a number: most comparisons end there.
        std::uint64_t head;
        TItemKeys::Span key;
        std::uint32_t line;
    };
    memory::LargeVector<Entry> entries;
    entries.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t begin = bytes.size();
        collation.appendSortKey(FItems.Word(i), bytes);
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("Dictionary too large to sort");
        entries.push_back(
            {KeyHead(std::string_view(bytes).substr(begin)),
             {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(bytes.size())},
             static_cast<std::uint32_t>(i)});
    }
    const auto keyOf = [&bytes](const Entry& entry) {
        return std::string_view(bytes).substr(entry.key.begin, entry.key.end - entry.key.begin);
    };
    const auto byWord = [&keyOf](const Entry& a, const Entry& b) {
        if (a.head != b.head) return a.head < b.head;
        return keyOf(a) < keyOf(b);
    };
    // Lines may be in order by their words and still need their other fields to sort.
    if (!std::is_sorted(entries.begin(), entries.end(), byWord))
        std::stable_sort(entries.begin(), entries.end(), byWord);
    std::vector<std::pair<std::string, Entry>> lineKeys;
    for (auto run = entries.begin(); run != entries.end();) {
        auto runEnd = run + 1;
        while (runEnd != entries.end() && keyOf(*runEnd) == keyOf(*run)) ++runEnd;
        if (runEnd - run > 1) {
            for (auto it = run + 1; it != runEnd; ++it) sameKey[it - entries.begin()] = true;
            lineKeys.clear();
            for (auto it = run; it != runEnd; ++it)
                lineKeys.emplace_back(collation.sortKey(FItems[it->line]), *it);
            std::stable_sort(lineKeys.begin(), lineKeys.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (auto it = run; it != runEnd; ++it) *it = lineKeys[it - run].second;
        }
        run = runEnd;
    }

    std::vector<std::uint32_t> order;
    std::vector<TItemKeys::Span> keys;
    order.reserve(count);
    keys.reserve(count);
    for (const Entry& entry : entries) {
        order.push_back(entry.line);
        keys.push_back(entry.key);
    }
    // Given back before the index of the words is made, which may then reuse the memory.
    entries.clear();
    entries.shrink_to_fit();
    FItems.Reorder(std::move(order));
    FItemKeys.Assign(std::move(bytes), std::move(keys));
    FItemKeys.IndexWords(FItems, std::move(sameKey));
}

void TItemLines::clear() {
    FText.clear();
    FSpans.clear();
}

void TItemLines::reserve(std::size_t lines, std::size_t units) {
    FSpans.reserve(lines);
    FText.reserve(units);
}

void TItemLines::push_back(std::u16string_view line) {
    constexpr std::size_t kMaxUnits = std::numeric_limits<std::uint32_t>::max();
    if (line.size() > kMaxUnits - FText.size())
        throw std::length_error("Dictionary too large to hold");
    const std::size_t word = line.find(kTab);
    FSpans.push_back(
        {static_cast<std::uint32_t>(FText.size()), static_cast<std::uint32_t>(line.size()),
         static_cast<std::uint32_t>(word == std::u16string_view::npos ? line.size() : word)});
    FText += line;
}

void TItemLines::Reorder(std::vector<std::uint32_t> order) {
    // Cycle by cycle in place, so that the spans of a whole dictionary are not made twice;
    // `order` marks the positions done.
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (order[i] == i) continue;
        const Span first = FSpans[i];
        std::size_t at = i;
        while (order[at] != i) {
            const std::size_t from = order[at];
            FSpans[at] = FSpans[from];
            order[at] = static_cast<std::uint32_t>(at);
            at = from;
        }
        FSpans[at] = first;
        order[at] = static_cast<std::uint32_t>(at);
    }
}

void TItemKeys::Clear() {
    FBytes.clear();
    FSpans.clear();
    FPending = nullptr;
    FWordSlots.clear();
    FSameKeyAsPrevious.clear();
}

void TItemKeys::Assign(std::string bytes, std::vector<Span> spans) {
    FBytes = std::move(bytes);
    FSpans = std::move(spans);
    FPending = nullptr;
    FWordSlots.clear();
    FSameKeyAsPrevious.clear();
}

void TItemKeys::Defer(const TItemLines& items) {
    Assign({}, {});
    FPending = &items;
}

void TItemKeys::MakeKeys() const {
    const TItemLines& items = *FPending;
    const text::Collation& collation = text::sharedCollation();
    std::string bytes;
    std::vector<Span> spans;
    bytes.reserve(items.size() * 32);
    spans.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::size_t begin = bytes.size();
        collation.appendSortKey(items.Word(i), bytes);
        if (bytes.size() > std::numeric_limits<std::uint32_t>::max())
            throw std::length_error("Dictionary too large to search");
        spans.push_back(
            {static_cast<std::uint32_t>(begin), static_cast<std::uint32_t>(bytes.size())});
    }
    // Taken only when whole, so that a failure leaves them to be made again.
    FBytes = std::move(bytes);
    FSpans = std::move(spans);
    FPending = nullptr;
}

std::size_t TItemKeys::LowerBound(std::string_view key) const {
    MakeDeferred();
    // string_view compares char as unsigned bytes, the order the keys are made for.
    std::size_t first = 0;
    std::size_t count = FSpans.size();
    while (count > 0) {
        const std::size_t half = count / 2;
        if ((*this)[first + half] < key) {
            first += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return first;
}

void TItemKeys::IndexWords(const TItemLines& items, std::vector<bool> sameKeyAsPrevious) {
    FWordSlots.clear();
    FSameKeyAsPrevious.clear();
    // Slots hold 32-bit line numbers; a dictionary beyond them is searched by keys alone.
    if (items.empty() || items.size() != sameKeyAsPrevious.size() ||
        items.size() >= std::numeric_limits<std::uint32_t>::max() / 2)
        return;
    FSameKeyAsPrevious = std::move(sameKeyAsPrevious);
    std::size_t capacity = 1;
    while (capacity < 2 * items.size()) capacity *= 2;
    FWordSlots.assign(capacity, 0);
    const std::size_t mask = capacity - 1;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::u16string_view word = items.Word(i);
        std::size_t slot = std::hash<std::u16string_view>{}(word)&mask;
        // The first line of each word is kept; any line of it leads to the same run.
        while (FWordSlots[slot] != 0 && items.Word(FWordSlots[slot] - 1) != word)
            slot = (slot + 1) & mask;
        if (FWordSlots[slot] == 0) FWordSlots[slot] = static_cast<std::uint32_t>(i + 1);
    }
}

std::optional<std::size_t> TItemKeys::ExactWordPosition(const TItemLines& items,
                                                        std::u16string_view word) const {
    if (FWordSlots.empty() || items.size() != FSameKeyAsPrevious.size()) return std::nullopt;
    const std::size_t mask = FWordSlots.size() - 1;
    for (std::size_t slot = std::hash<std::u16string_view>{}(word)&mask; FWordSlots[slot] != 0;
         slot = (slot + 1) & mask) {
        std::size_t at = FWordSlots[slot] - 1;
        if (items.Word(at) != word) continue;
        // Lines whose words collate alike (case variants of one length) share the key and sit
        // together; the search lands on the first of them.
        while (at > 0 && FSameKeyAsPrevious[at]) --at;
        return at;
    }
    return std::nullopt;
}

void TXMLVerb::SelectTense(std::int32_t id) {
    if (!FTenseFormsValid) {
        // A line matches the id whose decimal text its id field is; of several, the last wins.
        FTenseForms.clear();
        for (const std::u16string& line : FTenses) {
            const std::u16string idText = WideField(kTenseLineId, kTab, line);
            const std::optional<std::int32_t> lineId = TryStrToInt(idText);
            if (lineId && IntToStr(*lineId) == idText)
                FTenseForms[*lineId] = FieldInt(kTenseLineForms, line);
        }
        FTenseFormsValid = true;
    }
    if (const auto found = FTenseForms.find(id); found != FTenseForms.end()) {
        FTenseId = id;
        FForms = found->second;
    }
}

std::u16string TXMLVerb::GetWordList(std::int32_t type) const {
    const std::u16string typeText = IntToStr(type);
    const auto listed = [&](std::size_t i) {
        if (type == 0) return true;
        // A line without a type field has no type that could be asked for.
        std::u16string_view rest = FItems[i];
        for (std::int32_t field = 0; field < kItemType; ++field) {
            const std::size_t tab = rest.find(kTab);
            if (tab == std::u16string_view::npos) return false;
            rest.remove_prefix(tab + 1);
        }
        return rest.substr(0, rest.find(kTab)) == typeText;
    };
    // The list of a whole dictionary is long: its size is counted first, so that it is written
    // once into memory of its own size.
    std::size_t size = 0;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (listed(i)) size += FItems.Word(i).size() + 1;
    }
    std::u16string out;
    out.reserve(size);
    bool first = true;
    for (std::size_t i = 0; i < FItems.size(); ++i) {
        if (!listed(i)) continue;
        if (!first) out += u'\r';
        out += FItems.Word(i);
        first = false;
    }
    return out;
}

std::u16string TXMLVerb::GetTenseNameList() const {
    std::u16string mask = FVerb.tenseMask;
    if (mask.empty()) mask.assign(FTenses.size(), u'1');
    std::u16string out;
    bool first = true;
    for (const std::u16string& line : FTenses) {
        const std::int32_t type = FieldInt(kTenseLineType, line);
        const std::size_t position = type < 1 ? 1 : static_cast<std::size_t>(type);
        const bool listed = type == 0 || (position <= mask.size() && mask[position - 1] == u'1');
        if (!listed) continue;
        if (!first) out += u'\r';
        first = false;
        const std::int32_t indent = std::min(FieldInt(kTenseLineIndent, line), kMaxIndent);
        for (std::int32_t i = 0; i < indent; ++i) out += u"  ";
        out += WideField(kTenseLineName, kTab, line);
        const std::u16string forms = WideField(kTenseLineForms, kTab, line);
        if (forms != u"0") {
            out += u'(';
            out += WideField(kTenseLineId, kTab, line);
            out += u')';
        }
    }
    return out;
}

}  // namespace parlan::xml
