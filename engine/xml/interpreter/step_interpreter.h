#ifndef PARLAN_ENGINE_XML_INTERPRETER_STEP_INTERPRETER_H
#define PARLAN_ENGINE_XML_INTERPRETER_STEP_INTERPRETER_H

// The rule interpreter of the XML backend: runs the compiled rule steps of the current word's
// verb type for one tense on a row of forms and hands the result out as a tense text, every
// form followed by "/" and the cells of a form separated by TAB.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/xml/loader/step_index.h"
#include "engine/xml/loader/xml_verb.h"

namespace parlan::xml {

/// Longest text a step may make of a form (and a substitution of a text), in code units.
/// Steps only ever add word endings and pronouns, so a form near this size comes from rules
/// that feed on themselves; the conjugation then fails with "Range check error" instead of
/// spending ever more time and memory. The cells shown are limited to 255 anyway.
inline constexpr std::size_t kMaxFormLength = 8192;

/// Most rule-function calls one substitution expands. An item whose text calls itself (or a
/// ring of such items) would otherwise expand for ever; the calls past the bound stay in the
/// text as they stand, as an unclosed call does.
inline constexpr std::int32_t kMaxRuleCalls = 1024;

/// Most rounds of "#" reference resolution on one text. Variables whose values refer to each
/// other in a cycle never settle; once this many rounds have run (or the text has outgrown
/// `kMaxFormLength`), the references still left are removed, as references to variables that
/// do not exist are. Real definitions settle in a handful of rounds.
inline constexpr std::int32_t kMaxReferenceRounds = 256;

/// Selects `tenseId`, optionally looks `word` up first, and answers the tense text.
std::u16string Conjugate(TXMLVerb& verb, std::int32_t tenseId, std::u16string_view word,
                         bool lookup);
/// `Conjugate` into `out`, whose buffer it reuses; `out` is undefined when it raises.
void ConjugateInto(TXMLVerb& verb, std::int32_t tenseId, std::u16string_view word, bool lookup,
                   std::u16string& out);

/// Runs the steps of the current tense for the current word; empty when there is no current
/// tense, the root is empty or the verb type is below 1.
std::u16string RunSteps(TXMLVerb& verb);
/// `RunSteps` into `out`, whose buffer it reuses; `out` is undefined when it raises.
void RunStepsInto(TXMLVerb& verb, std::u16string& out);

/// `text` with the root, single root characters, "%tab%" and the rule-function calls of every
/// part of speech put in; `form` is the 1-based form number that "i" stands for in calls.
std::u16string Substitute(TXMLVerb& verb, std::u16string_view text, std::int32_t form);
/// `Substitute` into `out`, whose buffer it reuses; `text` must not be `out`.
void SubstituteInto(TXMLVerb& verb, std::u16string_view text, std::int32_t form,
                    std::u16string& out);

/// `text` with every "%root%" replaced by `root` and every "%root[n]%" by its n-th character.
std::u16string ReplaceRoot(std::u16string_view text, std::u16string_view root);

/// `text` with its first call "%name(id,type)%" replaced by the text of the item it names;
/// unchanged when the call has no ")".
std::u16string CallRuleFunction(TXMLVerb& verb, std::u16string_view text, std::u16string_view name,
                                std::int32_t form);

/// `text` with its first "#" reference (and every other occurrence of it) replaced by the
/// variable's value, or removed when there is no such variable.
std::u16string ResolveReferences(TXMLVerb& verb, std::u16string_view text);

/// `ResolveReferences` repeated while a "#" is left, within `kMaxReferenceRounds`.
std::u16string ResolveAllReferences(TXMLVerb& verb, std::u16string_view text);

}  // namespace parlan::xml

#endif
