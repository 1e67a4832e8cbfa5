/*
 * Matches a pattern against a whole input by plain recursion, building the output as it goes.
 * `apply` clears the output and calls `match`, which spends one step per call and restores the
 * output whenever `matchCase` fails, so a rejected branch leaves nothing behind. `matchCase`
 * handles only the first construct (group, pair, star, question mark or literal) and recurses on a
 * newly built string for the rest. The step counter lives in the object and is never reset, so one
 * limit covers every call made through the same `Transducer`.
 */
#ifndef PARLAN_TESTS_ENGINE_XML_PLAIN_TRANSDUCER_H
#define PARLAN_TESTS_ENGINE_XML_PLAIN_TRANSDUCER_H

// The pattern match written the plain way, one recursive call per pattern character and a new
// string for every rest, as a reference for the engine's transducer (which walks choice-free
// constructs in a loop, skips hopeless group elements and limits its work).

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/parlan_strings.h"

namespace parlan::xml::plain {

/// Thrown when the reference runs past its own step limit (a pattern that recurses for ever).
struct StepsExhausted : std::runtime_error {
    StepsExhausted() : std::runtime_error("reference steps exhausted") {}
};

/// Reference transducer over group lines "[name]" TAB "e1,e2,...".
class Transducer {
public:
    // Group lines are kept as given and searched at every group use; `steps` is the total number
    // of `match` calls allowed over the object's life, not per `apply`.
    explicit Transducer(std::vector<std::u16string> groups, long steps = 200000)
        : groups_(std::move(groups)), steps_(steps) {}

    bool apply(const std::u16string& pattern, const std::u16string& input, std::u16string& output) {
        output.clear();
        return match(pattern, input, output, 0);
    }

    // `skip` is the number of upcoming literal characters that are read without being copied: zero
    // copies each literal, a positive value is counted down, and a negative value neither copies
    // nor counts.
    bool match(const std::u16string& pattern, const std::u16string& input, std::u16string& output,
               int skip) {
        if (--steps_ < 0) throw StepsExhausted();
        // Each level keeps its own copy of the output, so a failure at any depth rolls back only
        // what that level and its callees wrote.
        const std::u16string before = output;
        const bool matched = matchCase(pattern, input, output, skip);
        if (!matched) output = before;
        return matched;
    }

private:
    // The first line whose first TAB field equals "[name]" wins, so later lines with the same key
    // are ignored; for "[V]\ta,e" and name "V" the elements are "a,e".
    bool findGroup(const std::u16string& name, std::u16string& elements) const {
        for (const std::u16string& line : groups_) {
            if (WideField(0, u'\t', line) == u"[" + name + u"]") {
                elements = WideField(1, u'\t', line);
                return true;
            }
        }
        return false;
    }

    bool matchCase(const std::u16string& pattern, const std::u16string& input,
                   std::u16string& output, int skip) {
        // An empty pattern accepts only an empty input, whatever `skip` is.
        if (pattern.empty()) return input.empty();
        const auto npos = std::u16string::npos;
        // "[" opens a group only when a "]" follows somewhere; otherwise it falls through and is
        // compared as a literal.
        if (pattern[0] == u'[' && pattern.find(u']') != npos) {
            const std::size_t close = pattern.find(u']');
            const std::u16string name = pattern.substr(1, close - 1);
            const std::u16string rest = pattern.substr(close + 1);
            // For "[(acc)]" the name is "(acc)", `pairs` is true and the group looked up is "acc";
            // anything after the ")" inside the brackets is dropped.
            const bool pairs = !name.empty() && name[0] == u'(' && name.find(u')') != npos;
            const std::u16string groupName = pairs ? name.substr(1, name.find(u')') - 1) : name;
            std::u16string elements;
            if (!findGroup(groupName, elements)) return false;
            // Elements are tried in their listed order and the loop stops at the first empty
            // field, so "a,,e" offers only "a" and a leading comma offers none.
            for (int i = 0;; ++i) {
                const std::u16string element = WideField(i, u',', elements);
                if (element.empty()) return false;
                // A pair group wraps each element in parentheses, so element "a:x" becomes the
                // pair "(a:x)" in front of the rest of the pattern.
                const std::u16string spliced =
                    pairs ? u"(" + element + u")" + rest : element + rest;
                if (match(spliced, input, output, skip)) return true;
            }
        }
        // A pair "(x:y)" writes y at once and then walks x followed by the rest, with `skip` set
        // to the length of x so that x is read but not copied. For "*(ar:o)" on "hablar", the star
        // takes "habl", the pair writes "o" and "ar" is skipped, which gives "hablo". Any third
        // colon field is ignored.
        if (pattern[0] == u'(' && pattern.find(u')') != npos) {
            const std::size_t close = pattern.find(u')');
            const std::u16string pair = pattern.substr(1, close - 1);
            const std::u16string rest = pattern.substr(close + 1);
            const std::u16string x = WideField(0, u':', pair);
            const std::u16string y = WideField(1, u':', pair);
            output += y;
            return match(x + rest, input, output, static_cast<int>(x.size()));
        }
        // A star takes one or more characters, shortest first, and copies them whatever `skip`
        // says; the output is reset to `before` for each length, and an empty input fails at once.
        if (pattern[0] == u'*') {
            const std::u16string before = output;
            for (std::size_t k = 1; k <= input.size(); ++k) {
                output = before + input.substr(0, k);
                if (match(pattern.substr(1), input.substr(k), output, skip)) return true;
            }
            return false;
        }
        // "?" copies one character, or nothing at the end of the input, so it also matches there.
        if (pattern[0] == u'?') {
            output += input.substr(0, 1);
            return match(pattern.substr(1), input.empty() ? input : input.substr(1), output, skip);
        }
        if (input.empty() || input[0] != pattern[0]) return false;
        // `skip` is passed on by value, so the count-down applies only to this path and never to
        // sibling branches.
        if (skip == 0) {
            output += pattern[0];
        } else if (skip > 0) {
            --skip;
        }
        return match(pattern.substr(1), input.substr(1), output, skip);
    }

    std::vector<std::u16string> groups_;
    long steps_;
};

}  // namespace parlan::xml::plain

#endif
