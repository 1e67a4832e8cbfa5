// The transliterator: turns rule-engine text into display text through an ordered table with
// contexts, and the post-processors a language may name.

#include "engine/xml/transducer/transliterator.h"

#include <algorithm>
#include <stdexcept>

#include "engine/common/parlan_strings.h"
#include "platform/text/collation.h"

namespace parlan::xml {

namespace {

constexpr auto npos = std::u16string_view::npos;
constexpr std::u16string_view kEscape = u"\\u";
constexpr std::u16string_view kWordEnd = u"{e}";
constexpr std::u16string_view kWordEndReached = u"{E}";

std::uint32_t hexDigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10u;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10u;
    return 0;  // any other character weighs nothing but keeps its place
}

// One group of hexadecimal digits as a code unit. Eight digits no longer fit the checked
// arithmetic the tables were designed around, so they fail as an overflow; fewer wrap to 16 bits.
bool hexGroupUnit(std::u16string_view digits, char16_t& unit) {
    if (digits.size() >= 8) return false;
    std::uint32_t value = 0;
    for (char16_t c : digits) value = value * 16 + hexDigitValue(c);
    unit = static_cast<char16_t>(value & 0xFFFFu);
    return true;
}

bool decodeTarget(std::u16string_view target, std::u16string& units) {
    units.clear();
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = target.find(kEscape, start);
        const std::u16string_view piece = target.substr(start, at == npos ? npos : at - start);
        if (!piece.empty()) {
            char16_t unit = 0;
            if (!hexGroupUnit(piece, unit)) return false;
            units.push_back(unit);
        }
        if (at == npos) return true;
        start = at + kEscape.size();
    }
}

bool startsWith(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// Whether `prefix` is a prefix of head + tail, without building the concatenation.
bool startsWithJoined(std::u16string_view prefix, std::u16string_view head,
                      std::u16string_view tail) {
    if (prefix.size() > head.size() + tail.size()) return false;
    const std::size_t inHead = std::min(prefix.size(), head.size());
    return prefix.substr(0, inHead) == head.substr(0, inHead) &&
           startsWith(tail, prefix.substr(inHead));
}

std::size_t countBraces(std::u16string_view text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), u'}'));
}

void appendDecimal(std::u16string& text, std::uint32_t value) {
    char16_t digits[10];
    std::size_t count = 0;
    do {
        digits[count++] = static_cast<char16_t>(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    while (count > 0) text.push_back(digits[--count]);
}

// The input still to be transliterated. Contexts are put back in front of it, so it keeps free
// room before its start; it counts its "}" so the no-candidate rule need not search for one that
// is not there, and it knows how many characters of the caller's input are still in it (always
// its last ones, since markers only ever go in front).
class Remaining {
public:
    explicit Remaining(std::u16string_view text)
        : buffer_(text), braces_(countBraces(text)), original_(text.size()) {}

    std::u16string_view view() const { return std::u16string_view(buffer_).substr(start_); }
    std::size_t size() const { return buffer_.size() - start_; }
    bool empty() const { return start_ == buffer_.size(); }
    char16_t front() const { return buffer_[start_]; }
    std::size_t originalLeft() const { return original_; }

    void drop(std::size_t count) {
        count = std::min(count, size());
        const std::size_t markers = size() - original_;
        if (count > markers) original_ -= count - markers;
        braces_ -= countBraces(view().substr(0, count));
        start_ += count;
    }

    // Removes everything up to and including the first "}"; false when there is none.
    bool dropThroughBrace() {
        if (braces_ == 0) return false;
        drop(buffer_.find(u'}', start_) - start_ + 1);
        return true;
    }

    void putBack(std::u16string_view context) {
        braces_ += countBraces(context);
        if (context.size() <= start_) {
            start_ -= context.size();
            std::copy(context.begin(), context.end(),
                      buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
            return;
        }
        constexpr std::size_t kRoom = 32;
        std::u16string next;
        next.reserve(kRoom + context.size() + size());
        next.assign(kRoom, u'\0');
        next.append(context);
        next.append(view());
        buffer_.swap(next);
        start_ = kRoom;
    }

private:
    std::u16string buffer_;
    std::size_t start_ = 0;
    std::size_t braces_ = 0;
    std::size_t original_ = 0;
};

// The line a candidate is ordered by.
void appendCandidateLine(std::u16string& line, std::u16string_view sourceProper,
                         std::u16string_view context, std::uint32_t entry) {
    line.assign(sourceProper);
    line.push_back(u'\t');
    line.append(context);
    line.push_back(u'\t');
    appendDecimal(line, entry);
}

}  // namespace

TTransliterator::TTransliterator(std::u16string_view table, std::u16string_view processor) {
    SetTable(table, processor);
}

void TTransliterator::SetTable(std::u16string_view table, std::u16string_view processor) {
    processor_.assign(processor);
    entries_.clear();
    identity_ = false;  // until the table has been read whole
    bySourceStart_.clear();
    byProbeStart_.clear();
    groups_.clear();
    std::unordered_map<std::u16string, std::uint32_t> groupOf;
    std::vector<std::uint32_t> entryGroups;

    std::size_t at = 0;
    while (at < table.size()) {
        const std::size_t end = table.find_first_of(u"\r\n", at);
        const std::u16string_view line = table.substr(at, end == npos ? npos : end - at);
        if (line.find(u'\t') != npos) {
            Entry entry;
            entry.source = WideField(kTableEntrySource, u'\t', line);
            entry.target = WideField(kTableEntryTarget, u'\t', line);
            entry.published = WideField(kTableEntryPublished, u'\t', line);
            // A "{" after the first character starts the context; a lone leading "{" belongs
            // to a source that consumes a marker put back by an earlier entry.
            const std::size_t brace = entry.source.rfind(u'{');
            if (brace != npos && brace > 0) {
                entry.sourceProper = entry.source.substr(0, brace);
                entry.context = entry.source.substr(brace);
            } else {
                entry.sourceProper = entry.source;
            }
            entry.probe = entry.source;
            if (!entry.source.empty() && entry.source.back() == u'}') {
                // Shortening a source without any "{" would never end; such a source, like
                // one that shortens to nothing, is looked for whole.
                const std::size_t cut = entry.source.rfind(u'{');
                if (cut != npos && cut > 0) entry.probe = entry.source.substr(0, cut);
            }
            entry.targetOverflows = !decodeTarget(entry.target, entry.targetUnits);
            const auto index = static_cast<std::uint32_t>(entries_.size());
            if (!entry.sourceProper.empty()) {
                const auto [known, added] = groupOf.try_emplace(
                    entry.sourceProper, static_cast<std::uint32_t>(groups_.size()));
                if (added) {
                    groups_.push_back({index, {}, {}, {}});
                    bySourceStart_[entry.sourceProper.front()].push_back(known->second);
                }
                entryGroups.push_back(known->second);
            } else {
                entryGroups.push_back(kNoEntry);
            }
            if (!entry.probe.empty()) byProbeStart_[entry.probe.front()].push_back(index);
            entries_.push_back(std::move(entry));
        }
        if (end == npos) break;
        at = end +
             ((table[end] == u'\r' && end + 1 < table.size() && table[end + 1] == u'\n') ? 2 : 1);
    }
    identity_ = entries_.empty() && processor_ != u"hangul" && processor_ != u"pinyin";
    RankCandidateLines();
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        if (entryGroups[i] == kNoEntry) continue;
        SourceGroup& group = groups_[entryGroups[i]];
        const Entry& entry = entries_[i];
        if (entry.context == kWordEnd) {
            group.atWordEnd.Offer(i, entry.reachedRank);
            group.beforeWordEnd.Offer(i, entry.rank);
        } else {
            group.plain.Offer(i, entry.rank);
        }
    }
}

void TTransliterator::Best::Offer(std::uint32_t entry, std::uint32_t rank) {
    if (entry == kNoEntry) return;
    // Of equal ranks the entry later in the table is the greater.
    const auto greater = [&](std::uint32_t other, std::uint32_t otherRank) {
        return other == kNoEntry || rank > otherRank || (rank == otherRank && entry > other);
    };
    if (greater(first, firstRank)) {
        second = first;
        secondRank = firstRank;
        first = entry;
        firstRank = rank;
    } else if (greater(second, secondRank)) {
        second = entry;
        secondRank = rank;
    }
}

void TTransliterator::Best::Merge(const Best& other) {
    Offer(other.first, other.firstRank);
    Offer(other.second, other.secondRank);
}

void TTransliterator::RankCandidateLines() {
    // Each line's sort key is made once here: ordering the candidates of every character by the
    // collation itself would cost a table whose entries share their sources the square of
    // their number at every character.
    const text::Collation& collation = text::sharedCollation();
    struct Line {
        std::uint32_t entry;
        bool reached;
        std::size_t end;  // of its key in `keys`
    };
    std::vector<Line> lines;
    lines.reserve(entries_.size());
    std::string keys;
    std::u16string line;
    const auto add = [&](std::uint32_t index, std::u16string_view context, bool reached) {
        appendCandidateLine(line, entries_[index].sourceProper, context, index);
        collation.appendSortKey(line, keys);
        lines.push_back({index, reached, keys.size()});
    };
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].sourceProper.empty()) continue;  // never a candidate
        add(i, entries_[i].context, false);
        if (entries_[i].context == kWordEnd) add(i, kWordEndReached, true);
    }
    const auto keyOf = [&](std::size_t k) {
        const std::size_t begin = k == 0 ? 0 : lines[k - 1].end;
        return std::string_view(keys).substr(begin, lines[k].end - begin);
    };
    std::vector<std::uint32_t> order(lines.size());
    for (std::uint32_t k = 0; k < order.size(); ++k) order[k] = k;
    std::sort(order.begin(), order.end(),
              [&](std::uint32_t a, std::uint32_t b) { return keyOf(a) < keyOf(b); });
    std::uint32_t rank = 0;
    for (std::size_t k = 0; k < order.size(); ++k) {
        if (k > 0 && keyOf(order[k]) != keyOf(order[k - 1])) ++rank;
        const Line& ranked = lines[order[k]];
        (ranked.reached ? entries_[ranked.entry].reachedRank : entries_[ranked.entry].rank) = rank;
    }
}

std::u16string TTransliterator::TargetText(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= entries_.size()) {
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    }
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.targetOverflows) throw IntegerOverflowError();
    return entry.targetUnits;
}

bool TTransliterator::ContextHolds(std::u16string_view sourceProper, std::u16string_view remaining,
                                   std::u16string_view context) const {
    if (remaining == sourceProper && context == kWordEndReached) return true;
    const std::u16string_view tail = sourceProper.size() <= remaining.size()
                                         ? remaining.substr(sourceProper.size())
                                         : std::u16string_view();
    char16_t first = 0;
    if (!context.empty()) {
        first = context.front();
    } else if (!tail.empty()) {
        first = tail.front();
    } else {
        return false;
    }
    const auto found = byProbeStart_.find(first);
    if (found == byProbeStart_.end()) return false;
    for (std::uint32_t index : found->second) {
        if (startsWithJoined(entries_[index].probe, context, tail)) return true;
    }
    return false;
}

std::u16string TTransliterator::Transliterate(std::u16string_view input) const {
    std::u16string output;
    Remaining rest(input);
    // Steps since the caller's text last moved on, and how many such steps are allowed: the
    // fixed allowance plus one per marker character then in front, so that markers consumed
    // piece by piece always get their turn.
    std::size_t stalled = 0;
    std::size_t allowance = kMaxStalledSteps;

    while (!rest.empty()) {
        const std::size_t originalBefore = rest.originalLeft();
        while (startsWith(rest.view(), kEscape)) {
            rest.drop(kEscape.size());
            const std::u16string_view digits = rest.view().substr(0, 4);
            char16_t unit = 0;
            hexGroupUnit(digits, unit);
            output.push_back(unit);
            rest.drop(digits.size());
        }
        if (rest.empty()) break;

        const std::u16string_view remaining = rest.view();
        // The candidates are ordered as lines "source TAB context TAB index" by the shared
        // collation, equal lines in table order, and the greatest wins: the longest source and,
        // for one source, an entry with a context over the entry without, which stays next in
        // line for when the context does not hold. Each group of one source holds its two
        // greatest of each kind, ranked when the table was set.
        Best best;
        const auto starting = bySourceStart_.find(remaining.front());
        // A table that keeps handing markers on without consuming any of the caller's text would
        // loop for ever; once it has stalled for too long, the marker in front is treated like
        // one that no entry consumes until the caller's text moves on again.
        if (stalled < allowance && starting != bySourceStart_.end()) {
            for (const std::uint32_t group : starting->second) {
                const SourceGroup& g = groups_[group];
                const std::u16string& source = entries_[g.entry].sourceProper;
                if (!startsWith(remaining, source)) continue;
                best.Merge(g.plain);
                if (remaining.size() == source.size()) {
                    best.Merge(g.atWordEnd);
                } else if (g.beforeWordEnd.first != kNoEntry &&
                           ContextHolds(source, remaining, kWordEnd)) {
                    best.Merge(g.beforeWordEnd);
                }
            }
        }

        if (best.first == kNoEntry) {
            rest.dropThroughBrace();
            if (!rest.empty()) {
                output.push_back(rest.front());
                rest.drop(1);
            }
        } else {
            const auto contextOf = [&](std::uint32_t index) {
                const Entry& candidate = entries_[index];
                if (candidate.context != kWordEnd) return std::u16string_view(candidate.context);
                return remaining.size() == candidate.sourceProper.size() ? kWordEndReached
                                                                         : kWordEnd;
            };
            std::uint32_t pick = best.first;
            if (!contextOf(pick).empty() && best.second != kNoEntry &&
                !ContextHolds(entries_[pick].sourceProper, remaining, contextOf(pick))) {
                pick = best.second;
            }
            const Entry& entry = entries_[pick];
            if (entry.targetOverflows) throw IntegerOverflowError();
            output.append(entry.targetUnits);
            const std::u16string_view context = contextOf(pick);
            rest.drop(entry.sourceProper.size());
            if (!context.empty() && context != kWordEndReached) rest.putBack(context);
        }

        if (rest.originalLeft() < originalBefore) {
            stalled = 0;
            allowance = kMaxStalledSteps + (rest.size() - rest.originalLeft());
        } else {
            ++stalled;
        }
    }
    return output;
}

std::u16string TTransliterator::ApplyProcessor(std::u16string_view input) const {
    std::u16string text = Transliterate(input);
    if (processor_ == u"hangul") return ComposeHangul(text);
    if (processor_ == u"pinyin") return PlacePinyinTones(text);
    return text;
}

std::u16string TTransliterator::ComposeHangul(std::u16string_view text) {
    // Hangul syllable composition as the Unicode standard defines it (chapter 3.12).
    constexpr char16_t kSBase = 0xAC00, kLBase = 0x1100, kVBase = 0x1161, kTBase = 0x11A7;
    constexpr int kLCount = 19, kVCount = 21, kTCount = 28, kSCount = kLCount * kVCount * kTCount;
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text) {
        if (c < 0x1100 || c > 0x11F9) continue;
        if (!out.empty()) {
            const char16_t last = out.back();
            const int lIndex = last - kLBase;
            const int vIndex = c - kVBase;
            if (lIndex >= 0 && lIndex < kLCount && vIndex >= 0 && vIndex < kVCount) {
                out.back() = static_cast<char16_t>(kSBase + (lIndex * kVCount + vIndex) * kTCount);
                continue;
            }
            const int sIndex = last - kSBase;
            const int tIndex = c - kTBase;
            if (sIndex >= 0 && sIndex < kSCount && sIndex % kTCount == 0 && tIndex > 0 &&
                tIndex < kTCount) {
                out.back() = static_cast<char16_t>(last + tIndex);
                continue;
            }
        }
        out.push_back(c);
    }
    return out;
}

namespace {

bool isPinyinVowel(char16_t c) {
    return c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'\u00f6' || c == u'u' ||
           c == u'\u00fc';
}

}  // namespace

std::u16string TTransliterator::PlaceToneMark(std::u16string_view syllable, int tone) {
    std::u16string result(syllable);
    if (syllable.empty()) return result;
    std::size_t mark = 0;
    for (std::size_t i = syllable.size() - 1; i >= 1; --i) {
        if (isPinyinVowel(syllable[i])) {
            mark = i;
            break;
        }
    }
    if (!isPinyinVowel(syllable[mark])) return result;
    if (mark > 0 && isPinyinVowel(syllable[mark - 1])) --mark;
    char16_t combining = 0;
    switch (tone) {
        case 1:
            combining = u'\u0304';
            break;
        case 2:
            combining = u'\u0301';
            break;
        case 3:
            combining = u'\u030C';
            break;
        case 4:
            combining = u'\u0300';
            break;
        default:
            return result;
    }
    result.insert(result.begin() + static_cast<std::ptrdiff_t>(mark) + 1, combining);
    return result;
}

std::u16string TTransliterator::PlacePinyinTones(std::u16string_view text) {
    std::u16string result;
    std::u16string syllable;
    for (char16_t c : text) {
        if (c >= u'0' && c <= u'9') {
            result.append(PlaceToneMark(syllable, c - u'0'));
            syllable.clear();
        } else if (c >= 0x60 && c <= 0xFF) {
            syllable.push_back(c);
        } else {
            result.push_back(c);
        }
    }
    // Letters that no tone digit followed are kept without a mark rather than lost.
    result.append(syllable);
    return result;
}

}  // namespace parlan::xml
