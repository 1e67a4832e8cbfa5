#ifndef PARLAN_ENGINE_XML_TRANSDUCER_TRANSDUCER_H
#define PARLAN_ENGINE_XML_TRANSDUCER_TRANSDUCER_H

// The pattern transducer and the work budget its matches share.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlan::xml {

/// Work units shared by several matches, so that a caller trying many patterns on one input is
/// bounded as a whole and not only pattern by pattern.
class TWorkBudget {
public:
    /// A budget of `units` work units.
    explicit TWorkBudget(std::int64_t units) : left_(units) {}

    /// True once a match ran out of units; every later match fails at once.
    bool Exhausted() const { return exhausted_; }

    /// Units spent so far.
    std::int64_t Used() const { return used_; }

    /// Units left.
    std::int64_t Left() const { return left_; }

    /// Takes `units`; false, and exhausted from then on, when fewer are left.
    bool Spend(std::size_t units);

private:
    std::int64_t left_;
    std::int64_t used_ = 0;
    bool exhausted_ = false;
};

/// Matches word shapes against patterns and rewrites them while matching.
///
/// A pattern is made of literals, "?" (one character or nothing at the end), "*" (one or more
/// characters), "[name]" (one element of a character group), "[(name)]" (one element of a group
/// of read:write pairs) and "(x:y)" (reads x, writes y). The whole input must be consumed.
class TTransducer {
public:
    /// Work units (match steps plus pattern characters copied by expansions) one match may use.
    /// Real patterns (word endings, prefixes, a few groups) need well under a thousand; a
    /// pattern such as twenty "*" against a long word would need astronomically many, so past
    /// this budget the match gives up and fails instead of stalling its caller. A million units
    /// take about ten milliseconds.
    static constexpr std::int64_t kWorkBudget = 1'000'000;

    /// The most units one match takes from a shared budget: it stops before its own last unit.
    /// Callers that try a few patterns on one input rely on this to know their budget cannot run
    /// out.
    static constexpr std::int64_t kMaxUnitsPerMatch = kWorkBudget - 1;

    /// Deepest nesting of choice points ("*" and groups) one match may reach. Group elements may
    /// name groups again, so without a bound a self-referring group would recurse until the stack
    /// runs out; real patterns nest fewer than ten.
    static constexpr int kMaxDepth = 1000;

    /// Creates a transducer with an empty group list.
    TTransducer() = default;

    /// Replaces the group list by a copy of `lines`, each "[name]" TAB "element,element,...".
    void SetGroups(const std::vector<std::u16string>& lines);

    /// The group lines as last given to SetGroups.
    const std::vector<std::u16string>& Groups() const { return lines_; }

    /// Looks up the group "[name]"; on success `elements` receives its element list text.
    bool FindGroup(std::u16string_view name, std::u16string& elements) const;

    /// Matches `pattern` against the whole `input`, appending what it writes to `output`.
    bool Match(std::u16string_view pattern, std::u16string_view input, std::u16string& output,
               std::int32_t skip) const;

    /// Clears `output` and matches `pattern` against `input` with no characters to skip.
    bool Apply(std::u16string_view pattern, std::u16string_view input,
               std::u16string& output) const;

    /// `Apply` that also spends from `shared`; fails once `shared` is exhausted.
    bool Apply(std::u16string_view pattern, std::u16string_view input, std::u16string& output,
               TWorkBudget& shared) const;

    /// Tries the "|"-separated patterns in order; an empty one ends the list after a failure.
    bool ApplyAlternatives(std::u16string_view patterns, std::u16string_view input,
                           std::u16string& output) const;

private:
    struct Group {
        std::u16string key;       // field 0, brackets included
        std::u16string elements;  // field 1 as written
        std::vector<std::u16string> items;
        std::u16string firsts;  // the first character of each item, item for item
    };
    struct Search;

    const Group* findGroup(std::u16string_view name) const;
    bool run(std::u16string_view pattern, std::u16string_view input, std::u16string& output,
             std::int32_t skip, Search& search) const;
    bool descend(std::u16string_view pattern, std::u16string_view input, std::u16string& output,
                 std::int32_t skip, Search& search) const;
    bool tryGroup(std::u16string_view name, std::u16string_view rest, std::u16string_view input,
                  std::u16string& output, std::int32_t skip, Search& search) const;

    std::vector<std::u16string> lines_;
    std::vector<Group> groups_;
};

}  // namespace parlan::xml

#endif
