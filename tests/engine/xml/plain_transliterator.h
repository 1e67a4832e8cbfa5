#ifndef PARLAN_TESTS_ENGINE_XML_PLAIN_TRANSLITERATOR_H
#define PARLAN_TESTS_ENGINE_XML_PLAIN_TRANSLITERATOR_H

// The transliteration written the plain way: every entry tested at every step, every candidate
// written as a line and the lines sorted. A reference for the engine's transliterator, which
// indexes entries by their first character, decodes targets once and guards against tables that
// never end.

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/common/parlan_strings.h"
#include "platform/text/collation.h"

namespace parlan::xml::plain {

/// Thrown when the reference runs past its own step limit (a table that never ends).
struct TransliterationRunaway : std::runtime_error {
    TransliterationRunaway() : std::runtime_error("reference transliteration runs away") {}
};

/// Reference transliterator over (source, target) entries.
class Transliterator {
public:
    Transliterator(std::vector<std::u16string> sources, std::vector<std::u16string> targets)
        : sources_(std::move(sources)), targets_(std::move(targets)) {}

    // The input is taken by value and consumed from the front; `maxSteps` counts outer steps, not
    // entries tested.
    std::u16string transliterate(std::u16string input, int maxSteps = 2000) const {
        std::u16string output;
        while (!input.empty()) {
            if (--maxSteps < 0) throw TransliterationRunaway();
            while (input.rfind(u"\\u", 0) == 0) {
                input.erase(0, 2);
                const std::u16string digits = input.substr(0, 4);
                output += groupUnit(digits);
                input.erase(0, digits.size());
            }
            // An input made only of escapes ends here, with no entry tested.
            if (input.empty()) break;
            struct Candidate {
                std::u16string line;
                std::size_t entry;
                std::u16string sourceProper;
                std::u16string context;
            };
            std::vector<Candidate> candidates;
            for (std::size_t i = 0; i < sources_.size(); ++i) {
                std::u16string sourceProper, context;
                split(sources_[i], sourceProper, context);
                // Entries whose proper source is empty are never candidates, so every chosen entry
                // consumes at least one character.
                if (sourceProper.empty()) continue;
                const bool prefix = input.rfind(sourceProper, 0) == 0;
                std::u16string chosenContext;
                // A "{e}" entry whose proper source is the whole remaining input is recorded with
                // context "{E}"; otherwise it needs both the prefix and a holding context. Entries
                // with any other context need only the prefix here, and their context is checked
                // only if they sort last.
                if (context == u"{e}") {
                    if (sourceProper == input) {
                        chosenContext = u"{E}";
                    } else if (prefix && contextHolds(sourceProper, input, u"{e}")) {
                        chosenContext = u"{e}";
                    } else {
                        continue;
                    }
                } else if (prefix) {
                    chosenContext = context;
                } else {
                    continue;
                }
                // The entry index ends each line, so two entries with the same source and context
                // still give different lines; the stable sort keeps entry order for lines that
                // compare equal.
                const std::string index = std::to_string(i);
                candidates.push_back({sourceProper + u"\t" + chosenContext + u"\t" +
                                          std::u16string(index.begin(), index.end()),
                                      i, sourceProper, chosenContext});
            }
            // With no candidate, everything up to and including the first "}" is dropped and one
            // unit is copied verbatim. For "{e}y" with no "{" entry, "{e}" is dropped and "y" is
            // copied.
            if (candidates.empty()) {
                const std::size_t brace = input.find(u'}');
                if (brace != std::u16string::npos) input.erase(0, brace + 1);
                if (!input.empty()) {
                    output += input[0];
                    input.erase(0, 1);
                }
                continue;
            }
            std::stable_sort(candidates.begin(), candidates.end(),
                             [](const Candidate& a, const Candidate& b) {
                                 return text::compareText(a.line, b.line) < 0;
                             });
            // After the ascending sort the last candidate has the greatest line; the second
            // greatest is taken without checking its own context.
            const Candidate* chosen = &candidates.back();
            if (!chosen->context.empty() && candidates.size() >= 2 &&
                !contextHolds(chosen->sourceProper, input, chosen->context)) {
                chosen = &candidates[candidates.size() - 2];
            }
            // `targets_.at` throws if there are fewer targets than sources.
            output += targetText(chosen->entry);
            input.erase(0, chosen->sourceProper.size());
            // A pushed-back context such as "{e}" is matched next by entries whose source starts
            // with "{", or else skipped by the no-candidate branch.
            if (chosen->context != u"{E}") input = chosen->context + input;
        }
        return output;
    }

    // Holds at once for a whole-input "{E}". Otherwise it builds the context followed by what
    // remains after the proper source, and holds when any entry's source, with its trailing
    // "{...}" cut unless the brace is first, is a prefix of that text. `remaining` is not checked
    // to start with `sourceProper`.
    bool contextHolds(const std::u16string& sourceProper, const std::u16string& remaining,
                      const std::u16string& context) const {
        if (remaining == sourceProper && context == u"{E}") return true;
        const std::u16string rest = context + (sourceProper.size() <= remaining.size()
                                                   ? remaining.substr(sourceProper.size())
                                                   : std::u16string());
        for (const std::u16string& source : sources_) {
            std::u16string probe = source;
            if (!source.empty() && source.back() == u'}') {
                const std::size_t cut = source.rfind(u'{');
                if (cut != std::u16string::npos && cut > 0) probe = source.substr(0, cut);
            }
            if (!probe.empty() && rest.rfind(probe, 0) == 0) return true;
        }
        return false;
    }

    std::u16string targetText(std::size_t index) const {
        std::u16string units;
        const std::u16string& target = targets_.at(index);
        // Cut before every "\u"; each non-empty piece without its "\u" is one group.
        std::vector<std::size_t> cuts = {0};
        for (std::size_t at = target.find(u"\\u"); at != std::u16string::npos;
             at = target.find(u"\\u", at + 2)) {
            cuts.push_back(at);
        }
        cuts.push_back(target.size());
        for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
            std::u16string piece = target.substr(cuts[i], cuts[i + 1] - cuts[i]);
            if (piece.rfind(u"\\u", 0) == 0) piece.erase(0, 2);
            if (!piece.empty()) units += groupUnit(piece);
        }
        return units;
    }

private:
    // The context starts at the last "{" only when there are two or more braces or the only one is
    // not first: "ab{e}" splits into "ab" and "{e}", while "{e}x" stays whole.
    static void split(const std::u16string& source, std::u16string& sourceProper,
                      std::u16string& context) {
        const auto braces = std::count(source.begin(), source.end(), u'{');
        const std::size_t first = source.find(u'{');
        if (braces >= 2 || (first != std::u16string::npos && first > 0)) {
            const std::size_t last = source.rfind(u'{');
            sourceProper = source.substr(0, last);
            context = source.substr(last);
        } else {
            sourceProper = source;
            context.clear();
        }
    }

    // Reads hex digits case-insensitively, counting any other character as 0; seven digits at most
    // keep the value within `long`, and `% 65536` keeps the low 16 bits.
    static char16_t groupUnit(const std::u16string& digits) {
        if (digits.size() >= 8) throw IntegerOverflowError();
        long value = 0;
        for (char16_t c : digits) {
            const char16_t upper = (c >= u'a' && c <= u'f') ? static_cast<char16_t>(c - 32) : c;
            int digit = 0;
            if (upper >= u'0' && upper <= u'9') digit = upper - u'0';
            if (upper >= u'A' && upper <= u'F') digit = upper - u'A' + 10;
            value = value * 16 + digit;
        }
        return static_cast<char16_t>(value % 65536);
    }

    std::vector<std::u16string> sources_;
    std::vector<std::u16string> targets_;
};

}  // namespace parlan::xml::plain

#endif
