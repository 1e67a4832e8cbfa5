#ifndef PARLAN_TESTS_ENGINE_QPM_QPM_BOMBS_H
#define PARLAN_TESTS_ENGINE_QPM_QPM_BOMBS_H

// QPM files whose streams inflate far past their packed size, for the reader's budget tests and
// for measuring by hand: each stream is a text unit repeated a chosen number of times, deflated
// as it is generated, so neither the generator nor the file holds the inflated text.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace parlan::qpm::test {

/// A text stream made of one unit repeated; an empty unit or no repetition leaves the stream as
/// a normal file has it.
struct RepeatedText {
    std::u16string unit;
    std::uint64_t repeat = 0;

    bool used() const { return !unit.empty() && repeat > 0; }
};

/// A deflated text stream and the byte count of its inflated text (mark included), as the
/// ".sizes" line records it.
struct PackedText {
    std::vector<std::uint8_t> packed;
    std::uint64_t size = 0;
};

/// Deflates the mark FF FE followed by unit, in UTF-16LE, repeat times.
PackedText DeflateRepeated(const RepeatedText& text);

/// What to replace in the small standard file (the words go and run, tense 0, a header).
struct QpmBomb {
    RepeatedText index;   ///< the ".index" stream
    RepeatedText tenses;  ///< the ".tenses" stream
    RepeatedText page;    ///< the page of go for tense 0
};

/// Writes the standard file with the bomb's streams in place of the normal ones, their ".sizes"
/// lines recording the honest inflated sizes.
void WriteQpmBomb(const std::string& path, const QpmBomb& bomb);

}  // namespace parlan::qpm::test

#endif
