// Feeds the pattern transducer with what a language file can hold: patterns, words and groups.
// Input: patterns NUL word NUL group lines (separated by LF); bytes stand for code units 0..255.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/transducer/transducer.h"

namespace {

constexpr std::size_t kMaxInput = 4096;

// The next piece of `text` up to `separator` (or the end); `text` keeps what follows it.
std::u16string_view takeUntil(std::u16string_view& text, char16_t separator) {
    const std::size_t at = text.find(separator);
    const std::u16string_view piece = text.substr(0, at);
    text = at == std::u16string_view::npos ? std::u16string_view() : text.substr(at + 1);
    return piece;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    const std::u16string bytes(data, data + size);
    std::u16string_view rest = bytes;
    const std::u16string_view patterns = takeUntil(rest, u'\0');
    const std::u16string_view word = takeUntil(rest, u'\0');
    std::vector<std::u16string> groups;
    while (!rest.empty()) groups.emplace_back(takeUntil(rest, u'\n'));

    parlan::xml::TTransducer transducer;
    transducer.SetGroups(groups);
    std::u16string output;
    transducer.ApplyAlternatives(patterns, word, output);
    transducer.Match(patterns, word, output, static_cast<std::int32_t>(word.size() % 5) - 1);
    std::u16string elements;
    transducer.FindGroup(word, elements);
    return 0;
}
