#ifndef PARLAN_ENGINE_XML_TRANSDUCER_TRANSLITERATOR_H
#define PARLAN_ENGINE_XML_TRANSDUCER_TRANSLITERATOR_H

// The transliterator: rule-engine text to display text through a table of entries.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace parlan::xml {

/// Fields of a line of a transliteration table: the source (with its context), the target as
/// "\\u" groups, and "1" when the entry is published.
enum TransliterationField : std::int32_t {
    kTableEntrySource,
    kTableEntryTarget,
    kTableEntryPublished
};

/// Turns rule-engine text into display text (UTF-16) through an ordered table of entries.
///
/// Each entry replaces a source by a target written as "\u" hexadecimal groups; a source may
/// demand a following context "{...}" that it leaves in the input as a marker for a later entry,
/// or "{e}" for the end of the word. A post-processor "hangul" or "pinyin" may finish the result.
class TTransliterator {
public:
    /// Steps in a row that may consume nothing of the input given (only markers put back), on
    /// top of one per marker character in front when the input last moved on, before the marker
    /// in front is treated as one that no entry consumes. Tables hand a marker on for one or two
    /// steps before consuming a character of the input; a table that keeps putting markers back
    /// (or makes them grow) would otherwise never end.
    static constexpr std::size_t kMaxStalledSteps = 16;

    /// Creates a transliterator holding `table` (CR/LF-separated entry lines) and `processor`.
    explicit TTransliterator(std::u16string_view table = {}, std::u16string_view processor = {});

    /// Replaces the post-processor name and all entries.
    void SetTable(std::u16string_view table, std::u16string_view processor);

    /// Runs `input` through the table.
    std::u16string Transliterate(std::u16string_view input) const;

    /// Runs `input` through the table and then through the post-processor.
    std::u16string ApplyProcessor(std::u16string_view input) const;

    /// The target of entry `index` as code units; fails when a group has eight or more digits.
    std::u16string TargetText(std::int32_t index) const;

    /// Whether some entry can consume what follows `sourceProper` once `context` is put back.
    bool ContextHolds(std::u16string_view sourceProper, std::u16string_view remaining,
                      std::u16string_view context) const;

    /// `syllable` with the combining tone mark of `tone` (1-4) after its marked vowel.
    static std::u16string PlaceToneMark(std::u16string_view syllable, int tone);

    /// Keeps the conjoining jamo U+1100..U+11F9 of `text` and composes them into syllables.
    static std::u16string ComposeHangul(std::u16string_view text);

    /// Replaces each pinyin syllable and its tone digit by the syllable with its tone mark.
    static std::u16string PlacePinyinTones(std::u16string_view text);

    /// The post-processor name.
    const std::u16string& ProcessorName() const { return processor_; }

    /// True when the table has no entries and no post-processor that rewrites: then
    /// `ApplyProcessor` gives its input back unless it holds an escape ("\\u") or a closing
    /// brace, which the empty table still consumes.
    bool IsIdentity() const { return identity_; }

    /// Number of entries.
    std::size_t Count() const { return entries_.size(); }

    /// Source of entry `index` as written in the table.
    const std::u16string& Source(std::size_t index) const { return entries_.at(index).source; }

    /// Target of entry `index` as written in the table.
    const std::u16string& Target(std::size_t index) const { return entries_.at(index).target; }

    /// Published flag (third field) of entry `index`; nothing in the engine reads it.
    const std::u16string& Published(std::size_t index) const {
        return entries_.at(index).published;
    }

private:
    struct Entry {
        std::u16string source;
        std::u16string target;
        std::u16string published;
        std::u16string sourceProper;  // before the last "{" of a source with a context
        std::u16string context;       // from that "{" on, or empty
        std::u16string probe;         // what ContextHolds looks for at the front of the rest
        std::u16string targetUnits;   // the decoded target
        bool targetOverflows = false;
        // The place of the entry's candidate line ("source TAB context TAB index") among the
        // lines of every entry in the shared collation (equal lines share a place); `reachedRank`
        // is that of the line with the end of the word reached, for an entry with "{e}".
        std::uint32_t rank = 0;
        std::uint32_t reachedRank = 0;
    };

    // Gives every entry its ranks.
    void RankCandidateLines();

    static constexpr std::uint32_t kNoEntry = 0xFFFFFFFFu;
    // The two greatest candidates of a set: by rank, then by place in the table.
    struct Best {
        std::uint32_t first = kNoEntry;
        std::uint32_t second = kNoEntry;
        std::uint32_t firstRank = 0;
        std::uint32_t secondRank = 0;
        void Offer(std::uint32_t entry, std::uint32_t rank);
        void Merge(const Best& other);
    };
    // The entries of one source (before any context): wherever the source is found, all its
    // entries without "{e}" are candidates, and so are all those with "{e}" (each with the end
    // of the word reached, or each where that context holds), so a group keeps only the two
    // greatest of each kind, and a table whose entries share their sources costs each character
    // no more than one of distinct sources.
    struct SourceGroup {
        std::uint32_t entry;  // its first entry
        Best plain;
        Best atWordEnd;
        Best beforeWordEnd;
    };
    std::vector<SourceGroup> groups_;

    std::u16string processor_;
    bool identity_ = true;  // no entries and no rewriting post-processor
    std::vector<Entry> entries_;
    // Groups of sources and entries of context probes by their first code unit, table order
    // kept.
    std::unordered_map<char16_t, std::vector<std::uint32_t>> bySourceStart_;
    std::unordered_map<char16_t, std::vector<std::uint32_t>> byProbeStart_;
};

}  // namespace parlan::xml

#endif
