#ifndef PARLAN_ENGINE_XML_INTERPRETER_STEP_TABLE_HTML_H
#define PARLAN_ENGINE_XML_INTERPRETER_STEP_TABLE_HTML_H

// The table fast path of the rule interpreter: the HTML table of a tabulable step program, laid
// out once for a number of forms with slots that every word fills (TTableTemplate, MakeStepTable),
// and written from it for the current word (AppendStepTableHtml, WriteStepTableHtml).

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/loader/step_index.h"
#include "engine/xml/loader/xml_verb.h"
#include "platform/memory/cache_blocks.h"

namespace parlan::xml {

/// Where a text goes whose length is known before it is written: `Room(length)` answers a place
/// for exactly `length` characters, and the writer then fills every one of them. A table can so be
/// written straight into the string that is handed out, with no copy between.
class TTextRoom {
public:
    virtual char16_t* Room(std::size_t length) = 0;

protected:
    TTextRoom() = default;
    TTextRoom(const TTextRoom&) = default;
    TTextRoom& operator=(const TTextRoom&) = default;
    ~TTextRoom() = default;
};

/// The room at the end of a string: appending.
class TAppendRoom final : public TTextRoom {
public:
    explicit TAppendRoom(std::u16string& text) : text_(text) {}
    char16_t* Room(std::size_t length) override {
        const std::size_t start = text_.size();
        text_.resize(start + length);
        return text_.data() + start;
    }

private:
    std::u16string& text_;
};

/// One part of a form whose table is laid out before the word is known: text as it stands, or
/// slot `slot`, which every word fills with a text of its own (its root, a variable's value).
struct TFormPart {
    std::u16string_view text;
    std::int32_t slot = -1;  ///< -1 for text
};

/// The table `AppendTenseHtml` writes for a tense text of forms made of texts and slots, laid
/// out once: a word's table is then a few copies, with no tense text made and scanned again. The
/// layout holds only where the slots' texts take no part in it, so a word whose slot texts hold a
/// character the table writer treats specially (a marker, ";", TAB, "/", "\\", "}") is left to
/// `AppendTenseHtml`, as is every table under an input table that rewrites text.
class TTableTemplate {
public:
    /// Most slots a template has.
    static constexpr std::size_t kMaxSlots = 16;
    /// Most characters of text a template keeps. Real tables are a few hundred; a definition
    /// whose table would be far larger (a thousand forms of thousands of cells) has its table
    /// written through the tense text each time instead of keeping it.
    static constexpr std::size_t kMaxLength = std::size_t{1} << 16;

    /// Lays out the table of `forms`, each followed by "/" in the tense text. False where no
    /// layout holds for every word: a form holds "\\", "}" or "/" (which the input table or the
    /// rows take apart), a cell has more than 255 characters or variants whatever its slots hold
    /// (the writer fails), a slot is not below `kMaxSlots`, or the text passes `kMaxLength`.
    bool Compile(std::span<const std::vector<TFormPart>> forms);

    /// Appends the table with slot `i` filled with `values[i]`. False, with `html` unchanged,
    /// where the layout may not be what the writer makes of these texts: a value holds a special
    /// character, or a cell may grow past 255 characters.
    bool AppendTo(std::span<const std::u16string_view> values, std::u16string& html) const;
    /// The same table written into `room`, which is asked for its length once the values are
    /// found to fit; false, with `room` never asked, where `AppendTo` answers false.
    bool WriteTo(std::span<const std::u16string_view> values, TTextRoom& room) const;

private:
    class Layout;
    struct Piece {
        std::uint32_t at;      // constant text from `constants_`, where `slot` is -1
        std::uint32_t length;  // its length
        std::int32_t slot;
    };
    memory::CacheString<char16_t> constants_;
    // The constants once laid out, when every character is below U+0100 (then `constants_` is
    // empty).
    memory::CacheVector<unsigned char> narrowConstants_;
    bool narrow_ = false;
    memory::CacheVector<Piece> pieces_;
    std::size_t fixedLength_ = 0;
    std::size_t slots_ = 0;
    std::array<std::uint32_t, kMaxSlots> uses_{};
    // The longest cell's characters besides its slots, and the most times a cell holds each
    // slot: together a bound on every cell's length that is checked once per table.
    std::size_t longestCellFixed_ = 0;
    std::array<std::uint32_t, kMaxSlots> mostCellUses_{};
};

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
