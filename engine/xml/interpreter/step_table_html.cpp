// The table of a tense written straight from its step program: laid out once per program and
// number of forms, as pieces of step text and slots, with the checks a word must pass before the
// table stands for its steps; each word then fills the slots with its root, values and outputs.

#include "engine/xml/interpreter/step_table_html.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/step_interpreter_internal.h"

namespace parlan::xml {

namespace {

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
    std::array<std::u16string_view, TTableTemplate::kMaxSlots>& values = workspace.values;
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

}  // namespace parlan::xml
