#ifndef PARLAN_TESTS_ENGINE_XML_INTERPRETER_REFERENCE_H
#define PARLAN_TESTS_ENGINE_XML_INTERPRETER_REFERENCE_H

// The rule interpreter written the plain way, as the format describes it: every step is found
// by scanning the compiled step text for every step number up to the step count and every
// command letter, every rule function walks the items of its part of speech in the document,
// and every transducer step is matched anew for each form. The engine's indexed interpreter is
// checked against it on generated definitions.

#include <string>
#include <string_view>

#include "engine/xml/parlan_xmlverb.h"

namespace parlan::xml::reference {

/// RunSteps by plain scans.
std::u16string RunSteps(TXMLVerb& verb);

/// ReplaceRoot as the format gives it: one reference or one "%root" per round.
std::u16string ReplaceRoot(std::u16string_view text, std::u16string_view root);

}  // namespace parlan::xml::reference

#endif
