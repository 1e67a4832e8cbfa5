#ifndef PARLAN_TESTS_ENGINE_XML_REWRITING_TRANSDUCER_H
#define PARLAN_TESTS_ENGINE_XML_REWRITING_TRANSDUCER_H

// The engine's transducer with every pair walked the general way: the pattern text rewritten to
// the pair's read part and the rest, then walked as literals that are skipped, never matched in
// place. It spends work units exactly where the engine's walk spends them, so it is the reference
// for the engine's shortcuts in answer, output and work.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "engine/xml/transducer/transducer.h"

namespace parlan::xml::reference {

namespace detail {

constexpr auto npos = std::u16string_view::npos;

// Elements are read up to the first empty one, so ",," or a trailing "," ends the list.
inline std::vector<std::u16string> splitElements(std::u16string_view elements) {
    std::vector<std::u16string> items;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = elements.find(u',', start);
        const std::u16string_view item =
            elements.substr(start, comma == npos ? npos : comma - start);
        if (item.empty()) break;
        items.emplace_back(item);
        if (comma == npos) break;
        start = comma + 1;
    }
    return items;
}

inline bool startsConstruct(char16_t c) {
    return c == u'[' || c == u'(' || c == u'*' || c == u'?';
}

}  // namespace detail

class RewritingTransducer {
public:
    explicit RewritingTransducer(const std::vector<std::u16string>& lines) {
        for (const std::u16string& line : lines) {
            Group group;
            group.key = WideField(0, u'\t', line);
            group.elements = WideField(1, u'\t', line);
            group.items = detail::splitElements(group.elements);
            groups_.push_back(std::move(group));
        }
    }

    /// Clears `output` and matches, spending from `shared` as the engine's `Apply` does.
    bool Apply(std::u16string_view pattern, std::u16string_view input, std::u16string& output,
               TWorkBudget& shared) const;

private:
    struct Group {
        std::u16string key;
        std::u16string elements;
        std::vector<std::u16string> items;
    };
    struct Search;

    const Group* findGroup(std::u16string_view name) const;
    bool run(std::u16string_view pattern, std::u16string_view input, std::u16string& output,
             std::int32_t skip, Search& search) const;
    bool descend(std::u16string_view pattern, std::u16string_view input, std::u16string& output,
                 std::int32_t skip, Search& search) const;
    bool tryGroup(std::u16string_view name, std::u16string_view rest, std::u16string_view input,
                  std::u16string& output, std::int32_t skip, Search& search) const;

    std::vector<Group> groups_;
};

// Shared by every frame of one match: the remaining work and the nesting of choice points. Once
// exhausted, every frame fails at once, so the caller sees a plain non-match. A caller's own
// budget, when there is one, is spent alongside, so a match also stops when that runs dry.
struct RewritingTransducer::Search {
    std::int64_t budget = TTransducer::kWorkBudget;
    int depth = 0;
    bool exhausted = false;
    TWorkBudget* shared = nullptr;

    bool spend(std::size_t units) {
        if (exhausted) return false;
        if (units >= static_cast<std::uint64_t>(budget) ||
            (shared != nullptr && !shared->Spend(units))) {
            budget = 0;
            exhausted = true;
            return false;
        }
        budget -= static_cast<std::int64_t>(units);
        return true;
    }
};

inline const RewritingTransducer::Group* RewritingTransducer::findGroup(
    std::u16string_view name) const {
    for (const Group& group : groups_) {
        const std::u16string_view key = group.key;
        if (key.size() == name.size() + 2 && key.front() == u'[' && key.back() == u']' &&
            key.substr(1, name.size()) == name) {
            return &group;
        }
    }
    return nullptr;
}

inline bool RewritingTransducer::descend(std::u16string_view pattern, std::u16string_view input,
                                         std::u16string& output, std::int32_t skip,
                                         Search& search) const {
    if (search.depth >= TTransducer::kMaxDepth) {
        search.exhausted = true;
        return false;
    }
    ++search.depth;
    const bool matched = run(pattern, input, output, skip, search);
    --search.depth;
    return matched;
}

inline bool RewritingTransducer::tryGroup(std::u16string_view name, std::u16string_view rest,
                                          std::u16string_view input, std::u16string& output,
                                          std::int32_t skip, Search& search) const {
    bool pairs = false;
    std::u16string_view groupName = name;
    if (!name.empty() && name.front() == u'(') {
        const std::size_t close = name.find(u')', 1);
        if (close != detail::npos) {
            pairs = true;
            groupName = name.substr(1, close - 1);
        }
    }
    const Group* group = findGroup(groupName);
    if (group == nullptr) return false;
    // The element is spliced into the pattern text, so a construct may continue across the
    // splice exactly as if the author had written the element in place.
    std::u16string expanded;
    for (const std::u16string& element : group->items) {
        // Most elements are single letters: one that cannot match the next input character is
        // passed over without building the pattern that would fail on it.
        if (!pairs && !detail::startsConstruct(element.front()) &&
            (input.empty() || input.front() != element.front())) {
            if (!search.spend(1)) return false;
            continue;
        }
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

inline bool RewritingTransducer::run(std::u16string_view pattern, std::u16string_view input,
                                     std::u16string& output, std::int32_t skip,
                                     Search& search) const {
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
            if (close != detail::npos) {
                return tryGroup(pattern.substr(1, close - 1), pattern.substr(close + 1), input,
                                output, skip, search) ||
                       fail();
            }
        } else if (first == u'(') {
            const std::size_t close = pattern.find(u')', 1);
            if (close != detail::npos) {
                const std::u16string_view pair = pattern.substr(1, close - 1);
                const std::u16string_view rest = pattern.substr(close + 1);
                const std::size_t colon = pair.find(u':');
                const std::u16string_view reads = pair.substr(0, colon);
                std::u16string_view writes;
                if (colon != detail::npos) {
                    const std::size_t second = pair.find(u':', colon + 1);
                    writes = pair.substr(
                        colon + 1, second == detail::npos ? detail::npos : second - (colon + 1));
                }
                output.append(writes);
                if (!search.spend(reads.size() + rest.size())) return fail();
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
            for (std::size_t k = 1; k <= input.size(); ++k) {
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

inline bool RewritingTransducer::Apply(std::u16string_view pattern, std::u16string_view input,
                                       std::u16string& output, TWorkBudget& shared) const {
    output.clear();
    Search search;
    search.shared = &shared;
    return run(pattern, input, output, 0, search);
}

}  // namespace parlan::xml::reference

#endif
