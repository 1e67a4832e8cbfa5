#ifndef PARLAN_TESTS_ENGINE_XML_LOADER_TEST_SUPPORT_H
#define PARLAN_TESTS_ENGINE_XML_LOADER_TEST_SUPPORT_H

// Small fixtures for the loader tests: language definitions written inline.

#include <memory>
#include <string>
#include <string_view>

#include "engine/xml/loader/xml_verb.h"
#include "platform/text/utf.h"

namespace parlan::xml::testing {

/// A language element named `name` with `info` inside its info element and `rest` after it.
inline std::string Language(std::string_view name, std::string_view info = {},
                            std::string_view rest = {}) {
    return "<language><info><name>" + std::string(name) + "</name>" + std::string(info) +
           "</info>" + std::string(rest) + "</language>";
}

/// A whole document with the given children of the root.
inline std::string Document(std::string_view children) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages>" + std::string(children) +
           "</languages>";
}

/// A loader that has read `xml` (a whole document).
inline std::unique_ptr<TXMLVerb> Loaded(const std::string& xml) {
    auto verb = std::make_unique<TXMLVerb>();
    verb->LoadXml(xml, "test.xml");
    return verb;
}

/// A loader with the one language "L" of `info`/`rest` selected.
inline std::unique_ptr<TXMLVerb> Selected(std::string_view info, std::string_view rest = {},
                                          std::u16string_view partOfSpeech = {}) {
    auto verb = Loaded(Document(Language("L", info, rest)));
    verb->LoadLanguage(u"L", partOfSpeech);
    return verb;
}

/// UTF-8 of a UTF-16 text, for failure messages.
inline std::string U8(std::u16string_view s) {
    return text::toUtf8(s);
}

/// The message of the exception `f` throws, or "(no exception)".
template <typename F>
std::string MessageOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no exception)";
}

}  // namespace parlan::xml::testing

#endif
