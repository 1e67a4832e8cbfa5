#ifndef PARLAN_ENGINE_XML_INTERPRETER_STEP_TABLE_HTML_H
#define PARLAN_ENGINE_XML_INTERPRETER_STEP_TABLE_HTML_H

// The table fast path of the rule interpreter: the HTML table of a tabulable step program, laid
// out once for a number of forms with slots that every word fills (AppendStepTableHtml).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/loader/step_index.h"

namespace parlan::xml {

// What a form holds of step text as written, roots, root characters, references and transducer
// outputs: enough to bound its length once the word's root, values and outputs are known.
struct TFormSize {
    std::size_t text = 0;
    std::size_t roots = 0;
    std::size_t rootCharacters = 0;
    std::size_t references = 0;
    std::size_t outputs = 0;

    TFormSize& operator+=(const TFormSize& more) {
        text += more.text;
        roots += more.roots;
        rootCharacters += more.rootCharacters;
        references += more.references;
        outputs += more.outputs;
        return *this;
    }
    /// Raises each count to `other`'s where that is larger.
    void Cover(const TFormSize& other) {
        text = std::max(text, other.text);
        roots = std::max(roots, other.roots);
        rootCharacters = std::max(rootCharacters, other.rootCharacters);
        references = std::max(references, other.references);
        outputs = std::max(outputs, other.outputs);
    }
    /// The most characters such a form holds for a root of `rootSize` characters, values of at
    /// most `longestValue` and outputs of at most `longestOutput`.
    std::size_t Length(std::size_t rootSize, std::size_t longestValue,
                       std::size_t longestOutput) const {
        return text + roots * rootSize + rootCharacters + references * longestValue +
               outputs * longestOutput;
    }
};

// What a tabulable program (see `TStepProgram`) makes of a number of forms, laid out as an HTML
// table whose slots each word fills: slot 0 with the root, the next ones with root characters,
// then the values of variables, then the outputs of the transducer steps. What the steps would
// make of a word is then known from a few facts about its root, values and outputs, which
// AppendStepTableHtml checks; wherever they do not hold, the tense goes through its tense text.
struct TStepTable {
    /// The number of forms the table is laid out for.
    std::int32_t forms = 0;
    /// False where no word's table can be laid out so; `table` is then empty.
    bool usable = false;
    TTableTemplate table;
    /// The 0-based root characters of the slots after the root's.
    CacheVector<std::size_t> rootCharacters;
    /// The references ("#" and a character) whose values fill the slots after those.
    CacheVector<std::u16string> references;
    /// The T steps whose outputs fill the last slots, by their index in the program's steps: a
    /// table serves every program of the same steps (see `TCompiledSteps::SameSteps`).
    CacheVector<std::uint32_t> transducers;
    /// Where a "%tab%" or "%root[n]%" may be followed by "root" in the form, depending on the
    /// root: the first `matched` letters of "root" follow the mark, then the whole root
    /// (`wholeRoot`) or root character `index`. The form cannot be built from pieces where the
    /// root goes on spelling "root" there, or ends before it is told.
    struct RootCheck {
        std::size_t index;
        std::uint8_t matched;
        bool wholeRoot;
        /// The root may spell the rest of "root" after the mark.
        bool Spells(std::u16string_view root) const;
    };
    CacheVector<RootCheck> rootChecks;
    /// The most a form holds, over all the steps on it: a bound on its length at every step and
    /// while its references are resolved, which the steps check against `kMaxFormLength`.
    TFormSize formBound;
};

/// Lays out the table of `program` for `count` forms.
std::shared_ptr<const TStepTable> MakeStepTable(const TStepProgram& program, std::size_t count);

/// The table of `program`, one of `code`'s, for `count` forms: the one it keeps, else that of a
/// program of the same steps (`TCompiledSteps::SameSteps`), else one laid out now and kept.
const TStepTable& LaidOutTable(const TCompiledSteps& code, const TStepProgram& program,
                               std::size_t count);

/// Selects `tenseId` and appends to `html` what `AppendTenseHtml` makes of the tense text of the
/// current word, straight from the tense's steps where they allow it: each form written by a
/// step of its own from text, root and variables that the table writer need not look at. False,
/// with `html` unchanged, everywhere else; `ConjugateInto` and `AppendTenseHtml` then give the
/// table or the error.
bool AppendStepTableHtml(TXMLVerb& verb, std::int32_t tenseId, std::u16string& html);

/// `AppendStepTableHtml` writing the table into `room`, which is asked once, for the table's
/// length, and only where the answer is true.
bool WriteStepTableHtml(TXMLVerb& verb, std::int32_t tenseId, TTextRoom& room);

}  // namespace parlan::xml

#endif
