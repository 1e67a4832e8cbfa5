#ifndef PARLAN_TESTS_ENGINE_XML_INTERPRETER_TEST_SUPPORT_H
#define PARLAN_TESTS_ENGINE_XML_INTERPRETER_TEST_SUPPORT_H

// Small language definitions written inline for the lookup, interpreter and cell tests, and a
// scratch folder to load them from as files.

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/xml/loader/xml_verb.h"
#include "loader_test_support.h"
#include "platform/text/utf.h"

namespace parlan::xml::itest {

/// A whole document holding the language "L" with `rest` after its info element.
inline std::string Document(std::string_view rest) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<languages><language><info><name>L</name>"
           "</info>" +
           std::string(rest) + "</language></languages>";
}

/// The words element of a language with the part of speech "verbs" (children `verbs`) after
/// `before`, and `after` behind it.
inline std::string Words(std::string_view verbs, std::string_view before = {},
                         std::string_view after = {}) {
    return "<words>" + std::string(before) + "<verbs published='yes'>" + std::string(verbs) +
           "</verbs>" + std::string(after) + "</words>";
}

/// A loader that has read `xml`, selected "L" and then the part of speech `partOfSpeech`.
inline std::unique_ptr<TXMLVerb> Load(const std::string& xml,
                                      std::u16string_view partOfSpeech = u"verbs") {
    auto verb = std::make_unique<TXMLVerb>();
    verb->LoadXml(xml, "test.xml");
    verb->LoadLanguage(u"L", u"");
    verb->SelectPartOfSpeech(partOfSpeech);
    return verb;
}

/// The folder of the interpreter's fixture files in the source tree.
inline std::filesystem::path DataFolder() {
    const char* source = std::getenv("PARLAN_TEST_SOURCE_DIR");
    const std::filesystem::path root = source != nullptr ? source : PARLAN_SOURCE_DIR;
    return root / "tests" / "engine" / "xml" / "data" / "interpreter";
}

/// UTF-16 of a UTF-8 literal.
inline std::u16string U(std::string_view utf8) {
    return text::toUtf16(utf8);
}

using parlan::xml::testing::MessageOf;
using parlan::xml::testing::U8;

}  // namespace parlan::xml::itest

#endif
