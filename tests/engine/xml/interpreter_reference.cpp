/*
 * Builds and checks inflected forms for the entry held by a TXMLVerb. RunSteps looks up the
 * numbered steps of one tense in the compiled code and builds each form. Each form goes through
 * Substitute, which expands root markers and "%name(...)" item calls, and ResolveAllReferences,
 * which fills in "#x" variables from the verb's variable lines. ApplyChecks runs the "check" rule
 * table against a record through the verb's transducer, while LookupItem, TenseHtml and LoadRules
 * read item lines, render the tab- and slash-separated result as an HTML table, and flatten DOM
 * rules into tab-separated lines. Limits on length, rounds and calls either throw RangeCheckError
 * or stop the expansion, so looping data cannot grow without bound.
 */
#include "interpreter_reference.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "engine/xml/expression/parser.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "engine/xml/interpreter/tense_html.h"
#include "engine/xml/interpreter/word_lookup.h"
#include "engine/xml/loader/xml_names.h"
#include "engine/xml/transducer/transducer.h"
#include "platform/text/collation.h"
#include "platform/text/convert.h"
#include "platform/text/utf.h"

namespace parlan::xml::reference {

namespace {

// Builds the step key from tense, letter and zero-padded step number; tense 4, letter 'A' and step
// 7 give "4A!007".
std::u16string Key(std::int32_t tense, char16_t letter, std::int32_t number) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%d%c!%.3d", tense, static_cast<char>(letter), number);
    return text::asciiToUtf16(buffer);
}

// Replaces non-overlapping matches from left to right. The search resumes after each inserted
// replacement, so the replacement text is never scanned again.
std::u16string ReplaceAll(const std::u16string& text, std::u16string_view from,
                          std::u16string_view to) {
    std::u16string out;
    std::size_t done = 0;
    for (std::size_t at = text.find(from); at != std::u16string::npos; at = text.find(from, done)) {
        out += text.substr(done, at - done);
        out += to;
        done = at + from.size();
    }
    return out + text.substr(done);
}

// FindStep as the format gives it, by searching the framed text.
bool FindStep(const std::u16string& key, const std::u16string& compiled, std::u16string& mask,
              std::u16string& part1, std::u16string& part2) {
    // The outputs are cleared first, so a false return leaves them empty rather than holding an
    // earlier step's data.
    mask.clear();
    part1.clear();
    part2.clear();
    // Framing with slashes lets a key at the very start or end match like any other, and "/" + key
    // + "{" cannot match a longer key that merely ends with this one. For example, with
    // "4R!002[110]{a>b}" in the code, key "4R!002" yields mask "110", part1 "a" and part2 "b".
    const std::u16string framed = u"/" + compiled + u"/";
    std::size_t at = framed.find(u"/" + key + u"{");
    if (at == std::u16string::npos) at = framed.find(u"/" + key + u"[");
    if (at == std::u16string::npos) return false;
    const std::size_t start = at + 1;
    const std::u16string step = framed.substr(start, framed.find(u'/', start) - start);
    std::size_t bodyFrom = 0;
    if (const std::size_t open = step.find(u'['); open != std::u16string::npos) {
        const std::size_t close = step.find(u']', open);
        if (close != std::u16string::npos) {
            mask = step.substr(open + 1, close - open - 1);
            // The brace search starts after the mask, so a '{' inside the brackets is not taken as
            // the body.
            bodyFrom = close;
        }
    }
    const std::size_t brace = step.find(u'{', bodyFrom);
    // A step with no brace has no body and counts as not found. A brace with no closing '}' gives
    // an empty body.
    if (brace == std::u16string::npos) return false;
    const std::size_t closeBrace = step.find(u'}', brace);
    const std::u16string body = closeBrace == std::u16string::npos
                                    ? std::u16string()
                                    : step.substr(brace + 1, closeBrace - brace - 1);
    part1 = Field(0, u">", body);
    part2 = Field(1, u">", body);
    return true;
}

std::u16string ItemText(const TXMLVerb& verb, std::u16string_view name, std::int32_t id,
                        std::int32_t type) {
    std::u16string text;
    const dom::Node items =
        verb.LanguageNode().child(names::kWords).child(name).child(names::kItems);
    // Every matching item overwrites the text, so the last item with this id and type wins. With
    // no match the result is empty.
    for (const dom::Node item : items.elements()) {
        if (TXMLVerb::GetIntAttribute(item, names::kId) == id &&
            TXMLVerb::GetIntAttribute(item, names::kType) == type)
            text = item.text();
    }
    return text;
}

void CheckLength(const std::u16string& text) {
    if (text.size() > kMaxFormLength) throw RangeCheckError();
}

bool CallRuleFunction(TXMLVerb& verb, std::u16string& text, const std::u16string& name,
                      std::int32_t form) {
    // Only the first call of this name is handled. Substitute repeats the call until none remains.
    const std::u16string head = u"%" + name + u"(";
    const std::size_t p = text.find(head);
    if (p == std::u16string::npos) return false;
    const std::size_t close = text.find(u')', p + head.size());
    if (close == std::u16string::npos) return false;
    std::u16string args = text.substr(p + head.size(), close - p - head.size());
    // Skips the ')' and one more character after it, which a call written as "%name(...)%" uses as
    // its closing mark.
    std::u16string rest = text.substr(std::min(close + 2, text.size()));
    // Every 'i' in the arguments becomes the form number, so "i+1,2" for form 3 reads "3+1,2" and
    // gives id 4 and type 2.
    args = ReplaceAll(args, u"i", text::asciiToUtf16(std::to_string(form)));
    args = reference::ResolveAllReferences(verb, args);
    const std::int32_t id = ParseExpression(Field(0, u",", args))->AsInteger();
    const std::int32_t type = ParseExpression(Field(1, u",", args))->AsInteger();
    text = text.substr(0, p) + ItemText(verb, name, id, type) + rest;
    return true;
}

}  // namespace

std::u16string ResolveAllReferences(TXMLVerb& verb, const std::u16string& text) {
    std::u16string out = text;
    // Each round resolves the first '#' and its following character everywhere in the text. A
    // value can bring in new references, so rounds continue until none remain.
    for (std::int32_t round = 0; out.find(u'#') != std::u16string::npos; ++round) {
        // Past the round limit or the length limit, the code gives up on resolving. It drops each
        // '#' together with the character after it and keeps everything else unchanged.
        if (round == kMaxReferenceRounds || out.size() > kMaxFormLength) {
            std::u16string kept;
            for (std::size_t i = 0; i < out.size(); ++i) {
                if (out[i] == u'#') {
                    ++i;
                } else {
                    kept += out[i];
                }
            }
            return kept;
        }
        const std::u16string reference = out.substr(out.find(u'#'), 2);
        std::u16string value;
        // Variable lines read "#x>value", and the first line with a matching name wins. An unknown
        // reference is replaced by an empty string, which removes it.
        for (const std::u16string& line : verb.Variables()) {
            if (Field(0, u">", line) == reference) {
                value = Field(1, u">", line);
                break;
            }
        }
        out = ReplaceAll(out, reference, value);
    }
    return out;
}

std::u16string Substitute(TXMLVerb& verb, const std::u16string& text, std::int32_t form) {
    if (text.size() > kMaxFormLength || verb.Verb().root.size() > kMaxFormLength)
        throw RangeCheckError();
    // Root markers are expanded before any rule call, so a call's arguments can never see "%root%"
    // markers.
    std::u16string out =
        ReplaceAll(reference::ReplaceRoot(text, verb.Verb().root), u"%tab%", u"\t");
    const std::u16string& all = verb.Info().AllPartsOfSpeech;
    // The call counter is shared by all part-of-speech names, so once kMaxRuleCalls is reached, no
    // later name is expanded either.
    std::int32_t calls = 0;
    for (std::size_t start = 0; start < all.size();) {
        std::size_t end = all.find(u"\r\n", start);
        if (end == std::u16string::npos) end = all.size();
        const std::u16string name = WideField(0, u'\t', all.substr(start, end - start));
        // Lines are split on CRLF, and only the text before the first tab on each line is used as
        // a name.
        start = end + 2;
        if (name.empty()) continue;
        while (out.find(u"%" + name + u"(") != std::u16string::npos) {
            // A failed call, such as a missing ')', ends the loop for this name. Otherwise the
            // same unclosed call would be found again forever.
            if (calls == kMaxRuleCalls || !CallRuleFunction(verb, out, name, form)) break;
            ++calls;
            CheckLength(out);
        }
    }
    return out;
}

std::u16string RunSteps(TXMLVerb& verb) {
    const TVerb current = verb.Verb();
    // A negative tense, an empty root or a verb type below 1 gives an empty result instead of a
    // row of empty forms.
    if (verb.TenseId() < 0 || current.root.empty() || current.verbType < 1) return {};
    const std::int32_t forms = std::clamp(verb.Forms(), 0, kMaxForms);
    std::vector<std::u16string> row(static_cast<std::size_t>(forms));
    const std::u16string compiled = verb.Code()[current.verbType];
    // Step numbers run outermost, and within each number the letters are tried in the order A, R,
    // C, T. Both orders decide what each step sees, because later steps work on the forms that
    // earlier steps wrote.
    for (std::int32_t number = 1; number <= verb.MaxStep(); ++number) {
        for (const char16_t letter : {u'A', u'R', u'C', u'T'}) {
            std::u16string mask, part1, part2;
            if (!FindStep(Key(verb.TenseId(), letter, number), compiled, mask, part1, part2))
                continue;
            // Without a mask, a step applies to every form. A mask shorter than the form count
            // leaves the forms beyond its end untouched.
            if (mask.empty()) mask.assign(static_cast<std::size_t>(forms), u'1');
            for (std::int32_t k = 1; k <= forms; ++k) {
                if (static_cast<std::size_t>(k) > mask.size() || mask[k - 1] != u'1') continue;
                std::u16string& form = row[static_cast<std::size_t>(k - 1)];
                std::u16string output;
                switch (letter) {
                    // A appends part2 to the form, R replaces the last part1 with part2 only when
                    // part1 is present, and C overwrites the form with part2. Each of these
                    // results is substituted again for its own form number.
                    case u'A':
                        form = Substitute(verb, form + part2, k);
                        break;
                    case u'R':
                        if (!part1.empty() && form.find(part1) != std::u16string::npos)
                            form = Substitute(verb, ReplaceLast(form, part1, part2), k);
                        break;
                    case u'C':
                        form = Substitute(verb, part2, k);
                        break;
                    default:
                        // A "%root%" prefix runs the rest of the pattern, after references and
                        // markers are resolved, against the root rather than the whole word. The
                        // transducer output is appended only when it applies.
                        if (part1.starts_with(u"%root%")) {
                            std::u16string pattern =
                                reference::ResolveAllReferences(verb, part1.substr(6));
                            if (pattern.find(u'%') != std::u16string::npos)
                                pattern = Substitute(verb, pattern, k);
                            if (verb.Transducer().ApplyAlternatives(pattern, current.root, output))
                                form += output;
                        } else if (verb.Transducer().ApplyAlternatives(part1, current.word,
                                                                       output)) {
                            form += output;
                        }
                        break;
                }
                // Checked after every step, so any step that makes a form too long throws before
                // the next step runs.
                CheckLength(form);
            }
        }
    }
    std::u16string out;
    // Each form gets a trailing slash, so three forms give "a/b/c/". TenseHtml counts its rows by
    // these slashes.
    for (const std::u16string& form : row)
        out += reference::ResolveAllReferences(verb, form) + u"/";
    return out;
}

bool ApplyChecks(TXMLVerb& verb, TVerb& record) {
    const TRuleTable* table = verb.Rules(u"check");
    // Returns false only when the verb has no "check" table. Every other path returns true,
    // whether or not a rule applied.
    if (!table) return false;
    std::u16string output;
    // A record that names its check is tied to the rule that FindRule picks from the table, and
    // only that rule is tried. A negative index means no rule is tried.
    if (record.checks.find(u"check=") != std::u16string::npos) {
        const std::int32_t i = FindRule(record, u"check", table->lines);
        if (i >= 0) {
            const auto rule = static_cast<std::size_t>(i);
            if (verb.Transducer().Apply(table->patterns[rule], record.root, output))
                ApplyRuleResult(verb, record, table->lines[rule], output);
        }
        return true;
    }
    // The root, type and variables are saved so that running out of budget can put back the state
    // from before this pass, including changes made by earlier rules.
    TWorkBudget budget(kLookupWorkBudget);
    const std::u16string root = record.root;
    const std::int32_t verbType = record.verbType;
    const std::vector<std::u16string> variables = verb.Variables();
    for (const std::u16string& rule : table->lines) {
        // Rules marked private are only used when named directly, so the open scan skips them.
        if (TryStrToInt(WideField(kRulePrivate, u'\t', rule)).value_or(0) != 0) continue;
        if (!verb.Transducer().Apply(WideField(kRulePattern, u'\t', rule), record.root, output,
                                     budget)) {
            if (!budget.Exhausted()) continue;
            record.root = root;
            record.verbType = verbType;
            verb.Variables() = variables;
            break;
        }
        const std::int32_t resultType =
            TryStrToInt(WideField(kRuleResultType, u'\t', rule)).value_or(0);
        // A result type of 0 on either side acts as a wildcard. Otherwise a rule for another verb
        // type is skipped.
        if (resultType != 0 && record.verbType != 0 && resultType != record.verbType) continue;
        // Stops at the first rule whose result handler returns true. Rules that match but return
        // false let the scan go on.
        if (ApplyRuleResult(verb, record, rule, output)) break;
    }
    return true;
}

std::int32_t LookupItem(
    const TXMLVerb& verb, std::u16string_view word, std::int32_t homographNumber,
    const std::function<std::int32_t(const std::vector<std::u16string>&)>& choose) {
    const TItemLines& items = verb.Items();
    const auto wordOf = [&](std::size_t i) { return items[i].substr(0, items[i].find(u'\t')); };
    // The word's entries are the lines of exactly that word, in list order, wherever their case
    // variants stand.
    std::vector<std::size_t> lines;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (wordOf(i) == word) lines.push_back(i);
    }
    const std::size_t n = lines.size();
    std::int64_t k = 0;
    // A chooser is consulted only when several lines match and no homograph number is given. It
    // receives "word<TAB>context" entries and returns a 1-based choice.
    if (n > 1 && homographNumber == 0) {
        std::vector<std::u16string> entries;
        entries.reserve(n);
        for (const std::size_t i : lines)
            entries.push_back(std::u16string(wordOf(i)) + u'\t' +
                              WideField(kItemContext, u'\t', items[i]));
        k = choose(entries);
    } else if (homographNumber > 0) {
        k = homographNumber;
    } else {
        // With one match this picks it, and with none k is 0, which yields -1. A negative
        // homograph number also falls here and picks the last match.
        k = static_cast<std::int64_t>(n);
    }
    // A choice outside 1..n, including the chooser's 0, yields -1. Otherwise the result is the
    // index into the item lines, not the homograph number.
    if (k < 1 || k > static_cast<std::int64_t>(n)) return -1;
    return static_cast<std::int32_t>(lines[static_cast<std::size_t>(k - 1)]);
}

std::u16string ReplaceRoot(std::u16string_view text, std::u16string_view root) {
    std::u16string out = ReplaceAll(std::u16string(text), u"%root%", root);
    // What remains are indexed markers such as "%root[2]%". After the bracketed index is removed,
    // the marker becomes the character at that 1-based position, so root "kat" with index 2 gives
    // "a".
    while (out.find(u"%root") != std::u16string::npos) {
        std::u16string inner;
        if (Between(out, u"[", u"]", inner)) {
            out = RemoveBetween(out, u"[", u"]");
            const std::int32_t n = StrToInt(inner);
            std::u16string character;
            // An index of 0 or below takes the first character, and an index past the root's end
            // gives an empty string.
            if (n <= 0) {
                character = std::u16string(root.substr(0, 1));
            } else if (static_cast<std::size_t>(n) <= root.size()) {
                character = std::u16string(root.substr(static_cast<std::size_t>(n) - 1, 1));
            }
            out = ReplaceAll(out, u"%root%", character);
        } else {
            // A "%root" with no bracketed index is deleted, so the loop always makes progress.
            out.erase(out.find(u"%root"), 5);
        }
    }
    return out;
}

std::u16string CellHtml(const TXMLVerb& verb, std::u16string_view row, std::int32_t column) {
    static constexpr std::u16string_view kOpening[] = {
        u"<span class=normal>",  u"<span class=orto>",    u"<span class=irregular>",
        u"<span class=archaic>", u"<span class=notused>", u"<span class=pronoun>",
    };
    // A negative column yields an empty cell and therefore no spans.
    std::u16string cell = column < 0 ? std::u16string() : WideField(column, u'\t', row);
    if (cell.size() > kShortStringLimit) throw RangeCheckError();
    bool native = false;
    // A leading pair of backslashes marks the cell as native. The pair is removed before the
    // variants are split and is passed to TransliterateForm as a flag.
    if (cell.starts_with(u"\\\\")) {
        native = true;
        cell.erase(0, 2);
    }
    std::u16string html;
    const std::uint8_t variants = ListCount(cell);
    for (std::uint32_t i = 1; i <= variants; ++i) {
        if (i > 1) html += u"; ";
        std::int32_t cls = 0;
        std::u16string text;
        TransliterateForm(verb, ListItem(cell, static_cast<std::uint8_t>(i)), native, cls, text);
        // Column 0 holds the pronoun, so its class is forced whatever TransliterateForm returned.
        // The class indexes the six openings, so it must stay in 0..5.
        if (column == 0) cls = kFormPronoun;
        html += kOpening[cls];
        html += text;
        html += u"</span>";
    }
    return html;
}

std::u16string TenseHtml(const TXMLVerb& verb, std::u16string_view text) {
    // Rows are the slash-terminated forms. The column count is the widest row's tab count plus
    // one, so every row gets the same number of cells.
    const std::int32_t rows = CountSlashes(text);
    std::int32_t columns = 0;
    for (std::int32_t r = 1; r <= rows; ++r) {
        const std::u16string row = PathItem(text, r);
        columns = std::max(
            columns, 1 + static_cast<std::int32_t>(std::count(row.begin(), row.end(), u'\t')));
    }
    if (columns == 0 || rows == 0) return {};
    std::u16string html = u"<table cellspacing=0 cellpadding=0>";
    for (std::int32_t r = 1; r <= rows; ++r) {
        html += u"<tr>";
        for (std::int32_t c = 0; c < columns; ++c) {
            html += u"<td><p>";
            html += reference::CellHtml(verb, PathItem(text, r), c);
            // Each cell ends with a non-breaking space, even when it holds no variant.
            html += u"&nbsp;</p></td>";
        }
        html += u"</tr>\r\n";
    }
    html += u"</table>";
    return html;
}

bool LoadRules(const TXMLVerb& verb, std::u16string_view group,
               std::vector<std::u16string>& rules) {
    // The output is cleared first, so a false return always leaves it empty.
    rules.clear();
    const dom::Node rulesNode = verb.LanguageNode()
                                    .child(names::kWords)
                                    .child(std::u16string_view(verb.PartOfSpeech()))
                                    .child(names::kRules);
    const dom::Node groupNode = rulesNode.findChild(text::toUtf8(group));
    // A missing group and a group with no rule elements both count as failure.
    if (!groupNode || groupNode.elements().empty()) return false;
    for (const dom::Node rule : groupNode.elements()) {
        // Each rule becomes six tab-separated fields in this order: pattern with braces turned
        // into parentheses, result type, replace, setvariable, id and private flag.
        rules.push_back(BracesToParentheses(rule.text()) + u'\t' +
                        IntToStr(TXMLVerb::GetIntAttribute(rule, names::kResulttype)) + u'\t' +
                        TXMLVerb::GetStrAttribute(rule, names::kReplace) + u'\t' +
                        TXMLVerb::GetStrAttribute(rule, names::kSetvariable) + u'\t' +
                        IntToStr(TXMLVerb::GetIntAttribute(rule, names::kId)) + u'\t' +
                        IntToStr(TXMLVerb::GetIntAttribute(rule, names::kPrivate)));
    }
    return true;
}

}  // namespace parlan::xml::reference
