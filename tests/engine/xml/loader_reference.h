#ifndef PARLAN_TESTS_ENGINE_XML_LOADER_REFERENCE_H
#define PARLAN_TESTS_ENGINE_XML_LOADER_REFERENCE_H

// The plain algorithms of step lookup, step compilation with inheritance and item lookup,
// written step by step as the format describes them, without any index. The loader's indexed
// versions are checked against these on generated inputs.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/xml/dom.h"

namespace parlan::xml::reference {

/// FindStep by scanning the framed text for "/key{" and "/key[".
bool FindStep(std::u16string_view key, std::u16string_view compiled, std::u16string& mask,
              std::u16string& part1, std::u16string& part2);

/// MergeInheritedSteps with a FindStep per tense, letter and step number.
std::u16string MergeInheritedSteps(std::u16string_view inherited, std::u16string_view own,
                                   char16_t mode, const std::vector<std::int32_t>& tenseIds,
                                   std::int32_t& stepCount);

/// Result of compiling the children of a code element.
struct Compiled {
    std::vector<std::u16string> code;  ///< dense list, entry t = verb type t
    std::int32_t maxStep = 0;
    bool failed = false;  ///< a failure ended the compilation (what was built stays)
};

/// Both passes of the compilation over `code`'s children with dense lists.
Compiled Compile(const dom::Node& code, const std::vector<std::int32_t>& tenseIds);

/// ItemText by walking the items of words/<partOfSpeech> of `language` in document order.
std::u16string ItemText(const dom::Node& language, std::u16string_view partOfSpeech,
                        std::int32_t id, std::int32_t type);

/// The item lines of an items element as the lookup searches them: one string per item, its
/// fields in `ItemField` order, stably sorted by the shared comparison.
std::vector<std::u16string> SortedItemLines(const dom::Node& items);

}  // namespace parlan::xml::reference

#endif
