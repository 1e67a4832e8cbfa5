#ifndef PARLAN_ENGINE_XML_INTERPRETER_WORD_LOOKUP_H
#define PARLAN_ENGINE_XML_INTERPRETER_WORD_LOOKUP_H

// Word lookup of the XML backend: turns the text a client names into the current word (its
// preprocessed text, root, verb type and dictionary data), choosing among homographs and
// running the check rules of the part of speech, which may give a word that is not in the
// dictionary a verb type, rewrite its root and set "#" variables for the rule interpreter.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/loader/xml_verb.h"

namespace parlan::xml {

/// Work units (see `TTransducer`) that the check rules of one lookup may spend together. One
/// runaway rule stops at the transducer's per-match limit, but ten thousand of them would still
/// take minutes; past this sum the remaining rules are not tried and the lookup answers as for a
/// word that no rule matches. The samples and the generated benchmark definitions spend at most a
/// few thousand units on a lookup, so sixteen million (sixteen runaway rules, a fraction of a
/// second) is far above any real definition.
inline constexpr std::int64_t kLookupWorkBudget = 16'000'000;

/// Picks one of several dictionary entries of one word: given one line per entry, "word" TAB
/// "context", in dictionary order, it answers the 1-based number of the entry (0 for none).
using THomographChooser = std::function<std::int32_t(const std::vector<std::u16string>& entries)>;

/// The engine's own choice: the modal dialog `TMultipleVerb` (loaded from the dialog library
/// beside the engine) when a Qt widget application runs in the process and this is its GUI
/// thread, else the first entry (as a console build does).
std::int32_t ChooseHomograph(const std::vector<std::u16string>& entries);

/// Looks `word` up ("n@word" names the n-th homograph; `index` >= 0 takes that dictionary
/// entry without a search) and runs the checks; answers the verb type, 0 when not conjugable.
std::int32_t FindVerb(TXMLVerb& verb, std::u16string_view word, std::int32_t index, bool& found);

/// `FindVerb` that asks `choose` (empty: `ChooseHomograph`) when a word has several entries.
std::int32_t FindVerb(TXMLVerb& verb, std::u16string_view word, std::int32_t index, bool& found,
                      const THomographChooser& choose);

/// The verb type that `FindVerb` would answer for `word` and `index`, found without making it
/// the current word: the current word, its variables and what is kept under it stay as they
/// are, so the tenses of the active word are never conjugated from another word's entry.
std::int32_t WordType(TXMLVerb& verb, std::u16string_view word, std::int32_t index);

/// `text` after the language's preprocess pairs, each position taking the first key found there.
std::u16string Preprocess(const TXMLVerb& verb, std::u16string_view text);

/// Finds the dictionary entry of `record.word` (or takes entry `index` when it is 0 or more)
/// and fills the record's dictionary fields from it; false when none was found.
bool LookupItems(TXMLVerb& verb, TVerb& record, std::int32_t index,
                 const THomographChooser& choose = {});

/// Copies checks, item transducer, variable assignments, verb type and tense mask of dictionary
/// item `index` into `record`; word and root stay.
void FillCurrentWord(const TXMLVerb& verb, TVerb& record, std::int32_t index);

/// Fills `rules` with one rule line per child of words/<part of speech>/rules/<group>; false
/// when the group is missing or empty. A part of speech without rules fails the call.
bool LoadRules(const TXMLVerb& verb, std::u16string_view group, std::vector<std::u16string>& rules);

/// Runs the "check" rules on `record`; false only when the part of speech has no usable group.
bool ApplyChecks(TXMLVerb& verb, TVerb& record);

/// Index of the rule whose id the record's checks name under `name` ("name=id"); -1 for none.
std::int32_t FindRule(const TVerb& record, std::u16string_view name,
                      const std::vector<std::u16string>& rules);
/// The same through the table's index of ids.
std::int32_t FindRule(const TVerb& record, std::u16string_view name, const TRuleTable& table);

/// Applies a matched rule line: its result type, its root rewrite and its variables; true when
/// it gave the record a verb type.
bool ApplyRuleResult(TXMLVerb& verb, TVerb& record, std::u16string_view rule,
                     std::u16string_view output);

/// Sets one variable from an assignment "name>value", replacing a line of the same name.
void SetVariable(TXMLVerb& verb, std::u16string_view assignment);

/// Applies the "/"-separated assignments in order.
void SetVariables(TXMLVerb& verb, std::u16string_view assignments);

}  // namespace parlan::xml

#endif
