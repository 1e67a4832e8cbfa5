// Rule-step compilation of TXMLVerb and the indexed lookups the rule interpreter uses.

#include "engine/xml/loader/xml_verb.h"

#include <array>
#include <map>
#include <stdexcept>

#include "engine/common/parlan_strings.h"
#include "engine/xml/loader/xml_names.h"
#include "platform/text/utf.h"

namespace parlan::xml {

namespace {

struct Command {
    std::u16string_view name;
    char16_t letter;
};

// "roottransducer"/"rducer" and "transducer"/"tducer" are told apart by the text they make.
constexpr Command kCommands[] = {
    {u"roottransducer", u'T'}, {u"rducer", u'T'}, {u"transducer", u'T'}, {u"tducer", u'T'},
    {u"clear", u'C'},          {u"add", u'A'},    {u"replace", u'R'},
};

char16_t CommandLetter(std::u16string_view command) {
    for (const Command& c : kCommands) {
        if (c.name == command) return c.letter;
    }
    return u'?';
}

// Appends the text a step of `command` (letter `letter`) compiles `text` to, which CompileCode
// writes straight into the step it builds: every step of the document passes here.
void AppendStepText(std::u16string& out, std::u16string_view command, char16_t letter,
                    std::u16string_view text) {
    switch (letter) {
        case u'T': {
            if (command == u"roottransducer" || command == u"rducer") out += u"%root%";
            const std::size_t start = out.size();
            out += text;
            for (std::size_t i = start; i < out.size(); ++i) {
                if (out[i] == u'{') out[i] = u'(';
                if (out[i] == u'}') out[i] = u')';
            }
            return;
        }
        case u'C':
        case u'A':
            out += u'>';
            out += text;
            return;
        default:
            out += text;
            return;
    }
}

// `type` and `tense` are required: absent reads as no integer at all.
std::int32_t RequiredInt(const dom::AttributeValue& value) {
    if (!value) return StrToInt(u"");
    return TXMLVerb::GetIntAttribute(value);
}

}  // namespace

void TXMLVerb::CompileCode(const dom::Node& code) {
    // The inheritance list runs parallel to the compiled steps; like them it is sparse.
    std::map<std::int32_t, std::pair<char16_t, std::int32_t>> inheritance;
    std::int32_t previousTense = -1;
    std::int32_t counter = 0;

    // One buffer of each kind for the whole walk: a definition has thousands of steps.
    std::u16string command;
    std::u16string text;
    std::u16string step;
    enum { kType, kCommand, kInherits, kTense, kMask, kCount };
    const dom::AttributeNames fields(
        code, {names::kType, names::kCommand, names::kInherits, names::kTense, names::kMask});
    std::array<dom::AttributeValue, kCount> found;
    for (const dom::Node child : code.elements()) {
        try {
            child.findAttributes(fields, found);
            const std::int32_t type = RequiredInt(found[kType]);
            if (type < 0) throw ConvertError("negative verb type");
            FCode.Extend(type);
            command.clear();
            found[kCommand].appendTo(command);
            const char16_t letter = CommandLetter(command);
            const std::int32_t inherits = GetIntAttribute(found[kInherits]);
            if (inherits != 0) {
                inheritance[type] = {letter, inherits};
                continue;
            }
            text.clear();
            child.appendText(text);
            const std::int32_t tense = RequiredInt(found[kTense]);
            counter = tense != previousTense ? 1 : counter + 1;
            previousTense = tense;
            if (counter > FMaxStep) FMaxStep = counter;

            // The key, then "[mask]{text}/".
            step.clear();
            AppendStepKey(step, tense, letter, counter);
            step += u'[';
            found[kMask].appendTo(step);
            step += u"]{";
            AppendStepText(step, command, letter, text);
            step += u"}/";
            FCode.Append(type, step);
        } catch (...) {
            FFailedElement = child;
            throw;
        }
    }

    std::vector<std::int32_t> tenseIds;
    tenseIds.reserve(FTenses.size());
    for (const std::u16string& line : FTenses)
        tenseIds.push_back(StrToInt(WideField(kTenseLineId, u'\t', line)));

    for (const auto& [type, declaration] : inheritance) {
        const auto [letter, inherited] = declaration;
        if (letter != u'A' && letter != u'C') continue;
        if (inherited < 0 || inherited >= FCode.Count())
            throw ConvertError("inherited verb type out of range");
        FCode.Set(type, MergeSteps(FCode.Index(inherited), FCode.Index(type), letter, tenseIds,
                                   FMaxStep));
        if (FCode.TotalSize() > FCompiledSizeLimit)
            throw std::length_error("compiled steps too large");
    }
}

std::u16string TXMLVerb::MergeInheritedSteps(std::u16string_view inherited, std::u16string_view own,
                                             char16_t mode) {
    std::vector<std::int32_t> tenseIds;
    tenseIds.reserve(FTenses.size());
    for (const std::u16string& line : FTenses)
        tenseIds.push_back(StrToInt(WideField(kTenseLineId, u'\t', line)));
    return MergeSteps(TStepIndex(inherited), TStepIndex(own), mode, tenseIds, FMaxStep);
}

bool TXMLVerb::FindCompiledStep(std::int32_t verbType, std::u16string_view key,
                                std::u16string& mask, std::u16string& part1,
                                std::u16string& part2) const {
    if (verbType < 0 || verbType >= FCode.Count()) {
        mask.clear();
        part1.clear();
        part2.clear();
        return false;
    }
    return FCode.Index(verbType).Find(key, mask, part1, part2);
}

// Every item of the part of speech is read with the integer attribute reader, so a non-integer
// id or type anywhere among them fails the call with that reader's message, like the walk over
// the document that the index replaces. The index belongs to the selected language and is
// dropped when another one is selected.
std::u16string TXMLVerb::ItemText(std::u16string_view partOfSpeech, std::int32_t id,
                                  std::int32_t type) const {
    if (!(FItemIndexLanguage == FLanguageNode)) {
        FItemIndexes.clear();
        FItemIndexLanguage = FLanguageNode;
    }
    const auto key = [](std::int32_t i, std::int32_t t) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(i)) << 32) |
               static_cast<std::uint32_t>(t);
    };
    auto found = FItemIndexes.find(std::u16string(partOfSpeech));
    if (found == FItemIndexes.end()) {
        ItemIndex index;
        const dom::Node items = PartOfSpeechNode(partOfSpeech).child(names::kItems);
        for (const dom::Node item : items.elements()) {
            const std::int32_t itemId = GetIntAttribute(item, names::kId);
            const std::int32_t itemType = GetIntAttribute(item, names::kType);
            index[key(itemId, itemType)] = item.text();
        }
        found = FItemIndexes.emplace(std::u16string(partOfSpeech), std::move(index)).first;
    }
    const auto hit = found->second.find(key(id, type));
    return hit == found->second.end() ? std::u16string() : hit->second;
}

TRuleTable TRuleTable::Of(std::vector<std::u16string> lines) {
    TRuleTable table;
    table.lines = std::move(lines);
    // A pattern or replacement holding a TAB shifts the fields of its line; they are read from
    // the line by position, as the lookup reads them, so such a line behaves alike in both.
    for (std::size_t i = 0; i < table.lines.size(); ++i) {
        const std::u16string& line = table.lines[i];
        table.patterns.push_back(WideField(kRulePattern, u'\t', line));
        table.resultTypes.push_back(
            TryStrToInt(WideField(kRuleResultType, u'\t', line)).value_or(0));
        table.isPrivate.push_back(TryStrToInt(WideField(kRulePrivate, u'\t', line)).value_or(0) !=
                                  0);
        table.firstById.try_emplace(WideField(kRuleId, u'\t', line), static_cast<std::int32_t>(i));
    }
    return table;
}

const TRuleTable* TXMLVerb::Rules(std::u16string_view group) const {
    if (!(FRulesLanguage == FLanguageNode) || FRulesPartOfSpeech != FPartOfSpeech) {
        FRules.clear();
        FRulesLanguage = FLanguageNode;
        FRulesPartOfSpeech = FPartOfSpeech;
    }
    const std::u16string key(group);
    if (const auto found = FRules.find(key); found != FRules.end()) return &found->second;

    const dom::Node rulesNode = FLanguageNode.child(names::kWords)
                                    .child(std::u16string_view(FPartOfSpeech))
                                    .child(names::kRules);
    const dom::Node groupNode = rulesNode.findChild(text::toUtf8(group));
    if (!groupNode || groupNode.elements().empty()) return nullptr;
    std::vector<std::u16string> lines;
    for (const dom::Node rule : groupNode.elements()) {
        RecordLine line;
        line.add(kRulePattern, BracesToParentheses(rule.text()))
            .add(kRuleResultType, IntToStr(GetIntAttribute(rule, names::kResulttype)))
            .add(kRuleReplace, GetStrAttribute(rule, names::kReplace))
            .add(kRuleSetVariable, GetStrAttribute(rule, names::kSetvariable))
            .add(kRuleId, IntToStr(GetIntAttribute(rule, names::kId)))
            .add(kRulePrivate, IntToStr(GetIntAttribute(rule, names::kPrivate)));
        lines.push_back(line.take());
    }
    TRuleTable table = TRuleTable::Of(std::move(lines));
    return &FRules.emplace(key, std::move(table)).first->second;
}

}  // namespace parlan::xml
