// The table of a tense written straight from its step program: laid out once per program and
// number of forms, as pieces of step text and slots (the template, which writes what
// AppendTenseHtml writes), with the checks a word must pass before the table stands for its
// steps; each word then fills the slots with its root, values and outputs.

#include "engine/xml/interpreter/step_table_html.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/common/parlan_strings.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/step_interpreter_internal.h"
#include "engine/xml/interpreter/tense_markup.h"

namespace parlan::xml {

namespace {

using namespace markup;

// Narrows `text` into `to` (room for its length), one byte a character, in one pass; false, with
// `to` partly written, where a character is not below U+0100.
bool Narrowed(std::u16string_view text, unsigned char* to) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= text.size(); i += 8) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
        // A character is narrow where its high byte is zero.
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_srli_epi16(block, 8), zero)) != 0xFFFF)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to + i), _mm_packus_epi16(block, block));
    }
#endif
    for (; i < text.size(); ++i) {
        if (text[i] >= 0x100) return false;
        to[i] = static_cast<unsigned char>(text[i]);
    }
    return true;
}

// Widens one-byte characters (below U+0100) into `at`; a table's constants are most of its text.
char16_t* PutWidened(char16_t* at, const unsigned char* from, std::size_t count) {
    char16_t* const stop = at + count;
#if defined(__SSE2__)
    // Blocks of sixteen, then eight; the last block of a piece overlaps the one before it
    // rather than go character by character.
    const __m128i zero = _mm_setzero_si128();
    const auto put16 = [&zero](char16_t* to, const unsigned char* bytes16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes16));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + 8), _mm_unpackhi_epi8(bytes, zero));
    };
    const auto put8 = [&zero](char16_t* to, const unsigned char* bytes8) {
        const __m128i bytes = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_unpacklo_epi8(bytes, zero));
    };
    if (count >= 16) {
        for (std::size_t done = 0; done + 16 <= count; done += 16) put16(at + done, from + done);
        if (count % 16 != 0) put16(stop - 16, from + count - 16);
        return stop;
    }
    if (count >= 8) {
        put8(at, from);
        put8(stop - 8, from + count - 8);
        return stop;
    }
#endif
    for (std::size_t i = 0; i < count; ++i) at[i] = from[i];
    return stop;
}

constexpr std::u16string_view kTabText = u"\t";

// Slots of references and transducer outputs are numbered from these while a table is laid
// out, and renumbered once the root characters are all known.
constexpr std::int32_t kFirstReferenceSlot = 1 << 20;
constexpr std::int32_t kFirstOutputSlot = 1 << 21;

// The parts of the text a step adds to its forms, and their size.
struct StepParts {
    std::vector<TFormPart> parts;
    TFormSize size;
    bool brackets = false;  // a literal holds "[" or "]"

    StepParts& operator+=(const StepParts& more) {
        parts.insert(parts.end(), more.parts.begin(), more.parts.end());
        size += more.size;
        brackets = brackets || more.brackets;
        return *this;
    }
};

// The slot of root character `index`, made on first use.
std::int32_t RootCharacterSlot(TStepTable& table, std::size_t index) {
    const auto found = std::find(table.rootCharacters.begin(), table.rootCharacters.end(), index);
    const auto at = static_cast<std::int32_t>(found - table.rootCharacters.begin());
    if (found == table.rootCharacters.end()) table.rootCharacters.push_back(index);
    return 1 + at;
}

// The slot of reference `reference`, made on first use.
std::int32_t ReferenceSlot(TStepTable& table, std::u16string_view reference) {
    const auto found = std::find(table.references.begin(), table.references.end(), reference);
    const auto at = static_cast<std::int32_t>(found - table.references.begin());
    if (found == table.references.end()) table.references.emplace_back(reference);
    return kFirstReferenceSlot + at;
}

constexpr std::u16string_view kRootWord = u"root";

// Where AppendSplit would find "root" after the mark that piece `p` of `pieces` is: false where
// the text alone spells it, so that every word fails so; where the root (or a root character)
// comes before "root" is complete, a check that leaves the words whose root would go on
// spelling it to the general run.
bool CheckRootAfterMark(std::span<const TTextPiece> pieces, std::size_t p,
                        std::u16string_view source, TStepTable& table) {
    std::size_t matched = 0;
    for (std::size_t q = p + 1; q < pieces.size() && matched < kRootWord.size(); ++q) {
        const TTextPiece& next = pieces[q];
        if (next.kind == TTextPiece::Kind::Literal) {
            const std::u16string_view literal = source.substr(next.at, next.length);
            std::size_t k = 0;
            while (k < literal.size() && matched < kRootWord.size() &&
                   literal[k] == kRootWord[matched]) {
                ++k;
                ++matched;
            }
            if (matched == kRootWord.size()) return false;
            if (k < literal.size()) return true;  // spelled otherwise
        } else if (next.kind == TTextPiece::Kind::Tab) {
            return true;
        } else {
            const bool wholeRoot = next.kind == TTextPiece::Kind::Root;
            const std::size_t index =
                wholeRoot || next.n <= 0 ? 0 : static_cast<std::size_t>(next.n) - 1;
            // Most forms of a tense put the same mark before the root: one check serves them.
            const TStepTable::RootCheck check{index, static_cast<std::uint8_t>(matched), wholeRoot};
            if (std::none_of(table.rootChecks.begin(), table.rootChecks.end(),
                             [&check](const TStepTable::RootCheck& known) {
                                 return known.index == check.index &&
                                        known.matched == check.matched &&
                                        known.wholeRoot == check.wholeRoot;
                             }))
                table.rootChecks.push_back(check);
            return true;
        }
    }
    return true;
}

// The parts that `step`, a C or A step of a tabulable program, puts into its forms; false where
// the pieces cannot build them for any word, or where the references in them might not resolve
// one by one into their values.
bool TextStepParts(const TStepRef& step, TStepTable& table, StepParts& out) {
    const std::u16string_view source = step.parts->part2;
    if (source.size() > kMaxFormLength) return false;
    const TSplitText& text = step.text;
    std::vector<TTextPiece> whole;
    std::span<const TTextPiece> pieces = text.pieces;
    if (!text.marks) {
        whole.push_back(
            {TTextPiece::Kind::Literal, 0, static_cast<std::uint32_t>(source.size()), 0});
        pieces = whole;
    } else if (!text.split) {
        return false;
    }
    out.size.text = source.size();
    for (std::size_t p = 0; p < pieces.size(); ++p) {
        const TTextPiece& piece = pieces[p];
        switch (piece.kind) {
            case TTextPiece::Kind::Literal: {
                // A "#" and the character after it, in the same literal and not a "#" itself,
                // are a reference: with no "#" in the root, the values or the outputs, the rounds
                // of resolution then put each value in its place.
                const std::u16string_view literal =
                    std::u16string_view(source).substr(piece.at, piece.length);
                out.brackets =
                    out.brackets || literal.find_first_of(u"[]") != std::u16string_view::npos;
                std::size_t done = 0;
                for (std::size_t hash = literal.find(u'#'); hash != std::u16string_view::npos;
                     hash = literal.find(u'#', done)) {
                    if (hash + 1 >= literal.size() || literal[hash + 1] == u'#') return false;
                    if (hash > done) out.parts.push_back({literal.substr(done, hash - done), -1});
                    out.parts.push_back({{}, ReferenceSlot(table, literal.substr(hash, 2))});
                    ++out.size.references;
                    done = hash + 2;
                }
                if (done < literal.size()) out.parts.push_back({literal.substr(done), -1});
                break;
            }
            case TTextPiece::Kind::Root:
                out.parts.push_back({{}, 0});
                ++out.size.roots;
                break;
            case TTextPiece::Kind::RootCharacter: {
                const std::size_t index = piece.n <= 0 ? 0 : static_cast<std::size_t>(piece.n) - 1;
                out.parts.push_back({{}, RootCharacterSlot(table, index)});
                ++out.size.rootCharacters;
                if (!CheckRootAfterMark(pieces, p, source, table)) return false;
                break;
            }
            case TTextPiece::Kind::Tab:
                out.parts.push_back({kTabText, -1});
                if (!CheckRootAfterMark(pieces, p, source, table)) return false;
                break;
        }
    }
    return true;
}

// The texts a table's slots are filled with: kept for the thread, as views are not worth setting
// up anew for every table. Kept out of line: the compiler looks a thread-local variable up again
// at every use.
[[gnu::noinline]] std::array<std::u16string_view, TTableTemplate::kMaxSlots>& ThreadSlotValues() {
    thread_local std::array<std::u16string_view, TTableTemplate::kMaxSlots> values;
    return values;
}

}  // namespace

bool TStepTable::RootCheck::Spells(std::u16string_view root) const {
    const std::u16string_view rest = kRootWord.substr(matched);
    if (!wholeRoot) return root[index] == rest.front();
    // What follows the root is not looked at: a root shorter than the rest is taken to spell it.
    return root.size() >= rest.size() ? root.starts_with(rest) : rest.starts_with(root);
}

// Lays out the table of `program` for `count` forms.
std::shared_ptr<const TStepTable> MakeStepTable(const TStepProgram& program, std::size_t count) {
    // Kept with the program for as long as the definition is loaded, as its steps are.
    auto table = std::allocate_shared<TStepTable>(memory::CacheAllocator<TStepTable>());
    table->forms = static_cast<std::int32_t>(count);
    std::vector<StepParts> steps(program.steps.size());
    for (std::size_t s = 0; s < program.steps.size(); ++s) {
        const TStepRef& step = program.steps[s];
        if (step.letter == u'T') {
            steps[s].parts.push_back(
                {{}, kFirstOutputSlot + static_cast<std::int32_t>(table->transducers.size())});
            steps[s].size.outputs = 1;
            table->transducers.push_back(static_cast<std::uint32_t>(s));
        } else if (!TextStepParts(step, *table, steps[s])) {
            return table;
        }
    }
    // Each form as the steps leave it, run in their order: a C step starts it afresh, the others
    // add to it. The bound counts every step on the form, those before a C step too.
    std::vector<StepParts> forms(count);
    std::vector<TFormSize> bounds(count);
    // A form past its bounds can never be written from the table, and a table of more parts
    // than a template holds is not kept: giving up on either as soon as it shows keeps what a
    // hostile definition costs here small.
    std::size_t allParts = 0;
    for (std::size_t s = 0; s < program.steps.size(); ++s) {
        const TStepRef& step = program.steps[s];
        const auto add = [&](std::size_t i) {
            // An A step that picks root characters is built from pieces only where the form
            // holds no bracket; where a literal before it holds one, it is substituted in full.
            if (step.letter == u'A' && step.text.rootCharacters > 0 && forms[i].brackets)
                return false;
            if (step.letter == u'C') forms[i] = StepParts();
            forms[i] += steps[s];
            bounds[i] += steps[s].size;
            allParts += steps[s].parts.size();
            // The rounds of resolution are bounded; each resolves one reference at least.
            return bounds[i].text <= kMaxFormLength &&
                   bounds[i].references <= static_cast<std::size_t>(kMaxReferenceRounds) &&
                   allParts <= TTableTemplate::kMaxLength;
        };
        if (step.allForms) {
            for (std::size_t i = 0; i < count; ++i) {
                if (!add(i)) return table;
            }
        } else {
            for (const std::int32_t i : step.selected) {
                if (static_cast<std::size_t>(i) >= count) break;
                if (!add(static_cast<std::size_t>(i))) return table;
            }
        }
    }
    for (const TFormSize& bound : bounds) table->formBound.Cover(bound);
    const auto referenceSlots = static_cast<std::int32_t>(1 + table->rootCharacters.size());
    const auto outputSlots = referenceSlots + static_cast<std::int32_t>(table->references.size());
    if (static_cast<std::size_t>(outputSlots) + table->transducers.size() >
        TTableTemplate::kMaxSlots)
        return table;
    std::vector<std::vector<TFormPart>> parts(count);
    for (std::size_t i = 0; i < count; ++i) {
        parts[i] = std::move(forms[i].parts);
        for (TFormPart& part : parts[i]) {
            if (part.slot >= kFirstOutputSlot) {
                part.slot = part.slot - kFirstOutputSlot + outputSlots;
            } else if (part.slot >= kFirstReferenceSlot) {
                part.slot = part.slot - kFirstReferenceSlot + referenceSlots;
            }
        }
    }
    table->usable = table->table.Compile(parts);
    return table;
}

const TStepTable& LaidOutTable(const TCompiledSteps& code, const TStepProgram& program,
                               std::size_t count) {
    const auto forms = static_cast<std::int32_t>(count);
    if (!program.table || program.table->forms != forms) {
        // Verb types often share a tense's steps (regular endings): their table is laid out once.
        const TStepProgram* const same = code.SameSteps(program);
        if (same != nullptr && same->table && same->table->forms == forms) {
            program.table = same->table;
        } else {
            program.table = MakeStepTable(program, count);
            code.KeepSteps(program);
        }
    }
    return *program.table;
}

bool AppendStepTableHtml(TXMLVerb& verb, std::int32_t tenseId, std::u16string& html) {
    TAppendRoom room(html);
    return WriteStepTableHtml(verb, tenseId, room);
}

bool WriteStepTableHtml(TXMLVerb& verb, std::int32_t tenseId, TTextRoom& room) {
    verb.SelectTense(tenseId);
    const std::int32_t tense = verb.TenseId();
    const TVerb& current = verb.Verb();
    const std::u16string_view root = current.root;
    if (tense < 0 || root.empty() || current.verbType < 1 ||
        current.verbType >= verb.Code().Count() || !verb.Ime().IsIdentity())
        return false;
    const TStepProgram& program = verb.Code().Index(current.verbType).Compiled(tense);
    if (!program.tabulable || program.lastNumber > verb.MaxStep()) return false;
    const auto count = static_cast<std::size_t>(std::clamp(verb.Forms(), 0, kMaxForms));
    const TStepTable& table = LaidOutTable(verb.Code(), program, count);
    if (!table.usable) return false;

    // What the steps need of the root to build the forms from their pieces, and what the table
    // needs of it to stay as laid out: the root's own characters are checked by the table.
    detail::Workspace& workspace = detail::ThreadWorkspace();
    const detail::RootMarks marks = detail::ReadRootMarks(verb, workspace);
    if (marks.percent || marks.references || root.size() > kMaxFormLength ||
        (!table.rootCharacters.empty() && marks.brackets))
        return false;
    std::array<std::u16string_view, TTableTemplate::kMaxSlots>& values = ThreadSlotValues();
    std::size_t slot = 0;
    values[slot++] = root;
    for (const std::size_t index : table.rootCharacters) {
        // A root character past the root's end makes nothing, and the rest of the form closes
        // up: not as laid out.
        if (index >= root.size()) return false;
        values[slot++] = root.substr(index, 1);
    }
    for (const TStepTable::RootCheck& check : table.rootChecks) {
        if (check.Spells(root)) return false;
    }
    std::size_t longestValue = 2;  // a reference not yet resolved
    for (const std::u16string& reference : table.references) {
        const std::u16string_view value = detail::VariableValue(verb, reference);
        if (detail::HasReference(value)) return false;
        longestValue = std::max(longestValue, value.size());
        values[slot++] = value;
    }
    // A transducer step adds its output to each form it picks, or nothing where it does not
    // match; an output with "%" would make the A steps after it substitute in full, and one with
    // "#" or a bracket would take part in the references or the root characters.
    std::size_t longestOutput = 0;
    if (workspace.outputs.size() < table.transducers.size())
        workspace.outputs.resize(table.transducers.size());
    for (std::size_t t = 0; t < table.transducers.size(); ++t) {
        const TStepRef& step = program.steps[table.transducers[t]];
        const TStepParts& parts = *step.parts;
        std::u16string& output = workspace.outputs[t];
        bool matched = false;
        if (step.rootTransducer) {
            const std::u16string pattern = ResolveAllReferences(
                verb, std::u16string_view(parts.part1).substr(detail::kRootMark.size()));
            if (detail::HasPercent(pattern)) return false;  // substituted for each form
            matched = verb.Transducer().ApplyAlternatives(pattern, root, output);
        } else {
            matched = verb.Transducer().ApplyAlternatives(parts.part1, current.word, output);
        }
        if (!matched) output.clear();
        if (output.find_first_of(u"%#") != std::u16string::npos ||
            (!table.rootCharacters.empty() && output.find_first_of(u"[]") != std::u16string::npos))
            return false;
        longestOutput = std::max(longestOutput, output.size());
        values[slot++] = output;
    }
    if (table.formBound.Length(root.size(), longestValue, longestOutput) > kMaxFormLength)
        return false;
    return table.table.WriteTo(std::span(values.data(), slot), room);
}

// Lays out a template piece by piece, as WritePlainRows writes the tense text of its forms: the
// same tags, cells and padding, with the slots where their texts will go.
class TTableTemplate::Layout {
public:
    // The constants and pieces are gathered in `constants` and `pieces`, not in the table.
    Layout(TTableTemplate& table, std::u16string& constants, std::vector<Piece>& pieces)
        : table_(table), constants_(constants), pieces_(pieces) {}

    void Constant(std::u16string_view text) {
        if (text.empty()) return;
        // Constants that follow each other are one piece.
        if (!pieces_.empty() && pieces_.back().slot < 0 &&
            pieces_.back().at + pieces_.back().length == constants_.size()) {
            pieces_.back().length += static_cast<std::uint32_t>(text.size());
        } else {
            pieces_.push_back({static_cast<std::uint32_t>(constants_.size()),
                               static_cast<std::uint32_t>(text.size()), -1});
        }
        constants_ += text;
    }

    void Slot(std::int32_t slot) {
        pieces_.push_back({0, 0, slot});
        table_.slots_ = std::max(table_.slots_, static_cast<std::size_t>(slot) + 1);
        ++table_.uses_[static_cast<std::size_t>(slot)];
    }

    // One form as a row of `columns` cells; false where the writer would not write it so.
    bool Row(const std::vector<TFormPart>& form, std::size_t columns) {
        Constant(kRowOpen);
        cell_ = 0;
        StartCell();
        for (const TFormPart& part : form) {
            if (part.slot >= 0) {
                if (static_cast<std::size_t>(part.slot) >= kMaxSlots) return false;
                variant_.push_back({{}, part.slot});
                ++cellUses_[static_cast<std::size_t>(part.slot)];
                continue;
            }
            const std::u16string_view text = part.text;
            for (std::size_t i = 0; i < text.size(); ++i) {
                const char16_t c = text[i];
                const std::uint8_t kind = KindOf(c);
                if ((kind & kMarkerBits) != 0) {
                    markers_ |= kind;  // left out of the text, but counted in the cell's length
                    ++cellFixed_;
                } else if (kind == kPlainChar) {
                    // A run of plain characters goes in at once: most of a form is one.
                    std::size_t end = i + 1;
                    while (end < text.size() && KindOf(text[end]) == kPlainChar) ++end;
                    // Kept as a view of the form's text, which outlives the layout; runs that
                    // follow each other become one piece of constants as they go out.
                    variant_.push_back({text.substr(i, end - i), -1});
                    cellFixed_ += end - i;
                    i = end - 1;
                } else if (kind == kVariantEnd) {
                    ++cellFixed_;
                    EndVariant();
                } else if (kind == kCellEnd) {
                    if (!EndCell()) return false;
                    StartCell();
                } else {
                    return false;  // "/", "\\" or "}"
                }
            }
        }
        if (!EndCell()) return false;
        for (; cell_ < columns; ++cell_) Constant(kEmptyCell);
        Constant(kRowClose);
        return true;
    }

private:
    struct VariantPart {
        std::u16string_view text;
        std::int32_t slot = -1;
    };

    void StartCell() {
        variants_ = 0;
        cellFixed_ = 0;
        cellUses_.fill(0);
        markers_ = 0;
        variant_.clear();
    }

    // A variant's tag is known once its markers are, and goes out in front of its text.
    void EndVariant() {
        Constant(variants_ == 0 ? kCellOpen : kVariantSeparator);
        Constant(kOpeningTags[cell_ == 0 ? kFormPronoun : ClassOfMarkers(markers_)]);
        for (const VariantPart& part : variant_) {
            if (part.slot >= 0) {
                Slot(part.slot);
            } else {
                Constant(part.text);
            }
        }
        Constant(kClosingTag);
        ++variants_;
        markers_ = 0;
        variant_.clear();
    }

    bool EndCell() {
        EndVariant();
        Constant(kCellClose);
        ++cell_;
        if (cellFixed_ > kShortStringLimit || variants_ > kMaxVariants) return false;
        table_.longestCellFixed_ = std::max(table_.longestCellFixed_, cellFixed_);
        // A cell's slots went out through Slot as its variants ended, so none is past slots_.
        for (std::size_t s = 0; s < table_.slots_; ++s)
            table_.mostCellUses_[s] = std::max(table_.mostCellUses_[s], cellUses_[s]);
        return true;
    }

    TTableTemplate& table_;
    std::u16string& constants_;
    std::vector<Piece>& pieces_;
    std::size_t cell_ = 0;
    std::size_t variants_ = 0;
    std::size_t cellFixed_ = 0;
    unsigned markers_ = 0;
    std::array<std::uint32_t, kMaxSlots> cellUses_{};
    std::vector<VariantPart> variant_;
};

bool TTableTemplate::Compile(std::span<const std::vector<TFormPart>> forms) {
    *this = TTableTemplate();
    if (forms.empty()) return true;  // no row, no table
    // The widest row gives every row's width; slots hold no TAB.
    std::size_t columns = 0;
    for (const std::vector<TFormPart>& form : forms) {
        std::size_t cells = 1;
        for (const TFormPart& part : form) {
            if (part.slot < 0)
                cells +=
                    static_cast<std::size_t>(std::count(part.text.begin(), part.text.end(), u'\t'));
        }
        columns = std::max(columns, cells);
    }
    // The layout is gathered in lists the thread keeps, and the table takes one allocation of
    // the exact size for each: a definition's programs keep thousands of tables, and growing
    // them piece by piece would cost a copy each time and leave room unused. Lists grown past
    // the tables real definitions make are given back rather than kept.
    constexpr std::size_t kKeptConstants = std::size_t{1} << 13;
    constexpr std::size_t kKeptPieces = std::size_t{1} << 10;
    thread_local std::u16string constants;
    thread_local std::vector<Piece> pieces;
    constants.clear();
    pieces.clear();
    const auto giveBack = [] {
        if (constants.capacity() > kKeptConstants) std::u16string().swap(constants);
        if (pieces.capacity() > kKeptPieces) std::vector<Piece>().swap(pieces);
    };
    Layout layout(*this, constants, pieces);
    layout.Constant(kTableOpen);
    for (const std::vector<TFormPart>& form : forms) {
        if (!layout.Row(form, columns) || constants.size() > kMaxLength) {
            *this = TTableTemplate();
            giveBack();
            return false;
        }
    }
    layout.Constant(kTableClose);
    fixedLength_ = constants.size();
    pieces_.assign(pieces.begin(), pieces.end());
    // A definition of a few thousand verbs keeps a template for each verb type and tense, and
    // their text is markup and endings, mostly below U+0100: kept one byte a character, it
    // costs half.
    narrowConstants_.resize(constants.size());
    if (Narrowed(constants, narrowConstants_.data())) {
        narrow_ = true;
    } else {
        memory::CacheVector<unsigned char>().swap(narrowConstants_);
        constants_.assign(constants.data(), constants.size());
    }
    giveBack();
    return true;
}

bool TTableTemplate::AppendTo(std::span<const std::u16string_view> values,
                              std::u16string& html) const {
    TAppendRoom room(html);
    return WriteTo(values, room);
}

bool TTableTemplate::WriteTo(std::span<const std::u16string_view> values, TTextRoom& room) const {
    if (values.size() < slots_) return false;
    std::size_t length = fixedLength_;
    std::size_t longestCell = longestCellFixed_;
    for (std::size_t s = 0; s < slots_; ++s) {
        const std::u16string_view value = values[s];
        for (const char16_t c : value) {
            if (KindOf(c) != kPlainChar) return false;
        }
        length += uses_[s] * value.size();
        longestCell += mostCellUses_[s] * value.size();
    }
    if (longestCell > kShortStringLimit) return false;
    char16_t* out = room.Room(length);
    for (const Piece& piece : pieces_) {
        if (piece.slot >= 0) {
            out = Put(out, values[static_cast<std::size_t>(piece.slot)]);
        } else if (narrow_) {
            out = PutWidened(out, narrowConstants_.data() + piece.at, piece.length);
        } else {
            out = Put(out, std::u16string_view(constants_).substr(piece.at, piece.length));
        }
    }
    return true;
}

}  // namespace parlan::xml
