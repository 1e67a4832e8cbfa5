#ifndef PARLAN_TESTS_DESKTOP_WORDLIST_REFERENCE_H
#define PARLAN_TESTS_DESKTOP_WORDLIST_REFERENCE_H

// The incremental search in its plain form: walk the list from its first word and compare each
// display name with the text until one is not less. The optimised search compares
// precomputed sort keys instead; the tests check that both always agree.

#include <QString>

#include <vector>

#include "desktop/wordlist/WordSearch.h"
#include "platform/text/collation.h"

namespace parlan::test {

/// The first word, in list order, not less than `text` under `collation`, and whether equal.
desktop::SearchResult ReferenceSearch(const std::vector<QString>& displayNames,
                                      const text::Collation& collation, const QString& text);

}  // namespace parlan::test

#endif
