#ifndef PARLAN_ENGINE_XML_LOADER_STEP_INDEX_H
#define PARLAN_ENGINE_XML_LOADER_STEP_INDEX_H

// Compiled step texts and their indexes. A compiled step text is the string of steps
// "%d%s%s[%s]{%s}/" (tense id, command letter, "!%.3d" step number, mask, text) of one verb
// type. The texts are kept exactly as compiled; the index answers the same questions as a
// scan of the text, in constant time, because the interpreter asks for every tense, step
// number and command letter of a conjugation.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/memory/cache_blocks.h"

namespace parlan::xml {

// A definition's compiled programs, their steps and indexes are kept for as long as it is loaded
// and are made a few at a time while its words are conjugated: they live in the cache blocks.
template <typename T>
using CacheVector = memory::CacheVector<T>;

/// The mask and the two text parts of a compiled step: views into the compiled text of the
/// index that holds them, which outlives the index.
struct TStepParts {
    std::u16string_view mask;
    std::u16string_view part1;
    std::u16string_view part2;
};

/// Finds the step of `key` in a compiled step text and splits it; false, with the three
/// outputs empty, when there is none.
bool FindStep(std::u16string_view key, std::u16string_view compiled, std::u16string& mask,
              std::u16string& part1, std::u16string& part2);

/// The step key of tense `tense`, command letter `letter` and step number `number`: "%d%s!%.3d".
std::u16string StepKey(std::int32_t tense, char16_t letter, std::int32_t number);
/// Appends StepKey(tense, letter, number) to out.
void AppendStepKey(std::u16string& out, std::int32_t tense, char16_t letter, std::int32_t number);

/// Most forms one tense is conjugated with. A tense that claims more (real tenses have a few
/// dozen at most) is conjugated for its first `kMaxForms` forms, so that a malformed `forms`
/// attribute cannot make one tense text gigabytes long.
inline constexpr std::int32_t kMaxForms = 1024;

/// One piece of a split step text (see `TSplitText`).
struct TTextPiece {
    enum class Kind : std::uint8_t {
        Literal,        // `length` code units of the text from `at`, copied as they stand
        Root,           // "%root%": the whole root
        RootCharacter,  // "%root[n]%": character `n` of the root (n of 0 and below: the first)
        Tab,            // "%tab%": one TAB
    };
    Kind kind;
    std::uint32_t at = 0;
    std::uint32_t length = 0;
    std::int32_t n = 0;
};

/// A step text split once into the pieces that substituting it appends, so that a form is
/// built by appending pieces instead of rewriting the text mark by mark for every form of
/// every word. Only texts whose every "%" opens "%root%", "%tab%" or "%root[n]%" (n a decimal
/// number) are split, and where a "%root[n]%" occurs no literal holds a bracket (each such mark
/// is found by the first "[" and "]" of the whole text). Other texts (rule-function calls, a
/// lone "%") keep `split` false and are substituted in full at run time. What the pieces cannot
/// see, the root and the form the text is added to, the interpreter checks before using them,
/// and afterwards that no "root" follows a "%tab%" or "%root[n]%" in the result: the mark's
/// closing "%" and that "root" read as another mark to the rewrites.
struct TSplitText {
    /// The text holds a "%", so substituting it may change it.
    bool marks = false;
    /// The text holds a "#", a variable reference to be resolved in the finished form.
    bool references = false;
    /// The pieces give the substitution (when the interpreter's checks pass).
    bool split = false;
    /// Code units of the literals and tabs: all of the result but the root's.
    std::uint32_t fixedLength = 0;
    /// "%root%" pieces.
    std::uint32_t roots = 0;
    /// "%root[n]%" pieces; where there are any, brackets in the root or the form matter.
    std::uint32_t rootCharacters = 0;
    /// "%tab%" and "%root[n]%" pieces, whose following text the interpreter checks.
    std::uint32_t checks = 0;
    CacheVector<TTextPiece> pieces;
};

/// Most "%tab%" and "%root[n]%" marks a split text holds; a text with more (real ones have one
/// or two) is left to the general substitution, so the interpreter's checks need no allocation.
inline constexpr std::uint32_t kMaxSplitChecks = 16;

/// `text` split into pieces as `TSplitText` describes.
TSplitText SplitStepText(std::u16string_view text);

/// One step of a tense's program: its command letter and number, its parts, and what of them
/// can be worked out before any word is conjugated.
struct TStepRef {
    // The flags sit beside the letter: a definition's programs keep thousands of steps.
    char16_t letter;
    /// Every form is selected (an empty mask); see `selected`.
    bool allForms = false;
    /// A T step whose pattern starts with "%root%" matches the root, any other the word.
    bool rootTransducer = false;
    std::int32_t number;
    const TStepParts* parts;
    /// The 0-based forms the mask selects, ascending and below `kMaxForms`; every form when
    /// `allForms`.
    CacheVector<std::int32_t> selected;
    /// The text that A, R and C steps substitute (`parts->part2`), split.
    TSplitText text;
};

/// A tabulable program's HTML table laid out for one number of forms (made and used by the rule
/// interpreter, see `AppendStepTableHtml`).
struct TStepTable;

/// A tense's steps in the order the interpreter runs them (see `TStepIndex::Program`), and
/// whether they can be run form by form instead of step by step.
struct TStepProgram {
    CacheVector<TStepRef> steps;
    /// Highest step number of `steps`, 0 when there are none; the program runs whole only where
    /// the step count reaches it.
    std::int32_t lastNumber = 0;
    /// Every step is a C step whose text is split or holds no "%", and no form is selected by
    /// two of them. Then each form is only
    /// ever written by one step, so the forms can be written one after another straight into the
    /// tense text; the order of the steps changes nothing.
    bool direct = false;
    /// `MakeFormLists` has made `stepsOfForm` and `stepsOfLaterForms` (kept beside the other
    /// flags: a definition keeps thousands of programs).
    mutable bool formListsMade = false;
    /// Where `direct`: the index in `steps` of the step that writes form `i` (0-based), -1 for
    /// none; forms past the end are written by none, unless `everyForm`.
    CacheVector<std::int32_t> stepOfForm;
    /// Where `direct`: the only step has an empty mask and writes every form.
    bool everyForm = false;
    /// Every step is a C or A step whose text is split or holds no "%", or a T step: each form
    /// is then texts, roots, variables and transducer outputs put one after another, which a
    /// table laid out once can show (see `AppendStepTableHtml`). Every direct program is.
    bool tabulable = false;
    /// Every step of a tabulable program, or an R step whose new text holds no "%": the steps that
    /// write each form can then be run on it form after form, building it at the end of the tense
    /// text, with no buffer per form (see `RunStepsInto`). Every tabulable program is.
    bool formwise = false;
    /// Where `formwise`, once `MakeFormLists` made them: the indexes in `steps` of the steps that
    /// pick form `i` (0-based), in their order; forms past the end are picked by those of
    /// `stepsOfLaterForms` alone. Made only for a program that is run form by form, as most are
    /// shown through their table instead.
    mutable CacheVector<CacheVector<std::int32_t>> stepsOfForm;
    mutable CacheVector<std::int32_t> stepsOfLaterForms;
    /// Makes `stepsOfForm` and `stepsOfLaterForms` of a formwise program, once.
    void MakeFormLists() const;
    /// Where `tabulable`: the tense's table, laid out when first asked for and kept with the
    /// program for the number of forms it was asked for last (a tense has the same number of
    /// forms whenever its tense line is the same).
    mutable std::shared_ptr<const TStepTable> table;
};

/// Index of one compiled step text: the answer of `FindStep` for every key, precomputed.
class TStepIndex {
public:
    /// Indexes `compiled`, which must outlive the index: the index reads it where a key is not
    /// indexed, and keeps no copy (the compiled steps' entries, which drop their index whenever
    /// they change, would otherwise be kept twice). A temporary text is refused.
    explicit TStepIndex(std::u16string_view compiled);
    TStepIndex(std::u16string&&) = delete;
    // Programs and the numbered keys point into the index's own maps.
    TStepIndex(const TStepIndex&) = delete;
    TStepIndex& operator=(const TStepIndex&) = delete;

    /// Same answer as `FindStep(key, text, ...)`.
    bool Find(std::u16string_view key, std::u16string& mask, std::u16string& part1,
              std::u16string& part2) const;
    /// The step of `key`, or null; keys holding "/", "[" or "{" are not indexed (see `Find`).
    const TStepParts* Find(std::u16string_view key) const;
    /// The step of tense `tense`, letter `letter` and number `number`, or null.
    const TStepParts* Find(std::int32_t tense, char16_t letter, std::int32_t number) const;

    /// Ascending step numbers that tense `tense` has under any of the letters T, C, A and R.
    std::span<const std::int32_t> StepNumbers(std::int32_t tense) const;

    /// The steps of tense `tense` in the order the interpreter runs them: ascending numbers
    /// from 1, and within a number the letters A, R, C, T, with their masks and texts
    /// compiled. Made on first use and kept with the index, which is dropped whenever its
    /// entry changes.
    std::span<const TStepRef> Program(std::int32_t tense) const { return Compiled(tense).steps; }
    /// `Program` with what is known of it as a whole.
    const TStepProgram& Compiled(std::int32_t tense) const;

    /// The indexed text.
    std::u16string_view Text() const { return text_; }

private:
    std::u16string_view text_;
    /// A key's step, and which of its occurrences gave it while the index is built.
    struct TIndexedStep {
        TStepParts parts;
        bool brace = false;   // the occurrence was followed by "{", so no later one wins
        bool parsed = false;  // the occurrence's step parsed; keys whose did not are dropped
    };
    // Keyed by views into the indexed text, which outlives the index.
    template <typename Key, typename Value>
    using CacheMap = std::unordered_map<Key, Value, std::hash<Key>, std::equal_to<>,
                                        memory::CacheAllocator<std::pair<const Key, Value>>>;
    // A key's hash is not kept in its node (as it would be with std::hash of a string view):
    // every verb type keeps a node for each of its steps, and the keys are short to compare.
    struct KeyHash {
        std::size_t operator()(std::u16string_view key) const noexcept {
            return std::hash<std::u16string_view>()(key);
        }
    };
    std::unordered_map<std::u16string_view, TIndexedStep, KeyHash, std::equal_to<>,
                       memory::CacheAllocator<std::pair<const std::u16string_view, TIndexedStep>>>
        byKey_;
    // The step numbers of every tense, ascending by tense and then by number, beside the tense
    // of each: one pair of arrays rather than a list per tense.
    CacheVector<std::int32_t> numberTenses_;
    CacheVector<std::int32_t> numbers_;
    mutable CacheMap<std::int32_t, TStepProgram> programs_;
    /// The programs of tenses below `kDenseTenses`, by tense id, found without hashing: every
    /// tense of every word asks for its program. Null where not made yet.
    static constexpr std::int32_t kDenseTenses = 64;
    mutable CacheVector<const TStepProgram*> denseByTense_;
};

/// The compiled steps of a part of speech: a list indexed by verb type whose entries are
/// compiled step texts. Entries that were never written are empty; the list is sparse so that
/// a verb type of two billion costs no more than a verb type of two.
class TCompiledSteps {
public:
    /// Number of entries: one more than the largest index made to exist, 0 when empty.
    std::int32_t Count() const { return count_; }
    /// Entry `type`; the empty text for entries never written and for indexes out of range.
    const std::u16string& operator[](std::int32_t type) const;
    /// Removes every entry.
    void Clear();
    /// Extends the list with empty entries until index `type` (not negative) exists.
    void Extend(std::int32_t type);
    /// Appends `step` to entry `type`, which must exist.
    void Append(std::int32_t type, std::u16string_view step);
    /// Replaces entry `type`, which must exist.
    void Set(std::int32_t type, std::u16string text);
    /// The index of entry `type`, built on first use and kept until the entry changes.
    const TStepIndex& Index(std::int32_t type) const;
    /// A program kept with `KeepSteps`, of any verb type and tense, whose steps say what those of
    /// `program` say (the same letters, masks and texts in the same order), or null. Programs of
    /// the same steps make the same table, which the interpreter then lays out once: verb types
    /// often share a tense's endings. What was kept is forgotten whenever an entry changes.
    const TStepProgram* SameSteps(const TStepProgram& program) const;
    /// Keeps `program`, made by an index of this list, for `SameSteps`.
    void KeepSteps(const TStepProgram& program) const;
    /// The indexes (ascending) that hold a non-empty text.
    std::vector<std::int32_t> NonEmpty() const;
    /// Code units in all entries together.
    std::size_t TotalSize() const { return totalSize_; }

private:
    void Forget() {
        lastType_ = -1;
        lastIndex_ = nullptr;
        kept_.clear();
    }

    std::int32_t count_ = 0;
    std::size_t totalSize_ = 0;
    std::map<std::int32_t, std::u16string> texts_;
    mutable std::unordered_map<std::int32_t, std::unique_ptr<TStepIndex>> indexes_;
    /// The index asked for last: a word's tenses are conjugated one after another with the same
    /// verb type. Forgotten whenever an index is dropped.
    mutable std::int32_t lastType_ = -1;
    mutable const TStepIndex* lastIndex_ = nullptr;
    /// The programs kept for `SameSteps`, by a hash of their steps.
    mutable std::unordered_multimap<
        std::size_t, const TStepProgram*, std::hash<std::size_t>, std::equal_to<>,
        memory::CacheAllocator<std::pair<const std::size_t, const TStepProgram*>>>
        kept_;
};

/// Merges the steps of an inherited verb type into an inheriting one as `MergeInheritedSteps`
/// does, given the tense ids of the tense lines in their order; raises `stepCount` as needed.
/// A tense id that the tense lines repeat is merged once: its copies would only add steps
/// under keys that occur before them, which `FindStep` never reaches.
std::u16string MergeSteps(const TStepIndex& inherited, const TStepIndex& own, char16_t mode,
                          const std::vector<std::int32_t>& tenseIds, std::int32_t& stepCount);

}  // namespace parlan::xml

#endif
