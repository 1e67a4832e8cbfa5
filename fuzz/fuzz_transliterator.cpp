// Feeds the transliterator with a table and a word as a language file and the rules give them.
// Input: one byte choosing the post-processor, then table NUL word; bytes stand for code units.

#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/common/parlan_strings.h"
#include "engine/xml/transducer/transliterator.h"

namespace {

constexpr std::size_t kMaxInput = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > kMaxInput) return 0;
    static const char16_t* const kProcessors[] = {u"", u"hangul", u"pinyin"};
    const char16_t* processor = kProcessors[data[0] % 3];
    const std::uint8_t* rest = data + 1;
    const std::size_t restSize = size - 1;
    std::size_t split = 0;
    while (split < restSize && rest[split] != 0) ++split;
    const std::u16string table(rest, rest + split);
    const std::u16string word =
        split < restSize ? std::u16string(rest + split + 1, rest + restSize) : std::u16string();

    const parlan::xml::TTransliterator transliterator(table, processor);
    try {
        transliterator.ApplyProcessor(word);
    } catch (const parlan::IntegerOverflowError&) {
        // A target group of eight or more digits is the one failure a table may cause.
    }
    return 0;
}
