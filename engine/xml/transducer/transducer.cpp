// The pattern transducer: matches word shapes against patterns of literals, wildcards and
// groups and rewrites them while matching, within a work budget.

#include "engine/xml/transducer/transducer.h"

#include <algorithm>
#include <optional>

#include "engine/common/parlan_strings.h"
#include "engine/xml/transducer/match_budget.h"

namespace parlan::xml {

namespace {

constexpr auto npos = std::u16string_view::npos;

using match::splitElements;
using match::startsConstruct;

// Text in which every character reads as a literal wherever the walk meets it.
bool allLiterals(std::u16string_view text) {
    for (const char16_t c : text)
        if (startsConstruct(c)) return false;
    return true;
}

// The first element at or after `from` that may match `input`: one that begins with its next
// character or with a construct. `firsts` holds the first character of each element.
std::size_t nextCandidate(std::u16string_view firsts, std::size_t from, std::u16string_view input) {
    for (std::size_t k = from; k < firsts.size(); ++k) {
        const char16_t c = firsts[k];
        if (startsConstruct(c) || (!input.empty() && input.front() == c)) return k;
    }
    return firsts.size();
}

// How a walk of a pattern must begin, when it makes no choice before its first comparison: the
// end of the pattern, or a literal (on its own or the first read character of a pair whose read
// part is all literals). `pairUnits` are the units the pair's rewrite spends before that
// comparison, 0 without a pair.
struct FirstComparison {
    bool end = false;
    char16_t literal = 0;
    std::size_t pairUnits = 0;

    /// Whether the walk fails at that comparison on `input`.
    bool failsOn(std::u16string_view input) const {
        if (end) return !input.empty();
        return input.empty() || input.front() != literal;
    }

    /// The first `k` from `from` (at most `input.size()`) on for which the walk does not fail
    /// on `input.substr(k)`; `input.size() + 1` when there is none.
    std::size_t firstPassing(std::u16string_view input, std::size_t from) const {
        if (end) return input.size();
        const std::size_t at = input.find(literal, from);
        return at == npos ? input.size() + 1 : at;
    }
};

std::optional<FirstComparison> firstComparison(std::u16string_view pattern) {
    FirstComparison first;
    if (pattern.empty()) {
        first.end = true;
        return first;
    }
    const char16_t c = pattern.front();
    if (c == u'*' || c == u'?') return std::nullopt;
    if (c == u'[' && pattern.find(u']', 1) != npos) return std::nullopt;
    first.literal = c;
    if (c == u'(') {
        const std::size_t close = pattern.find(u')', 1);
        if (close != npos) {
            const std::u16string_view pair = pattern.substr(1, close - 1);
            const std::u16string_view reads = pair.substr(0, pair.find(u':'));
            if (reads.empty() || !allLiterals(reads)) return std::nullopt;
            first.literal = reads.front();
            first.pairUnits = reads.size() + (pattern.size() - close - 1);
        }
    }
    return first;
}

}  // namespace

bool TWorkBudget::Spend(std::size_t units) {
    if (exhausted_) return false;
    if (units > static_cast<std::uint64_t>(left_)) {
        used_ += left_;
        left_ = 0;
        exhausted_ = true;
        return false;
    }
    left_ -= static_cast<std::int64_t>(units);
    used_ += static_cast<std::int64_t>(units);
    return true;
}

// One match's budget (match::MatchBudget), with the bulk spending of the shortcuts.
struct TTransducer::Search : match::MatchBudget {
    /// Takes the units of as many of `count` steps of `units` each (each step a series of spend
    /// calls adding up to `units`) as both budgets afford without any of those calls failing,
    /// and answers how many. As the budgets only shrink, every call of a step succeeds when its
    /// last does: this match keeps at least one unit and the caller's budget none or more. The
    /// step that does not fit is left to the caller, to be spent call by call.
    std::size_t spendWhole(std::size_t units, std::size_t count) {
        if (exhausted || units == 0 || count == 0) return 0;
        const auto unitCount = static_cast<std::uint64_t>(units);
        std::uint64_t steps = budget > 1 ? static_cast<std::uint64_t>(budget - 1) / unitCount : 0;
        if (shared != nullptr)
            steps = std::min(steps, static_cast<std::uint64_t>(shared->Left()) / unitCount);
        steps = std::min<std::uint64_t>(steps, count);
        const std::uint64_t taken = steps * unitCount;
        budget -= static_cast<std::int64_t>(taken);
        if (shared != nullptr && taken > 0) shared->Spend(taken);
        return static_cast<std::size_t>(steps);
    }

    /// `steps` calls of spend(1) made at once, leaving both budgets as those calls would: each
    /// call takes a unit from this match (failing on its last unit), then one from the caller.
    bool spendEach(std::size_t steps) {
        if (steps == 0) return true;
        if (exhausted) return false;
        std::uint64_t taken = steps;
        taken =
            std::min<std::uint64_t>(taken, budget > 1 ? static_cast<std::uint64_t>(budget - 1) : 0);
        if (shared != nullptr)
            taken = std::min<std::uint64_t>(taken, static_cast<std::uint64_t>(shared->Left()));
        budget -= static_cast<std::int64_t>(taken);
        if (shared != nullptr && taken > 0) shared->Spend(taken);
        if (taken == steps) return true;
        // The call after the last that succeeded fails: on this match's last unit, or else on
        // the caller's budget, which that call marks as run out.
        if (budget > 1 && shared != nullptr) shared->Spend(1);
        budget = 0;
        exhausted = true;
        return false;
    }
};

void TTransducer::SetGroups(const std::vector<std::u16string>& lines) {
    lines_ = lines;
    groups_.clear();
    groups_.reserve(lines.size());
    for (const std::u16string& line : lines) {
        Group group;
        group.key = WideField(0, u'\t', line);
        group.elements = WideField(1, u'\t', line);
        group.items = splitElements(group.elements);
        for (const std::u16string& item : group.items) group.firsts.push_back(item.front());
        groups_.push_back(std::move(group));
    }
}

const TTransducer::Group* TTransducer::findGroup(std::u16string_view name) const {
    for (const Group& group : groups_) {
        const std::u16string_view key = group.key;
        if (key.size() == name.size() + 2 && key.front() == u'[' && key.back() == u']' &&
            key.substr(1, name.size()) == name) {
            return &group;
        }
    }
    return nullptr;
}

bool TTransducer::FindGroup(std::u16string_view name, std::u16string& elements) const {
    const Group* group = findGroup(name);
    if (group == nullptr) return false;
    elements = group->elements;
    return true;
}

bool TTransducer::descend(std::u16string_view pattern, std::u16string_view input,
                          std::u16string& output, std::int32_t skip, Search& search) const {
    if (search.depth >= kMaxDepth) {
        search.exhausted = true;
        return false;
    }
    ++search.depth;
    const bool matched = run(pattern, input, output, skip, search);
    --search.depth;
    return matched;
}

bool TTransducer::tryGroup(std::u16string_view name, std::u16string_view rest,
                           std::u16string_view input, std::u16string& output, std::int32_t skip,
                           Search& search) const {
    bool pairs = false;
    std::u16string_view groupName = name;
    if (!name.empty() && name.front() == u'(') {
        const std::size_t close = name.find(u')', 1);
        if (close != npos) {
            pairs = true;
            groupName = name.substr(1, close - 1);
        }
    }
    const Group* group = findGroup(groupName);
    if (group == nullptr) return false;
    // The element is spliced into the pattern text, so a construct may continue across the
    // splice exactly as if the author had written the element in place.
    std::u16string expanded;
    const std::size_t count = group->items.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Most elements are single letters: one that cannot match the next input character is
        // passed over without building the pattern that would fail on it, for one unit. The
        // units of a run of such elements are taken together when the run ends.
        const std::size_t tried = pairs ? i : nextCandidate(group->firsts, i, input);
        if (!search.spendEach(tried - i)) return false;
        if (tried == count) return false;
        i = tried;
        const std::u16string& element = group->items[i];
        if (!search.spend(element.size() + rest.size() + 2)) return false;
        expanded.clear();
        if (pairs) expanded.push_back(u'(');
        expanded.append(element);
        if (pairs) expanded.push_back(u')');
        expanded.append(rest);
        if (descend(expanded, input, output, skip, search)) return true;
        if (search.exhausted) return false;
    }
    return false;
}

bool TTransducer::run(std::u16string_view pattern, std::u16string_view input,
                      std::u16string& output, std::int32_t skip, Search& search) const {
    const std::size_t entry = output.size();
    std::u16string own;  // the pattern text after a pair has been rewritten to its read part
    const auto fail = [&] {
        output.resize(entry);
        return false;
    };
    // Literals, "?" and pairs leave no choice, so they are walked in this loop; only "*" and
    // groups branch and recurse.
    for (;;) {
        if (!search.spend(1)) return fail();
        if (pattern.empty()) return input.empty() ? true : fail();
        const char16_t first = pattern.front();
        if (first == u'[') {
            const std::size_t close = pattern.find(u']', 1);
            if (close != npos) {
                return tryGroup(pattern.substr(1, close - 1), pattern.substr(close + 1), input,
                                output, skip, search) ||
                       fail();
            }
        } else if (first == u'(') {
            const std::size_t close = pattern.find(u')', 1);
            if (close != npos) {
                const std::u16string_view pair = pattern.substr(1, close - 1);
                const std::u16string_view rest = pattern.substr(close + 1);
                const std::size_t colon = pair.find(u':');
                const std::u16string_view reads = pair.substr(0, colon);
                std::u16string_view writes;
                if (colon != npos) {
                    const std::size_t second = pair.find(u':', colon + 1);
                    writes = pair.substr(colon + 1, second == npos ? npos : second - (colon + 1));
                }
                output.append(writes);
                if (!search.spend(reads.size() + rest.size())) return fail();
                if (allLiterals(reads)) {
                    // The common pair, such as "(er:)" at the end of a word: its read part is
                    // matched in place, step for step and unit for unit as the loop below would
                    // walk it from the rewritten pattern (each literal skipped, not copied), so
                    // the shared budget runs out at the same point either way.
                    for (const char16_t c : reads) {
                        if (!search.spend(1)) return fail();
                        if (input.empty() || input.front() != c) return fail();
                        input.remove_prefix(1);
                    }
                    pattern = rest;
                    skip = 0;
                    continue;
                }
                std::u16string next;
                next.reserve(reads.size() + rest.size());
                next.append(reads).append(rest);
                own.swap(next);
                pattern = own;
                // What the pair reads is replaced by what it wrote, so its literals are not
                // copied again.
                skip = static_cast<std::int32_t>(reads.size());
                continue;
            }
        } else if (first == u'*') {
            const std::u16string_view rest = pattern.substr(1);
            // A star before "(er:)" or a literal tries every position, and at most positions the
            // rest fails on its first comparison. Such a position is passed over without the
            // frame of a walk, spending what that walk would spend in the same steps (its depth
            // check, its first step, a pair's rewrite, the step of the literal), so budgets run
            // out exactly where they did.
            //
            // A run of such positions (up to the next occurrence of the literal) is passed over
            // in one step for as many positions as both budgets afford whole; the position at
            // which one of them runs out is walked unit by unit as before, so it fails at the
            // same call.
            const std::optional<FirstComparison> next = firstComparison(rest);
            const std::size_t unitsPerPosition =
                next && next->pairUnits > 0 ? next->pairUnits + 2 : 1;
            for (std::size_t k = 1; k <= input.size(); ++k) {
                if (next && next->failsOn(input.substr(k))) {
                    const std::size_t passing = next->firstPassing(input, k);
                    const std::size_t whole =
                        search.depth >= kMaxDepth
                            ? 0
                            : search.spendWhole(unitsPerPosition, passing - k);
                    output.append(input.substr(k - 1, whole));
                    k += whole;
                    if (k == passing) {
                        --k;  // the loop goes on at the passing position
                        continue;
                    }
                    output.push_back(input[k - 1]);
                    if (search.depth >= kMaxDepth) {
                        search.exhausted = true;
                        break;
                    }
                    if (!search.spend(1)) break;
                    if (next->pairUnits > 0 && (!search.spend(next->pairUnits) || !search.spend(1)))
                        break;
                    continue;
                }
                output.push_back(input[k - 1]);
                if (descend(rest, input.substr(k), output, skip, search)) return true;
                if (search.exhausted) break;
            }
            return fail();
        } else if (first == u'?') {
            if (!input.empty()) {
                output.push_back(input.front());
                input.remove_prefix(1);
            }
            pattern.remove_prefix(1);
            continue;
        }
        // A literal, including "[" or "(" that no closing bracket follows.
        if (input.empty() || input.front() != first) return fail();
        if (skip == 0) {
            output.push_back(first);
        } else if (skip > 0) {
            --skip;
        }
        pattern.remove_prefix(1);
        input.remove_prefix(1);
    }
}

bool TTransducer::Match(std::u16string_view pattern, std::u16string_view input,
                        std::u16string& output, std::int32_t skip) const {
    Search search;
    return run(pattern, input, output, skip, search);
}

bool TTransducer::Apply(std::u16string_view pattern, std::u16string_view input,
                        std::u16string& output) const {
    output.clear();
    return Match(pattern, input, output, 0);
}

bool TTransducer::Apply(std::u16string_view pattern, std::u16string_view input,
                        std::u16string& output, TWorkBudget& shared) const {
    output.clear();
    Search search;
    search.shared = &shared;
    return run(pattern, input, output, 0, search);
}

bool TTransducer::ApplyAlternatives(std::u16string_view patterns, std::u16string_view input,
                                    std::u16string& output) const {
    std::size_t start = 0;
    bool matched = false;
    for (bool firstAlternative = true;; firstAlternative = false) {
        const std::size_t bar = patterns.find(u'|', start);
        const std::u16string_view alternative =
            patterns.substr(start, bar == npos ? npos : bar - start);
        if (!firstAlternative && alternative.empty()) break;
        matched = Apply(alternative, input, output);
        if (matched || bar == npos) break;
        start = bar + 1;
    }
    return matched;
}

}  // namespace parlan::xml
