// The rule-step interpreter: runs a tense's compiled steps for the current word into its tense
// text, form after form where the program allows it.

#include "engine/xml/interpreter/step_interpreter.h"

#include <algorithm>
#include <clocale>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "engine/xml/expression/parser.h"
#include "engine/xml/interpreter/step_interpreter_internal.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "engine/xml/loader/step_index.h"
#include "platform/text/convert.h"
#include "platform/text/utf.h"

namespace parlan::xml {

namespace detail {

Workspace& ThreadWorkspace() {
    thread_local Workspace workspace;
    return workspace;
}

}  // namespace detail

namespace {

using detail::Form;
using detail::HasPercent;
using detail::HasReference;
using detail::kRootMark;
using detail::ReadRootMarks;
using detail::RootMarks;
using detail::ThreadWorkspace;
using detail::VariableValue;
using detail::Workspace;

constexpr std::u16string_view kRootPrefix = u"%root";

// Every occurrence of `from` in `text`, leftmost first and not overlapping, replaced by `to`,
// written into `out` (which must not hold `text`). Forms are short and most texts hold a mark or
// two, so a plain scan for the first character beats a general substring search.
void ReplaceAllInto(std::u16string_view text, std::u16string_view from, std::u16string_view to,
                    std::u16string& out) {
    if (from.empty() || text.size() < from.size()) {
        out.assign(text);
        return;
    }
    out.clear();
    out.reserve(text.size() + to.size());
    const char16_t first = from.front();
    std::size_t done = 0;
    for (std::size_t i = 0; i + from.size() <= text.size();) {
        if (text[i] == first && text.substr(i, from.size()) == from) {
            out.append(text.substr(done, i - done));
            out.append(to);
            i += from.size();
            done = i;
        } else {
            ++i;
        }
    }
    out.append(text.substr(done));
}

std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from,
                          std::u16string_view to) {
    std::u16string out;
    ReplaceAllInto(text, from, to, out);
    return out;
}

void CheckLength(const std::u16string& text) {
    if (text.size() > kMaxFormLength) throw RangeCheckError();
}

// Every "#" goes together with the character after it: what is left of references that did
// not settle within the bound reads as references to variables that do not exist.
void RemoveReferences(std::u16string& text) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'#') {
            ++i;
        } else {
            text[kept++] = text[i];
        }
    }
    text.resize(kept);
}

// ResolveAllReferences written into `out`, with `spare` as the other buffer of its rounds, so
// that resolving the forms of a tense allocates nothing once the buffers have grown. Neither
// buffer may hold `text`.
void ResolveAllReferencesInto(TXMLVerb& verb, std::u16string_view text, std::u16string& out,
                              std::u16string& spare) {
    out.assign(text);
    for (std::int32_t round = 0;; ++round) {
        const std::size_t hash = out.find(u'#');
        if (hash == std::u16string::npos) return;
        if (round == kMaxReferenceRounds || out.size() > kMaxFormLength) {
            RemoveReferences(out);
            return;
        }
        const std::u16string_view reference = std::u16string_view(out).substr(hash, 2);
        ReplaceAllInto(out, reference, VariableValue(verb, reference), spare);
        out.swap(spare);
    }
}

// `text` after deleting "%root" again and again until none is left. "%root" cannot overlap
// itself, so the order of the deletions does not matter, and one pass that deletes every
// occurrence as soon as it is complete gives the same text as deleting the first one each time.
std::u16string RemoveRootPrefixes(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (const char16_t c : text) {
        out += c;
        if (out.ends_with(kRootPrefix)) out.erase(out.size() - kRootPrefix.size());
    }
    return out;
}

// Substitute for the common text, in one pass: every "%" starts a "%root%" or a "%tab%" and the
// root holds no "%". Then the root marks are replaced as ReplaceRoot's first pass would, its
// rounds have nothing to do unless a "%tab%" is followed by "root", the tabs are replaced, and
// no "%" is left for a rule function. False, with `out` undefined, for any other text.
bool SubstituteMarks(std::u16string_view text, std::u16string_view root, std::u16string& out) {
    if (root.find(u'%') != std::u16string_view::npos) return false;
    out.clear();
    out.reserve(text.size() + 2 * root.size());
    std::size_t tabs[16];
    std::size_t tabCount = 0;
    const char16_t* at = text.data();
    const char16_t* const end = at + text.size();
    const char16_t* run = at;
    while (at < end) {
        if (*at != u'%') {
            ++at;
            continue;
        }
        out.append(run, static_cast<std::size_t>(at - run));
        const auto rest = static_cast<std::size_t>(end - at);
        if (rest >= 6 && at[1] == u'r' && at[2] == u'o' && at[3] == u'o' && at[4] == u't' &&
            at[5] == u'%') {
            out.append(root);
            at += 6;
        } else if (rest >= 5 && at[1] == u't' && at[2] == u'a' && at[3] == u'b' && at[4] == u'%' &&
                   tabCount < std::size(tabs)) {
            tabs[tabCount++] = out.size();
            out += u'\t';
            at += 5;
        } else {
            return false;
        }
        run = at;
    }
    out.append(run, static_cast<std::size_t>(end - run));
    // Before the tabs are replaced, the closing "%" of a "%tab%" and what follows it would make
    // "%root", which ReplaceRoot's rounds act on.
    for (std::size_t i = 0; i < tabCount; ++i) {
        if (std::u16string_view(out).substr(tabs[i] + 1, 4) == u"root") return false;
    }
    return true;
}

// The integer value of an argument expression. An expression reads nothing but its own text and
// the locale's decimal point (numbers turned into text), so its value is remembered per thread
// and decimal point; the same few arguments recur in every form of every verb. Failures are not
// remembered: they raise again from the parser, with its own message.
std::int32_t ArgumentValue(const std::u16string& expression) {
    constexpr std::size_t kMaxRemembered = 4096;
    thread_local std::unordered_map<std::u16string, std::int32_t> values;
    thread_local std::string decimalPoint;
    const lconv* conventions = std::localeconv();
    const char* point = conventions && conventions->decimal_point ? conventions->decimal_point : "";
    if (decimalPoint != point) {
        values.clear();
        decimalPoint = point;
    }
    if (const auto found = values.find(expression); found != values.end()) return found->second;
    const std::int32_t value = ParseExpression(expression)->AsInteger();
    if (values.size() >= kMaxRemembered) values.clear();
    values.emplace(expression, value);
    return value;
}

// One rule-function call of `name`; false (text unchanged) when the call has no ")".
bool CallOnce(TXMLVerb& verb, std::u16string& text, std::u16string_view name, std::int32_t form) {
    std::u16string head = u"%";
    head += name;
    head += u'(';
    const std::size_t p = text.find(head);
    if (p == std::u16string::npos) return false;
    const std::size_t argsAt = p + head.size();
    const std::size_t close = text.find(u')', argsAt);
    if (close == std::u16string::npos) return false;

    // The ")" and the character after it (the closing "%") go with the call.
    std::u16string args = text.substr(argsAt, close - argsAt);
    const std::size_t end = std::min(close + 2, text.size());
    const std::u16string formText = text::asciiToUtf16(std::to_string(form));
    args = ReplaceAll(args, u"i", formText);
    args = ResolveAllReferences(verb, args);
    const std::int32_t id = ArgumentValue(Field(0, u",", args));
    const std::int32_t type = ArgumentValue(Field(1, u",", args));
    text.replace(p, end - p, verb.ItemText(name, id, type));
    return true;
}

// Appends what substituting the split `text` (whose pieces point into `source`) gives to `out`.
// False, with `out` as it was, when the pieces do not give it for this root, or when "root"
// follows a "%tab%" or a "%root[n]%" in the result: the mark's closing "%" and that "root" read
// as "%root" to the rewrites, which then change the text around it.
bool AppendSplit(const TSplitText& text, std::u16string_view source, const RootMarks& root,
                 std::u16string& out) {
    if (!text.split || root.percent || (text.rootCharacters > 0 && root.brackets)) return false;
    // The form grows once to the most the pieces can make and they are copied in: appending
    // piece by piece would check the capacity and call the copy for every few characters.
    const std::size_t start = out.size();
    out.resize(start + text.fixedLength + text.roots * root.root.size() + text.rootCharacters);
    char16_t* const begin = out.data();
    char16_t* at = begin + start;
    std::size_t checks[kMaxSplitChecks];
    std::size_t checkCount = 0;
    for (const TTextPiece& piece : text.pieces) {
        switch (piece.kind) {
            case TTextPiece::Kind::Literal:
                at = std::copy_n(source.data() + piece.at, piece.length, at);
                break;
            case TTextPiece::Kind::Root:
                at = std::copy(root.root.begin(), root.root.end(), at);
                break;
            case TTextPiece::Kind::RootCharacter: {
                // Numbers of 0 and below pick the first character, those past the end none.
                const std::size_t index = piece.n <= 0 ? 0 : static_cast<std::size_t>(piece.n) - 1;
                if (index < root.root.size()) *at++ = root.root[index];
                checks[checkCount++] = static_cast<std::size_t>(at - begin);
                break;
            }
            case TTextPiece::Kind::Tab:
                *at++ = u'\t';
                checks[checkCount++] = static_cast<std::size_t>(at - begin);
                break;
        }
    }
    out.resize(static_cast<std::size_t>(at - begin));
    for (std::size_t i = 0; i < checkCount; ++i) {
        if (std::u16string_view(out).substr(checks[i], 4) == u"root") {
            out.resize(start);
            return false;
        }
    }
    return true;
}

// A form that a split text is added to must not take part in its rewrites: no "%", and no
// bracket where the text picks root characters.
bool PlainPrefix(std::u16string_view form, const TSplitText& text) {
    return form.find_first_of(text.rootCharacters > 0
                                  ? std::u16string_view(u"%[]")
                                  : std::u16string_view(u"%")) == std::u16string_view::npos;
}

// One step on the forms of a tense. Where the step's compiled text and the form allow it, the
// form is built by appending pieces; everything else takes the general substitution, which
// gives the same text. Each form is checked against `kMaxFormLength` wherever the general
// substitution would check it, so the same steps fail with the same error.
class StepRunner {
public:
    StepRunner(TXMLVerb& verb, const TStepRef& step, const RootMarks& root)
        : verb_(verb), current_(verb.Verb()), step_(step), parts_(*step.parts), root_(root) {
        // A word transducer step matches the same pattern against the same word for every form.
        if (step.letter == u'T' && !step.rootTransducer) {
            wordMatched_ =
                verb.Transducer().ApplyAlternatives(parts_.part1, current_.word, wordOutput_);
            wordReferences_ = HasReference(wordOutput_);
        }
    }

    void Run(std::span<Form> forms) {
        const std::size_t count = forms.size();
        if (step_.allForms) {
            for (std::size_t i = 0; i < count; ++i)
                RunOn(static_cast<std::int32_t>(i + 1), forms[i]);
            return;
        }
        for (const std::int32_t i : step_.selected) {
            if (static_cast<std::size_t>(i) >= count) break;
            RunOn(i + 1, forms[static_cast<std::size_t>(i)]);
        }
    }

private:
    void CheckRoot() const {
        if (current_.root.size() > kMaxFormLength) throw RangeCheckError();
    }

    void RunOn(std::int32_t k, Form& form) {
        switch (step_.letter) {
            case u'A':
                Add(k, form);
                break;
            case u'R':
                Replace(k, form);
                break;
            case u'C':
                Clear(k, form);
                break;
            case u'T':
                Transduce(k, form);
                break;
            default:
                break;
        }
        CheckLength(form.text);
    }

    void Add(std::int32_t k, Form& form) {
        const std::u16string_view ending = parts_.part2;
        const TSplitText& text = step_.text;
        const bool formPlain = !HasPercent(form.text);
        if ((!text.marks && formPlain) || (text.split && PlainPrefix(form.text, text))) {
            if (form.text.size() + ending.size() > kMaxFormLength) throw RangeCheckError();
            CheckRoot();
            // An ending without "%" added to a form without one is only appended.
            if (!text.marks) {
                form.text += ending;
                form.references = form.references || text.references;
                return;
            }
            if (AppendSplit(text, ending, root_, form.text)) {
                form.references = form.references || text.references || root_.references;
                return;
            }
        }
        std::u16string joined = form.text;
        joined += ending;
        form.text = Substitute(verb_, joined, k);
        form.references = HasReference(form.text);
    }

    void Replace(std::int32_t k, Form& form) {
        const std::u16string_view old = parts_.part1;
        if (old.empty() || form.text.find(old) == std::u16string::npos) return;
        // Without "%" in the form or the new text, substituting the result leaves it as it is.
        if (!step_.text.marks && !HasPercent(form.text)) {
            if (form.text.size() - old.size() + parts_.part2.size() > kMaxFormLength)
                throw RangeCheckError();
            CheckRoot();
            form.text.replace(form.text.rfind(old), old.size(), parts_.part2);
            form.references = form.references || step_.text.references;
            return;
        }
        form.text = Substitute(verb_, ReplaceLast(form.text, old, parts_.part2), k);
        form.references = HasReference(form.text);
    }

    void Clear(std::int32_t k, Form& form) {
        const TSplitText& text = step_.text;
        if (text.split || !text.marks) {
            if (parts_.part2.size() > kMaxFormLength) throw RangeCheckError();
            CheckRoot();
            form.text.clear();
            if (!text.marks) {
                form.text += parts_.part2;
                form.references = text.references;
                return;
            }
            if (AppendSplit(text, parts_.part2, root_, form.text)) {
                form.references = text.references || root_.references;
                return;
            }
        }
        // Written into the form's own buffer, which earlier tenses have already grown.
        SubstituteInto(verb_, parts_.part2, k, form.text);
        form.references = HasReference(form.text);
    }

    void Transduce(std::int32_t k, Form& form) {
        if (!step_.rootTransducer) {
            if (wordMatched_) {
                form.text += wordOutput_;
                form.references = form.references || wordReferences_;
            }
            return;
        }
        // The pattern's references read only the variables, which no step changes, so they are
        // resolved once per step, when the first form needs them. A pattern without "%" then
        // matches the same root for every form; one with "%" is substituted for each form, as
        // rule functions may read the form number.
        if (!patternResolved_) {
            pattern_ = ResolveAllReferences(
                verb_, std::u16string_view(parts_.part1).substr(kRootMark.size()));
            patternResolved_ = true;
            patternPerForm_ = HasPercent(pattern_);
            if (!patternPerForm_) {
                rootMatched_ =
                    verb_.Transducer().ApplyAlternatives(pattern_, current_.root, rootOutput_);
                rootReferences_ = HasReference(rootOutput_);
            }
        }
        if (!patternPerForm_) {
            if (rootMatched_) {
                form.text += rootOutput_;
                form.references = form.references || rootReferences_;
            }
            return;
        }
        std::u16string output;
        if (verb_.Transducer().ApplyAlternatives(Substitute(verb_, pattern_, k), current_.root,
                                                 output)) {
            form.text += output;
            form.references = form.references || HasReference(output);
        }
    }

    TXMLVerb& verb_;
    const TVerb& current_;
    const TStepRef& step_;
    const TStepParts& parts_;
    const RootMarks& root_;
    std::u16string wordOutput_;
    bool wordMatched_ = false;
    bool wordReferences_ = false;
    std::u16string pattern_;
    bool patternResolved_ = false;
    bool patternPerForm_ = false;
    std::u16string rootOutput_;
    bool rootMatched_ = false;
    bool rootReferences_ = false;
};

// Resolves the references of the finished form that `out` holds from `start` on, as the general
// run does once every step has run; no step reads or changes the variables.
void ResolveFormAt(TXMLVerb& verb, std::size_t start, Workspace& workspace, std::u16string& out) {
    const std::u16string_view form = std::u16string_view(out).substr(start);
    if (!HasReference(form)) return;
    ResolveAllReferencesInto(verb, form, workspace.resolved, workspace.spare);
    out.resize(start);
    out += workspace.resolved;
}

// Writes the tense text of a direct program (see `TStepProgram`) form after form into `out`:
// each form is the text of the one step that selects it, or empty. False, with `out` undefined,
// wherever the general run might differ: a root or a text at the bound, or a text whose pieces
// do not give its substitution for this root. The general run then gives the text or the error.
bool RunDirect(TXMLVerb& verb, const TStepProgram& program, std::size_t count,
               const RootMarks& root, Workspace& workspace, std::u16string& out) {
    if (root.root.size() > kMaxFormLength) return false;
    const std::size_t written = program.everyForm ? count : program.stepOfForm.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::int32_t s = i < written ? program.stepOfForm[program.everyForm ? 0 : i] : -1;
        if (s >= 0) {
            const TStepRef& step = program.steps[static_cast<std::size_t>(s)];
            const std::u16string_view text = step.parts->part2;
            if (text.size() > kMaxFormLength) return false;
            const std::size_t start = out.size();
            bool references = step.text.references;
            if (!step.text.marks) {
                out += text;
            } else if (AppendSplit(step.text, text, root, out)) {
                references = references || root.references;
            } else {
                return false;
            }
            if (out.size() - start > kMaxFormLength) return false;
            if (references) ResolveFormAt(verb, start, workspace, out);
        }
        out += u'/';
    }
    return true;
}

// Runs step `step` of a formwise program on the form that `out` holds from `start` on, as
// StepRunner does where it needs no substitution in full; `references` tells whether the form
// may hold a "#". False wherever StepRunner would substitute in full or fail.
bool RunFormStep(const TStepRef& step, const RootMarks& root, std::size_t start, bool& references,
                 std::u16string& out) {
    const std::u16string_view text = step.parts->part2;
    const TSplitText& split = step.text;
    const std::u16string_view form = std::u16string_view(out).substr(start);
    switch (step.letter) {
        case u'C':
            if (text.size() > kMaxFormLength) return false;
            out.resize(start);
            references = split.references;
            if (!split.marks) {
                out += text;
                return true;
            }
            references = references || root.references;
            return AppendSplit(split, text, root, out);
        case u'A':
            if (form.size() + text.size() > kMaxFormLength) return false;
            if (!split.marks) {
                if (HasPercent(form)) return false;
                out += text;
                references = references || split.references;
                return true;
            }
            references = references || split.references || root.references;
            return split.split && PlainPrefix(form, split) && AppendSplit(split, text, root, out);
        case u'R': {
            // The last occurrence of the old text is replaced; a form without one stays as it is.
            const std::u16string_view old = step.parts->part1;
            const std::size_t at = old.empty() ? std::u16string_view::npos : form.rfind(old);
            if (at == std::u16string_view::npos) return true;
            // Where the form holds a "%", the general run substitutes the result.
            if (split.marks || HasPercent(form) ||
                form.size() - old.size() + text.size() > kMaxFormLength)
                return false;
            out.replace(start + at, old.size(), text);
            references = references || split.references;
            return true;
        }
        default:
            return false;
    }
}

// Writes the tense text of a formwise program (see `TStepProgram`) form after form into `out`:
// each form is built at the end of the text by the steps that pick it, in their order. A step
// acts on its own form alone and no step changes what another reads (the root, the word, the
// variables), so each form comes out as the general run makes it step after step. False, with
// `out` undefined, wherever the general run might differ: a root, a text or a form at the bound,
// a text whose pieces do not give its substitution, a form holding "%", or a transducer pattern
// substituted for each form. The general run then gives the text or the error.
bool RunFormwise(TXMLVerb& verb, const TStepProgram& program, std::size_t count,
                 const RootMarks& root, Workspace& workspace, std::u16string& out) {
    if (root.root.size() > kMaxFormLength) return false;
    // A transducer step matches the same pattern against the same word or root for every form;
    // where it does not match it adds nothing, as an empty output does. The outputs are kept by
    // step index.
    if (workspace.outputs.size() < program.steps.size())
        workspace.outputs.resize(program.steps.size());
    for (std::size_t s = 0; s < program.steps.size(); ++s) {
        const TStepRef& step = program.steps[s];
        if (step.letter != u'T') continue;
        std::u16string& output = workspace.outputs[s];
        bool matched = false;
        if (step.rootTransducer) {
            const std::u16string pattern = ResolveAllReferences(
                verb, std::u16string_view(step.parts->part1).substr(kRootMark.size()));
            if (HasPercent(pattern)) return false;  // substituted for each form
            matched = verb.Transducer().ApplyAlternatives(pattern, root.root, output);
        } else {
            matched =
                verb.Transducer().ApplyAlternatives(step.parts->part1, verb.Verb().word, output);
        }
        if (!matched) output.clear();
    }
    program.MakeFormLists();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t start = out.size();
        bool references = false;
        const CacheVector<std::int32_t>& steps =
            i < program.stepsOfForm.size() ? program.stepsOfForm[i] : program.stepsOfLaterForms;
        for (const std::int32_t s : steps) {
            const TStepRef& step = program.steps[static_cast<std::size_t>(s)];
            if (step.letter == u'T') {
                const std::u16string& output = workspace.outputs[static_cast<std::size_t>(s)];
                out += output;
                references = references || HasReference(output);
            } else if (!RunFormStep(step, root, start, references, out)) {
                return false;
            }
            if (out.size() - start > kMaxFormLength) return false;
        }
        if (references) ResolveFormAt(verb, start, workspace, out);
        out += u'/';
    }
    return true;
}

}  // namespace

std::u16string Conjugate(TXMLVerb& verb, std::int32_t tenseId, std::u16string_view word,
                         bool lookup) {
    std::u16string out;
    ConjugateInto(verb, tenseId, word, lookup, out);
    return out;
}

void ConjugateInto(TXMLVerb& verb, std::int32_t tenseId, std::u16string_view word, bool lookup,
                   std::u16string& out) {
    verb.SelectTense(tenseId);
    if (lookup) {
        bool found = false;
        FindVerb(verb, word, -1, found);
    }
    RunStepsInto(verb, out);
}

std::u16string RunSteps(TXMLVerb& verb) {
    std::u16string out;
    RunStepsInto(verb, out);
    return out;
}

void RunStepsInto(TXMLVerb& verb, std::u16string& out) {
    out.clear();
    const std::int32_t tense = verb.TenseId();
    const std::int32_t verbType = verb.Verb().verbType;
    if (tense < 0 || verb.Verb().root.empty() || verbType < 1) return;

    Workspace& workspace = ThreadWorkspace();
    const auto count = static_cast<std::size_t>(std::clamp(verb.Forms(), 0, kMaxForms));
    const RootMarks marks = ReadRootMarks(verb, workspace);
    const TStepProgram* program = nullptr;
    if (verbType < verb.Code().Count()) {
        program = &verb.Code().Index(verbType).Compiled(tense);
        // Most tenses set each form with a step of its own, and most others only add to, replace
        // in and transduce forms: those are written straight into the tense text, without a
        // buffer per form.
        if (program->lastNumber <= verb.MaxStep()) {
            if (program->direct) {
                if (RunDirect(verb, *program, count, marks, workspace, out)) return;
                out.clear();
            } else if (program->formwise) {
                if (RunFormwise(verb, *program, count, marks, workspace, out)) return;
                out.clear();
            }
        }
    }

    // The buffers are only ever added to: tenses of fewer forms leave the others' buffers for
    // the next tense of more.
    if (workspace.forms.size() < count) workspace.forms.resize(count);
    const std::span<Form> forms(workspace.forms.data(), count);
    for (Form& form : forms) {
        form.text.clear();
        form.references = false;
    }
    // The index knows which step numbers the tense has, so the numbers up to the step count
    // that it lacks are not asked for one by one; the order of numbers and of the letters
    // A, R, C, T within a number is the plain scan's.
    if (program != nullptr) {
        for (const TStepRef& step : program->steps) {
            if (step.number > verb.MaxStep()) break;
            StepRunner(verb, step, marks).Run(forms);
        }
    }

    std::size_t length = forms.size();
    for (const Form& form : forms) length += form.text.size();
    out.reserve(length);
    for (const Form& form : forms) {
        if (form.references && HasReference(form.text)) {
            ResolveAllReferencesInto(verb, form.text, workspace.resolved, workspace.spare);
            out += workspace.resolved;
        } else {
            out += form.text;
        }
        out += u'/';
    }
}

std::u16string Substitute(TXMLVerb& verb, std::u16string_view text, std::int32_t form) {
    std::u16string out;
    SubstituteInto(verb, text, form, out);
    return out;
}

void SubstituteInto(TXMLVerb& verb, std::u16string_view text, std::int32_t form,
                    std::u16string& out) {
    // Both bounds together keep the root's copies below a few megabytes before the result is
    // measured.
    if (text.size() > kMaxFormLength || verb.Verb().root.size() > kMaxFormLength)
        throw RangeCheckError();
    // Every rewrite below starts at a "%": a text without one is its own result.
    if (text.find(u'%') == std::u16string_view::npos) {
        out.assign(text);
        return;
    }
    if (SubstituteMarks(text, verb.Verb().root, out)) return;
    out = ReplaceRoot(text, verb.Verb().root);
    if (out.find(u"%tab%") != std::u16string::npos) out = ReplaceAll(out, u"%tab%", u"\t");
    if (out.find(u'%') == std::u16string::npos || out.find(u'(') == std::u16string::npos) return;

    // Every part of speech is a rule function of its name, in the order of the list.
    const std::u16string_view all = verb.Info().AllPartsOfSpeech;
    std::int32_t calls = 0;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find(u"\r\n", start);
        if (end == std::u16string_view::npos) end = all.size();
        const std::u16string_view line = all.substr(start, end - start);
        start = end + 2;
        const std::u16string_view name = line.substr(0, line.find(u'\t'));
        if (name.empty()) continue;
        while (calls < kMaxRuleCalls && CallOnce(verb, out, name, form)) {
            ++calls;
            CheckLength(out);
        }
    }
}

std::u16string ReplaceRoot(std::u16string_view text, std::u16string_view root) {
    std::u16string out = ReplaceAll(text, kRootMark, root);
    // Every round removes a "[n]" and so shrinks the text. Once no "[...]" is left, none comes
    // back, and the rounds that follow would only delete the first "%root" each.
    while (out.find(kRootPrefix) != std::u16string::npos) {
        std::u16string inner;
        if (!Between(out, u"[", u"]", inner)) return RemoveRootPrefixes(out);
        out = RemoveBetween(out, u"[", u"]");
        const std::int32_t n = StrToInt(inner);
        std::u16string_view character;
        if (n <= 0) {
            character = root.substr(0, 1);
        } else if (static_cast<std::size_t>(n) <= root.size()) {
            character = root.substr(static_cast<std::size_t>(n) - 1, 1);
        }
        out = ReplaceAll(out, kRootMark, character);
    }
    return out;
}

std::u16string CallRuleFunction(TXMLVerb& verb, std::u16string_view text, std::u16string_view name,
                                std::int32_t form) {
    std::u16string out(text);
    CallOnce(verb, out, name, form);
    return out;
}

std::u16string ResolveReferences(TXMLVerb& verb, std::u16string_view text) {
    const std::size_t hash = text.find(u'#');
    if (hash == std::u16string_view::npos) return std::u16string(text);
    const std::u16string_view reference = text.substr(hash, 2);
    return ReplaceAll(text, reference, VariableValue(verb, reference));
}

std::u16string ResolveAllReferences(TXMLVerb& verb, std::u16string_view text) {
    std::u16string out;
    std::u16string spare;
    ResolveAllReferencesInto(verb, text, out, spare);
    return out;
}

}  // namespace parlan::xml
