#ifndef PARLAN_BENCH_FRENCH_LIKE_DEFINITION_H
#define PARLAN_BENCH_FRENCH_LIKE_DEFINITION_H

// A made-up language shaped like French verbs, generated at any size: the classes, stem changes,
// inheritance and form markers that a real definition uses, so that a benchmark over it walks
// the engine the way a real language makes it work.

#include <filesystem>
#include <string>
#include <vector>

namespace parlan::bench {

/// The conjugation classes of the generated language; each value is the verb type in the file,
/// and the name is the model verb whose pattern the class follows.
enum class FrenchClass {
    Parler = 1,    ///< regular -er
    Finir = 2,     ///< regular -ir with -iss-
    Vendre = 3,    ///< regular -re
    Lever = 4,     ///< -er, e becomes è before a mute ending (inherits Parler, add mode)
    Appeler = 5,   ///< -er, l doubled before a mute ending (inherits Parler, add mode)
    Jeter = 6,     ///< -er, t doubled before a mute ending (inherits Parler, add mode)
    Placer = 7,    ///< -er, c becomes ç before a and o (inherits Parler, add mode)
    Manger = 8,    ///< -er, g becomes ge before a and o (inherits Parler, add mode)
    Dormir = 9,    ///< -ir without -iss-, short stem in the singular: irregular (inherits Finir,
                   ///< clear mode)
    Faillir = 10,  ///< as Dormir, the present archaic and the imperative not in use (inherits
                   ///< Dormir, add mode)
};

/// One verb of the generated dictionary.
struct FrenchVerb {
    std::string name;  ///< the infinitive, UTF-8
    FrenchClass type;
};

/// The tense ids of the generated language, in the order of its tense list.
enum FrenchTense {
    kFrenchPresent = 1,
    kFrenchImperfect = 2,
    kFrenchSimplePast = 3,
    kFrenchFuture = 4,
    kFrenchConditional = 5,
    kFrenchSubjunctive = 6,
    kFrenchImperfectSubjunctive = 7,
    kFrenchImperative = 8,
    kFrenchInfinitive = 9,
    kFrenchPresentParticiple = 10,
    kFrenchPastParticiple = 11,
};

/// The name of the language in the generated file.
inline constexpr const char* kFrenchLanguageName = "Invented French";

/// The `count` verbs of the generated dictionary in the order they are written: made-up,
/// French-looking and unique, the classes mixed in fixed proportions. The same count always
/// gives the same verbs, and a smaller count gives the first verbs of a larger one.
std::vector<FrenchVerb> FrenchVerbs(int count);

/// The whole language definition with the dictionary of `FrenchVerbs(count)`, UTF-8.
std::string FrenchLikeDefinitionText(int count);

/// The definition of `count` verbs as "french-like-<count>.xml" in `folder`, written there once;
/// later calls reuse the file.
std::filesystem::path FrenchLikeDefinition(const std::filesystem::path& folder, int count);

}  // namespace parlan::bench

#endif
