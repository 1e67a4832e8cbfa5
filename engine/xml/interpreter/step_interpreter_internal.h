#ifndef PARLAN_ENGINE_XML_INTERPRETER_STEP_INTERPRETER_INTERNAL_H
#define PARLAN_ENGINE_XML_INTERPRETER_STEP_INTERPRETER_INTERNAL_H

// What the rule-step interpreter (step_interpreter.cpp) and the table written straight from a
// tense's steps (step_table_html.cpp) share: the buffers a thread reuses from tense to tense, what
// they know of the current word's root, and the variable values. Only those two files include it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/xml/loader/xml_verb.h"

namespace parlan::xml::detail {

inline constexpr std::u16string_view kRootMark = u"%root%";

inline bool HasReference(std::u16string_view text) {
    return text.find(u'#') != std::u16string_view::npos;
}

inline bool HasPercent(std::u16string_view text) {
    return text.find(u'%') != std::u16string_view::npos;
}

// The value of the variable named `reference` ("#" and the character after it): what follows
// the first ">" of its line up to the next one. The first line of that name counts; a name
// without a line has the empty value.
inline std::u16string_view VariableValue(TXMLVerb& verb, std::u16string_view reference) {
    for (const std::u16string& line : verb.Variables()) {
        const std::u16string_view entry(line);
        const std::size_t gt = entry.find(u'>');
        if (entry.substr(0, gt) != reference) continue;
        if (gt == std::u16string_view::npos) return {};
        const std::u16string_view value = entry.substr(gt + 1);
        return value.substr(0, value.find(u'>'));
    }
    return {};
}

// A form being built, and whether it may hold a "#": only those are scanned for references when
// the tense text is put together. The flag is false only where every text that went into the
// form is known to hold none.
struct Form {
    std::u16string text;
    bool references = false;
};

// What the interpreter reuses from tense to tense on a thread: the forms' buffers (most forms
// fit in what the last tense left them) and two buffers for resolving references.
struct Workspace {
    std::vector<Form> forms;
    std::u16string resolved;
    std::u16string spare;
    // What `ReadRootMarks` found in the root of the word of stamp `markedStamp`: a word's tenses
    // are conjugated one after another, and its root changes only with the word (`SetVerb`).
    // Stamp 0 is every engine's empty word, whose marks are all false.
    std::uint64_t markedStamp = 0;
    bool rootPercent = false;
    bool rootBrackets = false;
    bool rootReferences = false;
    // The outputs of a tense's transducer steps, for tables written from the steps.
    std::vector<std::u16string> outputs;
};

// This thread's workspace, one for both files. Kept out of line: the compiler looks a
// thread-local variable up again at every use.
[[gnu::noinline]] Workspace& ThreadWorkspace();

// The root as split step texts see it: a root holding "%" takes part in the rewrites of the text
// it is put into, and one holding a bracket in those of "%root[n]%", which pieces cannot show.
struct RootMarks {
    std::u16string_view root;
    bool percent;
    bool brackets;
    bool references;  // holds a "#"
};

// What split texts need to know of the current word's root, looked at once per word rather than
// per tense.
inline RootMarks ReadRootMarks(const TXMLVerb& verb, Workspace& workspace) {
    const std::u16string_view root = verb.Verb().root;
    if (verb.VerbStamp() != workspace.markedStamp) {
        workspace.rootPercent = root.find(u'%') != std::u16string_view::npos;
        workspace.rootBrackets = root.find_first_of(u"[]") != std::u16string_view::npos;
        workspace.rootReferences = HasReference(root);
        workspace.markedStamp = verb.VerbStamp();
    }
    return {root, workspace.rootPercent, workspace.rootBrackets, workspace.rootReferences};
}

}  // namespace parlan::xml::detail

#endif
