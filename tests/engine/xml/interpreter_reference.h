#ifndef PARLAN_TESTS_ENGINE_XML_INTERPRETER_REFERENCE_H
#define PARLAN_TESTS_ENGINE_XML_INTERPRETER_REFERENCE_H

// The rule interpreter written the plain way, as the format describes it: every step is found
// by scanning the compiled step text for every step number up to the step count and every
// command letter, every rule function walks the items of its part of speech in the document,
// and every transducer step is matched anew for each form. The engine's indexed interpreter is
// checked against it on generated definitions.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/loader/xml_verb.h"

namespace parlan::xml::reference {

/// RunSteps by plain scans.
std::u16string RunSteps(TXMLVerb& verb);

/// Substitute as the format gives it: the root marks, the tabs, then the rule functions.
std::u16string Substitute(TXMLVerb& verb, const std::u16string& text, std::int32_t form);

/// ResolveAllReferences as the format gives it: one reference per round, each round a new text,
/// and past the bounds every "#" removed with the character after it.
std::u16string ResolveAllReferences(TXMLVerb& verb, const std::u16string& text);

/// ReplaceRoot as the format gives it: one reference or one "%root" per round.
std::u16string ReplaceRoot(std::u16string_view text, std::u16string_view root);

/// CellHtml as the format gives it: the cell cut out of its row, turned into a slash list, and
/// every variant of it through FormMarkers and the transliteration tables.
std::u16string CellHtml(const TXMLVerb& verb, std::u16string_view row, std::int32_t column);

/// A tense text as an HTML table the way the verb object asks for it cell by cell: the row count,
/// the widest row's cell count, then every row cut out of the text again for every cell.
std::u16string TenseHtml(const TXMLVerb& verb, std::u16string_view text);

/// ApplyChecks trying the pattern of every rule that is not private, in order, each with the
/// lookup's shared budget; past that budget what the rules did is undone.
bool ApplyChecks(TXMLVerb& verb, TVerb& record);

/// The dictionary item LookupItems takes for `word` (0 or more; -1 for none) found among every
/// line of exactly that word, without a search; `choose` is asked as LookupItems asks it.
std::int32_t LookupItem(
    const TXMLVerb& verb, std::u16string_view word, std::int32_t homographNumber,
    const std::function<std::int32_t(const std::vector<std::u16string>&)>& choose);

/// The rule lines of a group read from the document on every call.
bool LoadRules(const TXMLVerb& verb, std::u16string_view group, std::vector<std::u16string>& rules);

}  // namespace parlan::xml::reference

#endif
