/*
 * Walks a late-bound object model from a root collection down through languages, their references,
 * places, parts of speech, words, tense lists, tenses and morphology, reading each named property
 * and dropping its value. Every level sits inside its own tolerate, so an automation error
 * abandons only the branch it happens in, while any other exception leaves the walk. Each
 * language's ActiveWord is set to a part of speech and then a word before its properties and tense
 * names are read, so those reads depend on the two puts coming first. WalkLimits and fixed caps of
 * 8 and 4 bound every count.
 */
#ifndef PARLAN_FUZZ_OBJECT_MODEL_WALK_H
#define PARLAN_FUZZ_OBJECT_MODEL_WALK_H

// Reads every member of the object model below a root, late-bound, the way a client browsing a
// language extension would; failures of single members are what clients see and are ignored.
// The counts bound the walk so that one input cannot take unbounded time.

#include <algorithm>
#include <cstdint>

#include "platform/automation/client.h"

namespace parlan::fuzzing {

// Caps per level; with the defaults at most 3 × 3 × 12 × 40 × 4 = 17280 tenses are read for one
// input.
struct WalkLimits {
    int32_t languages = 3;
    int32_t partsOfSpeech = 3;
    int32_t words = 12;
    int32_t tenses = 40;
};

// Only ole::AutomationError is swallowed; any other exception still leaves the walk and reaches
// the caller.
template <class F>
void tolerate(F&& f) {
    try {
        f();
    } catch (const ole::AutomationError&) {
    }
}

// Each name is read in its own tolerate, so one failing property does not stop the names after it.
inline void readAll(const ole::Object& o, std::initializer_list<const char16_t*> names) {
    for (const char16_t* name : names) tolerate([&] { o.get(name); });
}

inline void walkObjectModel(const ole::Object& root, const WalkLimits& limits = {}) {
    int32_t languages = 0;
    // If Count fails, languages stays 0; a zero or negative count makes the loop below run no
    // times.
    tolerate([&] { languages = root.get(u"Count").toInt(); });
    readAll(root, {u"ListColor", u"filter", u"Copyright"});
    // Asks GetIndex with a string argument, not an index; only whether the call completes matters
    // here.
    tolerate([&] { root.get(u"GetIndex", {ole::Arg(u"xx")}); });
    for (int32_t l = 0; l < std::min(languages, limits.languages); ++l) {
        tolerate([&] {
            const ole::Object language = root.getObject(u"Item", {l});
            readAll(language, {u"Name", u"id", u"silcode", u"population", u"family", u"NLSlangid",
                               u"NLSsortid", u"issorted", u"NLSsublangid", u"HTML", u"date",
                               u"summary", u"isRTL"});
            // Nested so that failing references or places leave the parts of speech and morphology
            // of the language still walked.
            tolerate([&] {
                const ole::Object books = language.getObject(u"References");
                const int32_t n = std::min(books.get(u"Count").toInt(), 8);
                for (int32_t b = 0; b < n; ++b)
                    readAll(books.getObject(u"Item", {b}),
                            {u"Author", u"Name", u"Edition", u"PrintYear", u"ISBN"});
            });
            tolerate([&] {
                const ole::Object countries = language.getObject(u"Wherespoken");
                const int32_t n = std::min(countries.get(u"Count").toInt(), 8);
                for (int32_t c = 0; c < n; ++c)
                    readAll(countries.getObject(u"Item", {c}), {u"Name"});
            });
            // Not wrapped: if PartsOfSpeech or its Count fails, the rest of this language,
            // morphology included, is skipped.
            const ole::Object parts = language.getObject(u"PartsOfSpeech");
            const int32_t partCount = std::min(parts.get(u"Count").toInt(), limits.partsOfSpeech);
            for (int32_t p = 0; p < partCount; ++p) {
                tolerate([&] {
                    const ole::Object part = parts.getObject(u"Item", {p});
                    readAll(part, {u"Name", u"id"});
                    const ole::Object words = part.getObject(u"Words");
                    const int32_t wordCount = std::min(words.get(u"Count").toInt(), limits.words);
                    // ActiveWord is fetched once per part and set to index p; if this put fails,
                    // every word of the part is skipped.
                    const ole::Object active = language.getObject(u"ActiveWord");
                    active.put(u"partofspeechid", ole::Arg(p));
                    for (int32_t w = 0; w < wordCount; ++w) {
                        tolerate([&] {
                            const ole::Object word = words.getObject(u"Item", {w});
                            readAll(word, {u"Name", u"NameW", u"ty", u"IsCommon"});
                            // Names the active word after the listed word, so the reads that
                            // follow describe that word.
                            active.put(u"Name", ole::Arg(word.get(u"Name").toString()));
                            readAll(active, {u"typeid", u"VerbExists", u"TensesRaw", u"NameW",
                                             u"extrainfo"});
                            const ole::Object list = active.getObject(u"TenseNames");
                            const int32_t entries =
                                std::min(list.get(u"Count").toInt(), limits.tenses);
                            for (int32_t e = 0; e < entries; ++e) {
                                tolerate([&] {
                                    const ole::Object entry = list.getObject(u"Item", {e});
                                    readAll(entry, {u"Name", u"indent", u"Inflections"});
                                    const ole::Object tenses = entry.getObject(u"Tenses");
                                    // At most four tenses per entry, whatever WalkLimits says.
                                    const int32_t n = std::min(tenses.get(u"Count").toInt(), 4);
                                    for (int32_t t = 0; t < n; ++t) {
                                        tolerate([&] {
                                            const ole::Object tense =
                                                tenses.getObject(u"Item", {t});
                                            readAll(tense, {u"HTML", u"Count", u"ColCount"});
                                            // Col and ColHTML are indexed properties, asked at row
                                            // and column 1.
                                            tolerate([&] { tense.get(u"Col", {1, 1}); });
                                            tolerate([&] { tense.get(u"ColHTML", {1, 1}); });
                                        });
                                    }
                                });
                            }
                        });
                    }
                });
            }
            tolerate([&] {
                const ole::Object morphology = language.getObject(u"Morphology");
                // An inflection is written before reading, so the reads run on a value set by this
                // walk.
                morphology.put(u"Inflection", ole::Arg(u"x"));
                readAll(morphology, {u"Inflection", u"NextWord", u"IsImplemented"});
                readAll(morphology.getObject(u"Guesses"), {u"Count"});
            });
        });
    }
}

}  // namespace parlan::fuzzing

#endif
