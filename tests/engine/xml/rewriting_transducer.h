#ifndef PARLAN_TESTS_ENGINE_XML_REWRITING_TRANSDUCER_H
#define PARLAN_TESTS_ENGINE_XML_REWRITING_TRANSDUCER_H

// The engine's transducer with every pair walked the general way: the pattern text rewritten to
// the pair's read part and the rest, then walked as literals that are skipped, never matched in
// place. It spends work units exactly where the engine's walk spends them, so it is the reference
// for the engine's shortcuts in answer, output and work. It shares only the plain pieces of a
// match with the engine (match_budget.h); the walk is its own.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "engine/xml/transducer/match_budget.h"
#include "engine/xml/transducer/transducer.h"

namespace parlan::xml::reference {

/// Walks the pattern text from its first character, one construct at a time; every choice point
/// ("*" and groups) tries its options in order by walking the rest of the text once per option.
class RewritingTransducer {
public:
    explicit RewritingTransducer(const std::vector<std::u16string>& lines) {
        for (const std::u16string& line : lines)
            groups_.push_back(
                {WideField(0, u'\t', line), match::splitElements(WideField(1, u'\t', line))});
    }

    /// Clears `output` and matches, spending from `shared` as the engine's `Apply` does.
    bool Apply(std::u16string_view pattern, std::u16string_view input, std::u16string& output,
               TWorkBudget& shared) const {
        output.clear();
        match::MatchBudget search;
        search.shared = &shared;
        return walk(std::u16string(pattern), input, output, 0, search);
    }

private:
    struct Group {
        std::u16string key;  // "[name]"
        std::vector<std::u16string> items;
    };

    // The text between `open` at the start of `text` and the first `close` after it, and what
    // follows that; nothing when `close` does not come.
    struct Enclosed {
        std::u16string_view inside;
        std::u16string_view after;
    };
    static std::optional<Enclosed> enclosed(std::u16string_view text, char16_t close) {
        const std::size_t end = text.find(close, 1);
        if (end == std::u16string_view::npos) return std::nullopt;
        return Enclosed{text.substr(1, end - 1), text.substr(end + 1)};
    }

    // Walks `text` from the start against the whole `input`. On failure `output` is as it was.
    bool walk(std::u16string text, std::u16string_view input, std::u16string& output,
              std::int32_t skip, match::MatchBudget& search) const {
        const std::size_t kept = output.size();
        std::size_t at = 0;
        bool matched = false;
        for (;;) {
            if (!search.spend(1)) break;
            const std::u16string_view rest = std::u16string_view(text).substr(at);
            if (rest.empty()) {
                matched = input.empty();
                break;
            }
            const char16_t c = rest.front();
            if (const auto group = c == u'[' ? enclosed(rest, u']') : std::nullopt) {
                matched = choose(group->inside, group->after, input, output, skip, search);
                break;
            }
            if (const auto pair = c == u'(' ? enclosed(rest, u')') : std::nullopt) {
                // "(reads:writes:...)": what it writes goes out now, and the text walked on is
                // the read part followed by the rest, its first characters skipped.
                const std::vector<std::u16string_view> fields = colonFields(pair->inside);
                output.append(fields.size() > 1 ? fields[1] : std::u16string_view());
                if (!search.spend(fields[0].size() + pair->after.size())) break;
                skip = static_cast<std::int32_t>(fields[0].size());
                text = std::u16string(fields[0]) + std::u16string(pair->after);
                at = 0;
                continue;
            }
            if (c == u'*') {
                // One or more characters; each length is tried with the rest of the text.
                for (std::size_t taken = 0; taken < input.size() && !matched;) {
                    output += input[taken++];
                    matched = deeper(std::u16string(rest.substr(1)), input.substr(taken), output,
                                     skip, search);
                    if (search.exhausted) break;
                }
                break;
            }
            if (c == u'?') {
                // One character, or none at the end of the input.
                if (!input.empty()) {
                    output += input.front();
                    input = input.substr(1);
                }
                ++at;
                continue;
            }
            // A literal, "[" and "(" without their closing bracket included.
            if (input.empty() || input.front() != c) break;
            if (skip > 0) {
                --skip;
            } else if (skip == 0) {
                output += c;
            }
            input = input.substr(1);
            ++at;
        }
        if (!matched) output.erase(kept);
        return matched;
    }

    // The fields of a pair's text between its colons: "reads:writes:...".
    static std::vector<std::u16string_view> colonFields(std::u16string_view pair) {
        std::vector<std::u16string_view> fields(1);
        for (std::size_t k = 0; k < pair.size(); ++k) {
            if (pair[k] == u':') {
                fields.emplace_back();
            } else {
                std::u16string_view& field = fields.back();
                field = field.empty() ? pair.substr(k, 1)
                                      : std::u16string_view(field.data(), field.size() + 1);
            }
        }
        return fields;
    }

    // A choice point one level down; past the deepest level the whole match is over.
    bool deeper(std::u16string text, std::u16string_view input, std::u16string& output,
                std::int32_t skip, match::MatchBudget& search) const {
        if (search.depth >= TTransducer::kMaxDepth) {
            search.exhausted = true;
            return false;
        }
        struct Level {
            int& depth;
            explicit Level(int& d) : depth(++d) {}
            ~Level() { --depth; }
            Level(const Level&) = delete;
            Level& operator=(const Level&) = delete;
        } level(search.depth);
        return walk(std::move(text), input, output, skip, search);
    }

    // "[name]" or "[(name)]" followed by `after`: each element of the group, the pair elements
    // in brackets, is put in the group's place and the result walked, in the group's order.
    bool choose(std::u16string_view name, std::u16string_view after, std::u16string_view input,
                std::u16string& output, std::int32_t skip, match::MatchBudget& search) const {
        const auto pairName = name.starts_with(u'(') ? enclosed(name, u')') : std::nullopt;
        const std::u16string key = u"[" + std::u16string(pairName ? pairName->inside : name) + u"]";
        const auto group = std::find_if(groups_.begin(), groups_.end(),
                                        [&](const Group& g) { return g.key == key; });
        if (group == groups_.end()) return false;
        for (const std::u16string& element : group->items) {
            // An element that is a plain letter other than the next input character is passed
            // over for one unit, without the pattern that would fail on it.
            const bool hopeless = !pairName && !match::startsConstruct(element[0]) &&
                                  (input.empty() || element[0] != input[0]);
            if (!search.spend(hopeless ? 1 : element.size() + after.size() + 2)) return false;
            if (hopeless) continue;
            const std::u16string spliced = pairName ? u"(" + element + u")" + std::u16string(after)
                                                    : element + std::u16string(after);
            if (deeper(spliced, input, output, skip, search)) return true;
            if (search.exhausted) return false;
        }
        return false;
    }

    std::vector<Group> groups_;
};

}  // namespace parlan::xml::reference

#endif
