/*
 * Walks the display names from the first and stops at the first one the collation does not place
 * before the text, giving its row and whether the two compare equal.
 */
#include "tests/desktop/wordlist_reference.h"

#include <string_view>

namespace parlan::test {

namespace {

std::u16string_view view(const QString& s) {
    return {reinterpret_cast<const char16_t*>(s.utf16()), static_cast<std::size_t>(s.size())};
}

// The comparison reduced to -1, 0 or 1, as the list compared two texts.
int compareWithText(const text::Collation& collation, const QString& name, const QString& text) {
    const int order = collation.compare(view(name), view(text));
    // Only the sign is kept, so a raw comparison result of 5 becomes 1.
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

}  // namespace

desktop::SearchResult ReferenceSearch(const std::vector<QString>& displayNames,
                                      const text::Collation& collation, const QString& text) {
    desktop::SearchResult result;
    std::size_t node = 0;
    while (node < displayNames.size()) {
        const int order = compareWithText(collation, displayNames[node], text);
        if (order == 0) return {static_cast<int>(node), true};
        if (order > 0) return {static_cast<int>(node), false};
        ++node;
    }
    // Every name compared less than the text, so the default result stands for no row.
    return result;
}

}  // namespace parlan::test
