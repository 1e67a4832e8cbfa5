#ifndef PARLAN_BENCH_SYLLABLE_WORDS_H
#define PARLAN_BENCH_SYLLABLE_WORDS_H

// Made-up words for the benchmarks of large projects and QPM files: distinct for every number,
// of a few syllables each, so word lists sort and search like real ones.

#include <string>

#include "platform/text/utf.h"

namespace parlan::bench {

/// The i-th made-up word.
inline std::u16string SyllableWord(int i) {
    static const char* const syllables[] = {"ka", "lo", "mi", "ne", "su", "ta", "ri", "po"};
    std::string word;
    for (int n = i + 1; n > 0; n /= 8) word += syllables[n % 8];
    return text::toUtf16(word);
}

}  // namespace parlan::bench

#endif
