/*
 * Plain, index-free versions of the step-text algorithms that the loader tests compare against.
 * FindStep parses one step out of a slash-separated compiled text. Compile turns the children of a
 * code element into one such text per verb type, then applies add and clear inheritance through
 * MergeInheritedSteps. ItemText and SortedItemLines walk item elements. String work goes through
 * the 1-based helpers Pos and Copy, and Compile runs its two passes in order: all steps and
 * inheritance declarations are recorded first, and merging happens only afterwards, in ascending
 * type order.
 */
#include "loader_reference.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "engine/xml/loader/xml_names.h"
#include "engine/xml/loader/xml_verb.h"
#include "platform/text/collation.h"
#include "platform/text/utf.h"

namespace parlan::xml::reference {

namespace {

// 1-based Pos as the format's own tools count; 0 when absent.
std::size_t Pos(std::u16string_view needle, std::u16string_view text) {
    const std::size_t at = text.find(needle);
    return at == std::u16string_view::npos ? 0 : at + 1;
}

// Takes count code units from the 1-based position from1. A position of 0 or one past the end
// gives an empty string, so a Pos result of 0 fed in here yields "" rather than throwing. substr
// clips count at the end, so callers pass text.size() to mean the rest.
std::u16string Copy(std::u16string_view text, std::size_t from1, std::size_t count) {
    if (from1 < 1 || from1 > text.size()) return {};
    return std::u16string(text.substr(from1 - 1, count));
}

// The 32-byte buffer holds any 32-bit value in the formats used here, and snprintf truncates
// rather than writing past it.
std::u16string Format(const char* format, std::int32_t value) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return text::asciiToUtf16(buffer);
}

// Builds a step key: Key(1, 'A', 3) = "1A!003", Key(-12, 'C', 2) = "-12C!002". %.3d pads to at
// least three digits, so step 1000 gives "1A!1000".
std::u16string Key(std::int32_t tense, char16_t letter, std::int32_t number) {
    return Format("%d", tense) + std::u16string(1, letter) + Format("!%.3d", number);
}

// An absent optional attribute reads as 0, so inherits='0' and a missing inherits both mean no
// inheritance in Compile.
std::int32_t IntAttribute(const dom::Node& node, std::string_view name, bool required) {
    const auto value = node.attribute(name);
    if (!value) {
        if (required) throw ConvertError("absent");
        return 0;
    }
    return StrToInt(*value);
}

}  // namespace

// Parses the step of key out of compiled into mask, part 1 and part 2. All three are cleared
// first, so they stay empty whenever false is returned.
bool FindStep(std::u16string_view key, std::u16string_view compiled, std::u16string& mask,
              std::u16string& part1, std::u16string& part2) {
    mask.clear();
    part1.clear();
    part2.clear();
    // The framing lets the searches demand a slash before the key, so "2A!001" does not match
    // inside "12A!001". It also puts a slash after the last step.
    const std::u16string s = u"/" + std::u16string(compiled) + u"/";
    const std::u16string k(key);
    // A brace form found anywhere wins over a bracket form, even an earlier one. Only the first
    // occurrence of the chosen form is looked at.
    const std::size_t withBrace = Pos(u"/" + k + u"{", s);
    const std::size_t withBracket = Pos(u"/" + k + u"[", s);
    if (withBrace == 0 && withBracket == 0) return false;
    const std::size_t slash = withBrace != 0 ? withBrace : withBracket;
    // step runs from the key to just before the next slash. The trailing frame slash guarantees
    // one exists, so Pos(...) - 1 never goes below zero.
    std::u16string step = Copy(s, slash + 1, s.size());
    step = Copy(step, 1, Pos(u"/", step) - 1);

    std::u16string rest = step;
    // The '[' is searched anywhere in the step, including a brace form's body. For example
    // "1A!001{[m]/" takes "m" as a mask and then finds no brace after it. Without a closing ']'
    // the mask stays empty and the whole step is searched for the brace.
    const std::size_t open = Pos(u"[", step);
    if (open != 0) {
        const std::u16string afterOpen = Copy(step, open + 1, step.size());
        const std::size_t close = Pos(u"]", afterOpen);
        if (close != 0) {
            mask = Copy(afterOpen, 1, close - 1);
            rest = Copy(afterOpen, close + 1, afterOpen.size());
        }
    }
    const std::size_t brace = Pos(u"{", rest);
    // No body means the step does not parse. The mask found so far is dropped, so all outputs end
    // empty.
    if (brace == 0) {
        mask.clear();
        return false;
    }
    const std::u16string afterBrace = Copy(rest, brace + 1, rest.size());
    const std::size_t closeBrace = Pos(u"}", afterBrace);
    // An unclosed body reads as empty, yet the step still counts as found.
    const std::u16string body = closeBrace == 0 ? u"" : Copy(afterBrace, 1, closeBrace - 1);
    // Splits the body at the first '>': part 1 comes before it, and part 2 runs up to a second '>'
    // if there is one. "a>e" gives "a" and "e"; ">a>b>c" gives "" and "a"; a body without '>' goes
    // whole into part 1.
    const std::size_t gt = Pos(u">", body);
    if (gt == 0) {
        part1 = body;
    } else {
        part1 = Copy(body, 1, gt - 1);
        const std::u16string after = Copy(body, gt + 1, body.size());
        const std::size_t gt2 = Pos(u">", after);
        part2 = gt2 == 0 ? after : Copy(after, 1, gt2 - 1);
    }
    return true;
}

// Builds a type's merged text tense by tense. Inherited steps are copied while numbers 1, 2, ...
// are found without a gap, then the type's own steps are appended, all renumbered from 1 per
// tense. stepCount bounds both scans and is raised to the longest merged run. It is read afresh
// for each tense, so an earlier tense can widen the scan of later ones.
std::u16string MergeInheritedSteps(std::u16string_view inherited, std::u16string_view own,
                                   char16_t mode, const std::vector<std::int32_t>& tenseIds,
                                   std::int32_t& stepCount) {
    // For one step number only the first letter found, in this order, is taken.
    static const char16_t kLetters[] = {u'T', u'C', u'A', u'R'};
    // Keyed by tense id, so tenses come out ascending whatever the order of tenseIds. A repeated
    // id reuses its string and appends a second copy of its steps that FindStep never reaches,
    // since it returns the first.
    std::map<std::int32_t, std::u16string> results;
    auto append = [](std::u16string& out, std::int32_t d, char16_t letter, std::int32_t n,
                     const std::u16string& mask, const std::u16string& p1,
                     const std::u16string& p2) {
        // A transducer keeps only part 1. Other letters are rewritten as part1>part2, so add and
        // clear, stored as ">text", get back their text up to any second '>'.
        out += Key(d, letter, n) + u"[" + mask + u"]{" + p1;
        if (letter != u'T') out += u">" + p2;
        out += u"}/";
    };
    for (const std::int32_t d : tenseIds) {
        std::u16string& result = results[d];
        std::int32_t n = 0;
        const std::int32_t count = stepCount;
        for (std::int32_t s = 1;; ++s) {
            // Inherited copying stops at the first number that has no step of any letter, so a run
            // that does not start at 1 is not inherited at all.
            if (s > count) break;
            bool found = false;
            for (const char16_t letter : kLetters) {
                std::u16string mask, p1, p2;
                if (FindStep(Key(d, letter, s), inherited, mask, p1, p2)) {
                    ++n;
                    append(result, d, letter, n, mask, p1, p2);
                    found = true;
                    break;
                }
            }
            if (!found) break;
        }
        // Own steps are scanned over every number up to count, without stopping at gaps. Each one
        // found takes the next number after those already gathered.
        for (std::int32_t s = 1; s <= count; ++s) {
            for (const char16_t letter : kLetters) {
                std::u16string mask, p1, p2;
                if (FindStep(Key(d, letter, s), own, mask, p1, p2)) {
                    // In clear mode an own clear step discards everything gathered for this tense,
                    // inherited and own, and the clear step itself becomes step 1.
                    if (mode == u'C' && letter == u'C') {
                        result.clear();
                        n = 0;
                    }
                    ++n;
                    append(result, d, letter, n, mask, p1, p2);
                    break;
                }
            }
        }
        if (n > stepCount) stepCount = n;
    }
    std::u16string out;
    for (const auto& entry : results) out += entry.second;
    return out;
}

// The first pass treats each child either as an inheritance declaration, remembered per type as
// letter, tab and inherited type, or as a step appended to its type's text. The code list grows
// densely to the highest type seen, so untouched types have empty text.
Compiled Compile(const dom::Node& code, const std::vector<std::int32_t>& tenseIds) {
    Compiled out;
    std::vector<std::u16string> inheritance;
    std::int32_t previous = -1;
    std::int32_t counter = 0;
    try {
        for (const dom::Node child : code.elements()) {
            const std::int32_t t = IntAttribute(child, names::kType, true);
            if (t < 0) throw ConvertError("negative");
            while (static_cast<std::int32_t>(out.code.size()) <= t) {
                out.code.emplace_back();
                inheritance.emplace_back();
            }
            // Commands are compared case-sensitively. An unknown or absent command gives '?',
            // which stays in the type's own text but is never merged.
            const std::u16string command = child.attribute(names::kCommand).value_or(u"");
            char16_t letter = u'?';
            if (command == u"roottransducer" || command == u"rducer" || command == u"transducer" ||
                command == u"tducer")
                letter = u'T';
            else if (command == u"clear")
                letter = u'C';
            else if (command == u"add")
                letter = u'A';
            else if (command == u"replace")
                letter = u'R';
            const std::int32_t inherits = IntAttribute(child, names::kInherits, false);
            // A later declaration for the same type overwrites an earlier one. Because it is
            // skipped before the tense is read, a declaration needs no tense and leaves the step
            // numbering untouched.
            if (inherits != 0) {
                inheritance[static_cast<std::size_t>(t)] =
                    std::u16string(1, letter) + u"\t" + Format("%d", inherits);
                continue;
            }
            std::u16string text = child.text();
            if (command == u"roottransducer" || command == u"rducer") text = u"%root%" + text;
            if (letter == u'T') {
                // Transducer braces become parentheses so they cannot end the body FindStep reads.
                // Add and clear gain a leading '>' so their text lands in part 2.
                std::replace(text.begin(), text.end(), u'{', u'(');
                std::replace(text.begin(), text.end(), u'}', u')');
            }
            if (letter == u'C' || letter == u'A') text = u">" + text;
            const std::int32_t tense = IntAttribute(child, names::kTense, true);
            // Steps are numbered by runs of consecutive step children with the same tense, across
            // types: tenses 1, 1, 2, 1 in document order number 1, 2, 1, 1.
            counter = tense == previous ? counter + 1 : 1;
            previous = tense;
            out.maxStep = std::max(out.maxStep, counter);
            out.code[static_cast<std::size_t>(t)] += Key(tense, letter, counter) + u"[" +
                                                     child.attribute(names::kMask).value_or(u"") +
                                                     u"]{" + text + u"}/";
        }
        // Ascending type order means a lower inherited type is already merged, while a higher one
        // still holds only its own steps.
        for (std::size_t t = 0; t < inheritance.size(); ++t) {
            const std::u16string& entry = inheritance[t];
            if (entry.empty()) continue;
            const char16_t letter = entry[0];
            const std::int32_t u = StrToInt(entry.substr(2));
            // Only add and clear declarations take effect. They are filtered before the range
            // check, so a replace or transducer declaration with any number is ignored.
            if (letter != u'A' && letter != u'C') continue;
            if (u < 0 || u >= static_cast<std::int32_t>(out.code.size()))
                throw ConvertError("range");
            out.code[t] = MergeInheritedSteps(out.code[static_cast<std::size_t>(u)], out.code[t],
                                              letter, tenseIds, out.maxStep);
        }
    } catch (const std::exception&) {
        out.failed = true;
    }
    return out;
}

// Every matching item overwrites the answer, so the last one in document order wins. A missing id
// or type reads as 0, and no match gives an empty string.
std::u16string ItemText(const dom::Node& language, std::u16string_view partOfSpeech,
                        std::int32_t id, std::int32_t type) {
    std::u16string answer;
    const dom::Node items = language.child(names::kWords).child(partOfSpeech).child(names::kItems);
    for (const dom::Node item : items.elements()) {
        const std::int32_t itemId = IntAttribute(item, names::kId, false);
        const std::int32_t itemType = IntAttribute(item, names::kType, false);
        if (itemId == id && itemType == type) answer = item.text();
    }
    return answer;
}

std::vector<std::u16string> SortedItemLines(const dom::Node& items) {
    std::vector<std::u16string> lines;
    for (const dom::Node item : items.elements()) {
        std::u16string checks = item.attribute(names::kChecks).value_or(u"");
        // A checks value is made to end in '/', so an empty one becomes "/".
        if (checks.empty() || checks.back() != u'/') checks += u'/';
        RecordLine line;
        line.add(kItemWord, item.text())
            .add(kItemType, IntToStr(IntAttribute(item, names::kType, false)))
            .add(kItemChecks, checks)
            .add(kItemImeTransducer,
                 BracesToParentheses(item.attribute(names::kImetransducer).value_or(u"")))
            .add(kItemSetVariable, item.attribute(names::kSetvariable).value_or(u""))
            .add(kItemId, IntToStr(IntAttribute(item, names::kId, false)))
            .add(kItemContext, item.attribute(names::kContext).value_or(u""))
            .add(kItemTenseMask, item.attribute(names::kTensemask).value_or(u""));
        lines.push_back(line.take());
    }
    // stable_sort keeps document order among lines that compare equal.
    std::stable_sort(lines.begin(), lines.end(), text::TextLess{});
    return lines;
}

}  // namespace parlan::xml::reference
