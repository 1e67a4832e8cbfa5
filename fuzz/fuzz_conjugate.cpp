// Loads arbitrary bytes as an XML language definition and, for every language and part of
// speech, looks words up the ways the engine does and conjugates every tense of them, reading
// every cell as HTML. Errors with a message are expected; crashes, hangs and runaway memory
// are not. The numbers of languages, words, tenses and cells are capped so that one input
// stays a bounded amount of work.

#include <cstddef>
#include <cstdint>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "engine/xml/loader/xml_verb.h"
#include "platform/text/convert.h"

namespace {

constexpr std::size_t kMaxInput = 16 * 1024;
constexpr std::size_t kMaxLanguages = 2;
constexpr std::size_t kMaxPartsOfSpeech = 3;
constexpr std::size_t kMaxWords = 4;
constexpr std::size_t kMaxTenses = 12;
constexpr std::int32_t kMaxRows = 24;
constexpr std::int32_t kMaxColumns = 4;

using parlan::xml::TXMLVerb;

// Runs `f`, letting through only running out of memory: every other failure is one of the
// engine's messages about the data.
template <typename F>
void Guarded(F&& f) {
    try {
        f();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
}

void ConjugateEveryTense(TXMLVerb& verb, const std::u16string& word) {
    std::size_t tenses = 0;
    const std::vector<std::u16string> lines = verb.Tenses();
    for (const std::u16string& line : lines) {
        if (++tenses > kMaxTenses) break;
        const std::optional<std::int32_t> id =
            parlan::TryStrToInt(parlan::WideField(1, u'\t', line));
        if (!id) continue;
        Guarded([&] {
            const std::u16string text = parlan::xml::Conjugate(verb, *id, word, false);
            const std::int32_t rows = parlan::CountSlashes(text);
            for (std::int32_t r = 1; r <= rows && r <= kMaxRows; ++r) {
                const std::u16string row = parlan::PathItem(text, r);
                for (std::int32_t c = 0; c < kMaxColumns; ++c)
                    Guarded([&] { (void)parlan::xml::CellHtml(verb, row, c); });
            }
        });
    }
}

void ExercisePartOfSpeech(TXMLVerb& verb) {
    std::vector<std::u16string> words;
    for (std::size_t i = 0; i < verb.Items().size() && words.size() < kMaxWords; ++i)
        words.push_back(parlan::WideField(0, u'\t', verb.Items()[i]));
    // A homograph number, a word the checks alone may make conjugable, and nothing.
    if (!words.empty()) {
        words.push_back(u"2@" + words.front());
        words.push_back(words.front() + u"ar");
    }
    words.push_back(u"");

    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::u16string& word = words[i];
        bool found = false;
        Guarded([&] {
            // The word list addresses entries by position; the active word is searched.
            if (i < kMaxWords)
                parlan::xml::FindVerb(verb, word, static_cast<std::int32_t>(i), found);
            parlan::xml::FindVerb(verb, word, -1, found);
        });
        Guarded([&] {
            std::int32_t cls = 0;
            std::u16string text;
            parlan::xml::TransliterateForm(verb, word, false, cls, text);
            parlan::xml::TransliterateForm(verb, word, true, cls, text);
        });
        ConjugateEveryTense(verb, word);
    }
    // The same through a lookup inside the conjugation.
    if (!verb.Tenses().empty() && !words.empty()) {
        const std::optional<std::int32_t> id =
            parlan::TryStrToInt(parlan::WideField(1, u'\t', verb.Tenses().back()));
        if (id) Guarded([&] { (void)parlan::xml::Conjugate(verb, *id, words.front(), true); });
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    TXMLVerb verb;
    try {
        verb.LoadXml(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        return 0;
    }
    const std::vector<std::u16string> languages = verb.LanguageNames();
    for (std::size_t l = 0; l < languages.size() && l < kMaxLanguages; ++l) {
        try {
            verb.LoadLanguage(languages[l], u"");
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            continue;
        }
        const std::u16string all = verb.Info().AllPartsOfSpeech;
        std::size_t parts = 0;
        for (std::size_t start = 0; start < all.size() && parts < kMaxPartsOfSpeech; ++parts) {
            std::size_t end = all.find(u"\r\n", start);
            if (end == std::u16string::npos) end = all.size();
            const std::u16string name = parlan::WideField(0, u'\t', all.substr(start, end - start));
            start = end + 2;
            Guarded([&] { verb.SelectPartOfSpeech(name); });
            ExercisePartOfSpeech(verb);
        }
    }
    return 0;
}
