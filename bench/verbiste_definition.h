#ifndef PARLAN_BENCH_VERBISTE_DEFINITION_H
#define PARLAN_BENCH_VERBISTE_DEFINITION_H

// A language definition converted from the French data of the peer conjugator (Debian's
// verbiste: its conjugation-fr.xml and verbs-fr.xml), so that the walk benchmark can measure the
// engine on real verbs, the peer's own, beside the generated French-like definition.
//
// One verb type per conjugation template, each form of the template one clear step of its own
// ("%tab%" and the root and ending, variants separated by ";", an empty step for a form the verb
// lacks), the moods as heading lines with their tenses indented below them, and every verb a
// dictionary item whose checks name its template's private check rule, which cuts the template's
// ending off the infinitive to leave the root. A template whose root is empty (avoir, être,
// aller) keeps the whole infinitive as its root and spells its forms out.

#include <filesystem>
#include <string>
#include <vector>

namespace parlan::bench {

/// The name of the language in the converted file.
inline constexpr const char* kVerbisteLanguageName = "Français";
/// The element name of its part of speech.
inline constexpr const char* kVerbistePartOfSpeech = "verbes";
/// Tense lines of the converted definition: six mood headings and eleven tenses.
inline constexpr int kVerbisteTenseLines = 17;
inline constexpr int kVerbisteHeadings = 6;

/// The folder under /usr/share that holds the peer's French data, or the empty path when the
/// package is not installed.
std::filesystem::path VerbisteDataFolder();

/// The peer's verbs in the order of its verbs-fr.xml (UTF-8), at most `limit`.
std::vector<std::string> VerbisteVerbs(const std::filesystem::path& dataFolder,
                                       std::size_t limit = static_cast<std::size_t>(-1));

/// The whole language definition made from the folder's conjugation-fr.xml and verbs-fr.xml,
/// UTF-8. Fails with a message naming the file when one cannot be read or is not shaped as
/// expected; a verb whose infinitive does not end in its template's ending is left out.
std::string VerbisteDefinitionText(const std::filesystem::path& dataFolder);

/// The converted definition as "verbiste-fr.xml" in `folder`, written there once; later calls
/// reuse the file.
std::filesystem::path VerbisteDefinition(const std::filesystem::path& folder,
                                         const std::filesystem::path& dataFolder);

}  // namespace parlan::bench

#endif
