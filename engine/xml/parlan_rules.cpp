#include "engine/xml/parlan_rules.h"

#include <algorithm>
#include <clocale>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/common/Convert.h"
#include "engine/common/parlan_strings.h"
#include "engine/xml/parlan_expression.h"
#include "engine/xml/parlan_lookup.h"
#include "engine/xml/step_index.h"
#include "platform/text/utf.h"

namespace parlan::xml {

namespace {

constexpr std::u16string_view kRootMark = u"%root%";
constexpr std::u16string_view kRootPrefix = u"%root";

// Every occurrence of `from`, leftmost first and not overlapping, replaced by `to`. Forms are
// short and most texts hold a mark or two, so a plain scan for the first character beats a
// general substring search.
std::u16string ReplaceAll(std::u16string_view text, std::u16string_view from,
                          std::u16string_view to) {
    std::u16string out;
    if (from.empty() || text.size() < from.size()) return out.assign(text);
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
    return out;
}

void CheckLength(const std::u16string& text) {
    if (text.size() > kMaxFormLength) throw RangeCheckError();
}

// Every "#" goes together with the character after it: what is left of references that did
// not settle within the bound reads as references to variables that do not exist.
std::u16string RemoveReferences(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'#') {
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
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

// The thread's form buffers. Kept out of line: the compiler looks a thread-local variable up again
// at every use, and the interpreter uses its forms in every step.
[[gnu::noinline]] std::vector<std::u16string>& FormBuffers() {
    thread_local std::vector<std::u16string> forms;
    return forms;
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

// A form selected by the mask: an empty mask selects them all, a short one only its own.
bool Selected(const std::u16string& mask, std::int32_t form) {
    if (mask.empty()) return true;
    const auto k = static_cast<std::size_t>(form);
    return k <= mask.size() && mask[k - 1] == u'1';
}

void RunStep(TXMLVerb& verb, char16_t letter, const TStepParts& step,
             std::vector<std::u16string>& forms) {
    const TVerb& current = verb.Verb();
    const bool rootTransducer = letter == u'T' && step.part1.starts_with(kRootMark);
    // A word transducer step matches the same pattern against the same word for every form.
    std::u16string wordOutput;
    bool wordMatched = false;
    if (letter == u'T' && !rootTransducer)
        wordMatched = verb.Transducer().ApplyAlternatives(step.part1, current.word, wordOutput);

    for (std::int32_t k = 1; k <= static_cast<std::int32_t>(forms.size()); ++k) {
        if (!Selected(step.mask, k)) continue;
        std::u16string& form = forms[static_cast<std::size_t>(k - 1)];
        switch (letter) {
            case u'A':
                // An ending without "%" added to a form without one is only appended.
                if (step.part2.find(u'%') == std::u16string::npos &&
                    form.find(u'%') == std::u16string::npos) {
                    if (form.size() + step.part2.size() > kMaxFormLength ||
                        current.root.size() > kMaxFormLength)
                        throw RangeCheckError();
                    form += step.part2;
                } else {
                    form = Substitute(verb, form + step.part2, k);
                }
                break;
            case u'R':
                if (!step.part1.empty() && form.find(step.part1) != std::u16string::npos)
                    form = Substitute(verb, ReplaceLast(form, step.part1, step.part2), k);
                break;
            case u'C':
                // Written into the form's own buffer, which earlier tenses have already grown.
                SubstituteInto(verb, step.part2, k, form);
                break;
            case u'T':
                if (rootTransducer) {
                    std::u16string pattern = ResolveAllReferences(
                        verb, std::u16string_view(step.part1).substr(kRootMark.size()));
                    if (pattern.find(u'%') != std::u16string::npos)
                        pattern = Substitute(verb, pattern, k);
                    std::u16string output;
                    if (verb.Transducer().ApplyAlternatives(pattern, current.root, output))
                        form += output;
                } else if (wordMatched) {
                    form += wordOutput;
                }
                break;
            default:
                break;
        }
        CheckLength(form);
    }
}

}  // namespace

std::u16string Conjugate(TXMLVerb& verb, std::int32_t tenseId, std::u16string_view word,
                         bool lookup) {
    verb.SelectTense(tenseId);
    if (lookup) {
        bool found = false;
        FindVerb(verb, word, -1, found);
    }
    return RunSteps(verb);
}

std::u16string RunSteps(TXMLVerb& verb) {
    const std::int32_t tense = verb.TenseId();
    const std::int32_t verbType = verb.Verb().verbType;
    if (tense < 0 || verb.Verb().root.empty() || verbType < 1) return {};

    // The forms' buffers are kept from tense to tense: most forms fit in what the last tense
    // left them.
    std::vector<std::u16string>& forms = FormBuffers();
    const auto count = static_cast<std::size_t>(std::clamp(verb.Forms(), 0, kMaxForms));
    forms.resize(count);
    for (std::u16string& form : forms) form.clear();
    // The index knows which step numbers the tense has, so the numbers up to the step count
    // that it lacks are not asked for one by one; the order of numbers and of the letters
    // A, R, C, T within a number is the plain scan's.
    if (verbType < verb.Code().Count()) {
        for (const TStepRef& step : verb.Code().Index(verbType).Program(tense)) {
            if (step.number > verb.MaxStep()) break;
            RunStep(verb, step.letter, *step.parts, forms);
        }
    }

    std::u16string out;
    std::size_t length = forms.size();
    for (const std::u16string& form : forms) length += form.size();
    out.reserve(length);
    for (const std::u16string& form : forms) {
        if (form.find(u'#') == std::u16string::npos) {
            out += form;
        } else {
            out += ResolveAllReferences(verb, form);
        }
        out += u'/';
    }
    return out;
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
    for (const std::u16string& line : verb.Variables()) {
        const std::u16string_view name(line);
        if (name.substr(0, name.find(u'>')) == reference)
            return ReplaceAll(text, reference, Field(1, u">", line));
    }
    return ReplaceAll(text, reference, u"");
}

std::u16string ResolveAllReferences(TXMLVerb& verb, std::u16string_view text) {
    std::u16string out(text);
    for (std::int32_t round = 0; out.find(u'#') != std::u16string::npos; ++round) {
        if (round == kMaxReferenceRounds || out.size() > kMaxFormLength)
            return RemoveReferences(out);
        out = ResolveReferences(verb, out);
    }
    return out;
}

}  // namespace parlan::xml
