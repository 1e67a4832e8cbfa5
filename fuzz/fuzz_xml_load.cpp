// Loads arbitrary bytes as an XML language definition, selects every language and every part
// of speech, and asks the questions the engine asks of a loaded part of speech.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "engine/xml/loader/xml_verb.h"
#include "platform/text/utf.h"

namespace {

constexpr std::size_t kMaxInput = 64 * 1024;

void Exercise(parlan::xml::TXMLVerb& verb) {
    // The queries of the conjugator and the verb object.
    (void)verb.GetWordList(0);
    (void)verb.GetWordList(1);
    (void)verb.GetTenseNameList();
    for (const std::u16string& line : verb.Tenses()) {
        try {
            verb.SelectTense(parlan::StrToInt(parlan::WideField(1, u'\t', line)));
        } catch (const parlan::ConvertError&) {
        }
    }
    // The interpreter's lookups.
    std::u16string mask, part1, part2;
    const std::int32_t steps = verb.MaxStep() < 20 ? verb.MaxStep() : 20;
    for (std::int32_t type = 0; type < 4; ++type) {
        for (std::int32_t step = 1; step <= steps; ++step) {
            for (const char16_t letter : {u'A', u'R', u'C', u'T'}) {
                verb.FindCompiledStep(type, parlan::xml::StepKey(verb.TenseId(), letter, step),
                                      mask, part1, part2);
            }
        }
    }
    try {
        (void)verb.ItemText(verb.PartOfSpeech(), 1, 1);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
    }
}

// The pictures of the information page (the flag came with the selection).
void LoadPictures(parlan::xml::TXMLVerb& verb) {
    const std::int32_t pictures = verb.Info().pictureCount < 4 ? verb.Info().pictureCount : 4;
    for (std::int32_t n = 0; n < pictures; ++n) {
        try {
            verb.LoadPicture(parlan::text::asciiToUtf16(std::to_string(n)));
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > kMaxInput) return 0;
    parlan::xml::TXMLVerb verb;
    try {
        verb.LoadXml(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xml");
    } catch (const parlan::dom::Error&) {
        return 0;
    }
    const std::vector<std::u16string> languages = verb.LanguageNames();
    for (const std::u16string& language : languages) {
        try {
            verb.LoadLanguage(language, u"");
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const std::exception&) {
            // Malformed language information fails the selection with a message.
            continue;
        }
        LoadPictures(verb);
        const std::u16string all = verb.Info().AllPartsOfSpeech;
        for (std::size_t start = 0; start < all.size();) {
            std::size_t end = all.find(u"\r\n", start);
            if (end == std::u16string::npos) end = all.size();
            const std::u16string line = all.substr(start, end - start);
            start = end + 2;
            try {
                verb.SelectPartOfSpeech(parlan::WideField(0, u'\t', line));
            } catch (const std::bad_alloc&) {
                throw;
            } catch (const std::exception&) {
                // A part of speech that does not load is refused with a message and left empty.
            }
            Exercise(verb);
        }
    }
    return 0;
}
