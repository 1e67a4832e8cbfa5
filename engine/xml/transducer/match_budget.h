#ifndef PARLAN_ENGINE_XML_TRANSDUCER_MATCH_BUDGET_H
#define PARLAN_ENGINE_XML_TRANSDUCER_MATCH_BUDGET_H

// The plain pieces of one pattern match that every walk of the transducer's patterns shares: a
// group's elements as the walk reads them, the characters that open a construct, and the work
// budget and nesting of one match. The engine's transducer matches with them, and so does the
// general walk its shortcuts are held to, so that both spend and stop alike.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/transducer/transducer.h"

namespace parlan::xml::match {

/// A group's elements: read up to the first empty one, so ",," or a trailing "," ends the list.
inline std::vector<std::u16string> splitElements(std::u16string_view elements) {
    constexpr auto npos = std::u16string_view::npos;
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

/// True for a character that opens a construct ("[", "(", "*", "?") wherever a walk meets it.
inline bool startsConstruct(char16_t c) {
    return c == u'[' || c == u'(' || c == u'*' || c == u'?';
}

/// Shared by every frame of one match: the remaining work and the nesting of choice points. Once
/// exhausted, every frame fails at once, so the caller sees a plain non-match. A caller's own
/// budget, when there is one, is spent alongside, so a match also stops when that runs dry.
struct MatchBudget {
    std::int64_t budget = TTransducer::kWorkBudget;
    int depth = 0;
    bool exhausted = false;
    TWorkBudget* shared = nullptr;

    /// Takes `units` from this match and from the caller's budget; false, and exhausted from
    /// then on, when this match would spend its last unit or the caller's budget runs out.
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

}  // namespace parlan::xml::match

#endif
