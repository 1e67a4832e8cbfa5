// Word lookup: from the text a client names to the current word, through the dictionary, the
// homograph choice and the check rules of the part of speech.

#include "engine/xml/interpreter/word_lookup.h"

#include <algorithm>
#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/common/parlan_strings.h"
#include "engine/xml/loader/xml_names.h"
#include "platform/text/collation.h"
#include "platform/text/convert.h"
#include "platform/text/utf.h"
#include "platform/xml/dom.h"

namespace parlan::xml {

namespace {

constexpr char16_t kTab = u'\t';
constexpr std::u16string_view kCheckGroup = u"check";

std::u16string_view VariableName(std::u16string_view line) {
    return line.substr(0, line.find(u'>'));
}

// The position at which `word` would be inserted into the items. They are sorted by the shared
// collation; the bare word sorts before every line that begins with it.
std::size_t InsertionPoint(const TXMLVerb& verb, std::u16string_view word) {
    const TItemLines& items = verb.Items();
    const TItemKeys& keys = verb.ItemKeys();
    if (const std::optional<std::size_t> exact = keys.ExactWordPosition(items, word)) return *exact;
    if (keys.Size() == items.size() && word.find(kTab) == std::u16string_view::npos) {
        // The kept keys are those of the lines' words. A word's key ends with a zero byte
        // where a line's would go on with a one (more fields follow); as no word's key is a
        // proper prefix of another's, a line sorts before the bare word exactly when its
        // word's key is less than the word's, and a line of an equal word sorts after it.
        std::string key;
        key.reserve(64);
        text::sharedCollation().appendSortKey(word, key);
        return keys.LowerBound(key);
    }
    // Without keys or for a word holding a TAB, which the words' keys cannot stand for, the
    // lines are collated one by one.
    return static_cast<std::size_t>(
        std::lower_bound(items.begin(), items.end(), word, text::TextLess{}) - items.begin());
}

}  // namespace

std::int32_t FindVerb(TXMLVerb& verb, std::u16string_view word, std::int32_t index, bool& found) {
    return FindVerb(verb, word, index, found, {});
}

namespace {

// The record of `word` before the dictionary is asked: its homograph number, and its text
// after the preprocess pairs as word and root.
TVerb NewRecord(const TXMLVerb& verb, std::u16string_view word) {
    TVerb record;
    std::u16string_view text = word;
    if (const std::size_t at = word.find(u'@'); at != std::u16string_view::npos) {
        // "2@mar": a prefix that is no number is part of the word.
        if (const std::optional<std::int32_t> number = TryStrToInt(word.substr(0, at))) {
            record.homographNumber = *number;
            const std::u16string_view rest = word.substr(at + 1);
            text = rest.substr(0, rest.find(u'@'));
        }
    }
    record.word = Preprocess(verb, text);
    record.root = record.word;
    return record;
}

}  // namespace

std::int32_t FindVerb(TXMLVerb& verb, std::u16string_view word, std::int32_t index, bool& found,
                      const THomographChooser& choose) {
    found = false;
    // A part of speech that did not load has no words; the rules it names must not give one
    // a type either.
    if (verb.PartOfSpeechFailed()) return 0;
    TVerb record = NewRecord(verb, word);
    found = LookupItems(verb, record, index, choose);

    // The checks set the variables of this lookup from scratch. A lookup whose checks cannot
    // run at all puts the previous ones back; one that fails with an error leaves them cleared.
    std::vector<std::u16string> previous = std::move(verb.Variables());
    verb.Variables().clear();
    if (!ApplyChecks(verb, record)) {
        verb.Variables() = std::move(previous);
        return 0;
    }
    const bool maskChanged = record.tenseMask != verb.Verb().tenseMask;
    const std::u16string assignments = record.variableAssignments;
    verb.SetVerb(std::move(record));
    // The item's own assignments come after the rules' so that they win for the same name.
    if (!assignments.empty()) SetVariables(verb, assignments);
    if (maskChanged && verb.OnWordChanged()) verb.OnWordChanged()(verb);
    return verb.Verb().verbType;
}

std::int32_t WordType(TXMLVerb& verb, std::u16string_view word, std::int32_t index) {
    if (verb.PartOfSpeechFailed()) return 0;
    TVerb record = NewRecord(verb, word);
    LookupItems(verb, record, index);
    // The checks work on the loader's variables, which belong to the current word: they are
    // run on an empty list and the current word's put back, whatever happens.
    struct PutBack {
        TXMLVerb& verb;
        std::vector<std::u16string> variables;
        ~PutBack() { verb.Variables() = std::move(variables); }
    } putBack{verb, std::move(verb.Variables())};
    verb.Variables().clear();
    if (!ApplyChecks(verb, record)) return 0;
    return record.verbType;
}

std::u16string Preprocess(const TXMLVerb& verb, std::u16string_view text) {
    const std::vector<std::u16string>& lines = verb.Preprocess();
    if (lines.empty() || text.empty()) return std::u16string(text);
    std::vector<std::pair<std::u16string, std::u16string>> pairs;
    pairs.reserve(lines.size());
    for (const std::u16string& line : lines) {
        // An empty key (an element text that begins with a TAB) would match everywhere without
        // moving the scan on; it can never be meant, so it takes no part.
        std::u16string key = WideField(0, kTab, line);
        if (!key.empty()) pairs.emplace_back(std::move(key), WideField(1, kTab, line));
    }
    std::u16string out;
    out.reserve(text.size());
    std::size_t pos = 0;
    while (pos < text.size()) {
        const std::u16string_view rest = text.substr(pos);
        bool replaced = false;
        for (const auto& [key, value] : pairs) {
            if (rest.starts_with(key)) {
                out += value;
                pos += key.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) out += text[pos++];
    }
    return out;
}

bool LookupItems(TXMLVerb& verb, TVerb& record, std::int32_t index,
                 const THomographChooser& choose) {
    // A part of speech that failed to load keeps no items, and none are read half way.
    if (verb.Items().empty() && !verb.PartOfSpeechFailed()) verb.LoadItems();
    const TItemLines& items = verb.Items();
    const std::size_t count = items.size();

    if (index >= 0) {
        // Callers pass positions of existing entries. A position past the end is taken to name
        // no entry: the word is then checked as one that is not in the dictionary.
        if (static_cast<std::size_t>(index) >= count) return false;
        FillCurrentWord(verb, record, index);
        return true;
    }

    const std::u16string& word = record.word;
    const std::size_t p = InsertionPoint(verb, word);
    if (p >= count) return false;

    // The collation ignores case, so the lines of the word and of its case variants form one
    // run around the position, ordered among themselves by their other fields: a variant may
    // stand between two lines of the word. The word's entries are its own lines of that run,
    // in list order.
    const TItemKeys& keys = verb.ItemKeys();
    const auto sameKeyAsPrevious = [&](std::size_t i) {
        if (const std::optional<bool> same = keys.SameKeyAsPrevious(items, i)) return *same;
        return text::sharedCollation().compare(items.Word(i - 1), items.Word(i)) == 0;
    };
    std::size_t start = p;
    while (start > 0 && sameKeyAsPrevious(start)) --start;
    std::size_t end = p + 1;
    while (end < count && sameKeyAsPrevious(end)) ++end;
    std::size_t n = 0;
    for (std::size_t i = start; i < end; ++i) {
        if (items.Word(i) == word) ++n;
    }

    std::int64_t k = 0;
    if (n > 1 && record.homographNumber == 0) {
        std::vector<std::u16string> entries;
        entries.reserve(n);
        for (std::size_t i = start; i < end; ++i) {
            if (items.Word(i) != word) continue;
            std::u16string entry(items.Word(i));
            entry += kTab;
            entry += WideField(kItemContext, kTab, items[i]);
            entries.push_back(std::move(entry));
        }
        k = choose ? choose(entries) : ChooseHomograph(entries);
    } else if (record.homographNumber > 0) {
        k = record.homographNumber;
    } else {
        k = static_cast<std::int64_t>(n);
    }

    // A number beyond the entries, or none, finds nothing.
    if (k < 1 || k > static_cast<std::int64_t>(n)) return false;
    std::size_t at = start;
    for (std::int64_t seen = 0;; ++at) {
        if (items.Word(at) == word && ++seen == k) break;
    }
    FillCurrentWord(verb, record, static_cast<std::int32_t>(at));
    return true;
}

void FillCurrentWord(const TXMLVerb& verb, TVerb& record, std::int32_t index) {
    const TItemLines& items = verb.Items();
    if (index < 0 || static_cast<std::size_t>(index) >= items.size())
        throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
    // The fields in one pass over the line; fields a short line lacks stay empty.
    std::array<std::u16string_view, kItemTenseMask + 1> fields{};
    std::u16string_view rest = items[static_cast<std::size_t>(index)];
    for (std::u16string_view& field : fields) {
        const std::size_t tab = rest.find(kTab);
        field = rest.substr(0, tab);
        if (tab == std::u16string_view::npos) break;
        rest.remove_prefix(tab + 1);
    }
    record.checks = fields[kItemChecks];
    record.itemTransducer = fields[kItemImeTransducer];
    record.variableAssignments = fields[kItemSetVariable];
    record.verbType = TryStrToInt(fields[kItemType]).value_or(0);
    record.tenseMask = fields[kItemTenseMask];
}

bool LoadRules(const TXMLVerb& verb, std::u16string_view group,
               std::vector<std::u16string>& rules) {
    rules.clear();
    const TRuleTable* table = verb.Rules(group);
    if (!table) return false;
    rules = table->lines;
    return true;
}

bool ApplyChecks(TXMLVerb& verb, TVerb& record) {
    const TRuleTable* table = verb.Rules(kCheckGroup);
    if (!table) return false;
    const std::vector<std::u16string>& rules = table->lines;
    std::u16string output;

    // An item that names its check runs that rule alone, private or not, whatever its type.
    if (record.checks.find(u"check=") != std::u16string::npos) {
        const std::int32_t i = FindRule(record, kCheckGroup, *table);
        if (i >= 0) {
            const auto rule = static_cast<std::size_t>(i);
            if (verb.Transducer().Apply(table->patterns[rule], record.root, output))
                ApplyRuleResult(verb, record, rules[rule], output);
        }
        return true;
    }

    // Past the lookup's budget the word is answered as one that no rule matches, so what the
    // rules applied so far did is undone.
    TWorkBudget budget(kLookupWorkBudget);
    // One match takes less than the transducer's own limit from the budget, so when the rules
    // to try together cannot take all of it, it never runs out: nothing need be kept for
    // undoing, and a rule whose result type differs from the word's, whose match could only
    // spend units, is passed over without trying its pattern. Otherwise every rule is tried,
    // for the units it spends. Private rules are never tried, so they are counted out only when
    // the whole list is longer than the budget affords.
    const std::int64_t affordable = budget.Left() / TTransducer::kMaxUnitsPerMatch;
    const bool mayRunOut =
        static_cast<std::int64_t>(rules.size()) > affordable &&
        std::count(table->isPrivate.begin(), table->isPrivate.end(), false) > affordable;
    struct Before {
        std::u16string root;
        std::int32_t verbType;
        std::vector<std::u16string> variables;
    };
    std::optional<Before> before;
    if (mayRunOut) before = Before{record.root, record.verbType, verb.Variables()};
    for (std::size_t r = 0; r < rules.size(); ++r) {
        if (table->isPrivate[r]) continue;
        const std::int32_t resultType = table->resultTypes[r];
        const bool otherType =
            resultType != 0 && record.verbType != 0 && resultType != record.verbType;
        if (otherType && !mayRunOut) continue;
        if (!verb.Transducer().Apply(table->patterns[r], record.root, output, budget)) {
            if (!budget.Exhausted()) continue;
            record.root = std::move(before->root);
            record.verbType = before->verbType;
            verb.Variables() = std::move(before->variables);
            break;
        }
        if (otherType) continue;
        if (ApplyRuleResult(verb, record, rules[r], output)) break;
    }
    return true;
}

namespace {

// The id that the record's checks name under `name`; nothing when no item names it. The items
// of the slash list are the "/"-terminated pieces; the last that names the rule wins.
std::optional<std::u16string> NamedRuleId(const TVerb& record, std::u16string_view name) {
    std::u16string key(name);
    key += u'=';
    if (record.checks.find(key) == std::u16string::npos) return std::nullopt;
    std::u16string value;
    std::u16string_view rest = record.checks;
    for (std::size_t slash = rest.find(u'/'); slash != std::u16string_view::npos;
         slash = rest.find(u'/')) {
        const std::u16string_view item = rest.substr(0, slash);
        if (item.find(key) != std::u16string_view::npos) value = Field(1, u"=", item);
        rest.remove_prefix(slash + 1);
    }
    return value;
}

}  // namespace

std::int32_t FindRule(const TVerb& record, std::u16string_view name,
                      const std::vector<std::u16string>& rules) {
    const std::optional<std::u16string> value = NamedRuleId(record, name);
    if (!value) return -1;
    for (std::size_t i = 0; i < rules.size(); ++i) {
        if (WideField(kRuleId, kTab, rules[i]) == *value) return static_cast<std::int32_t>(i);
    }
    return -1;
}

std::int32_t FindRule(const TVerb& record, std::u16string_view name, const TRuleTable& table) {
    const std::optional<std::u16string> value = NamedRuleId(record, name);
    if (!value) return -1;
    const auto found = table.firstById.find(*value);
    return found == table.firstById.end() ? -1 : found->second;
}

bool ApplyRuleResult(TXMLVerb& verb, TVerb& record, std::u16string_view rule,
                     std::u16string_view output) {
    // The fields up to the assignments in one pass over the line; fields a short line lacks
    // stay empty.
    std::array<std::u16string_view, kRuleSetVariable + 1> fields{};
    std::u16string_view rest = rule;
    for (std::u16string_view& field : fields) {
        const std::size_t tab = rest.find(kTab);
        field = rest.substr(0, tab);
        if (tab == std::u16string_view::npos) break;
        rest.remove_prefix(tab + 1);
    }
    bool gaveType = false;
    // A field that is no number counts as 0, as for any line whose fields a TAB shifted.
    if (const std::int32_t resultType = TryStrToInt(fields[kRuleResultType]).value_or(0);
        resultType > 0) {
        record.verbType = resultType;
        gaveType = true;
    }
    if (fields[kRuleReplace] == u"1") record.root = output;
    if (!fields[kRuleSetVariable].empty()) SetVariables(verb, fields[kRuleSetVariable]);
    return gaveType;
}

void SetVariable(TXMLVerb& verb, std::u16string_view assignment) {
    std::vector<std::u16string>& variables = verb.Variables();
    const std::u16string_view name = VariableName(assignment);
    for (auto it = variables.rbegin(); it != variables.rend(); ++it) {
        if (VariableName(*it) == name) {
            variables.erase(std::next(it).base());
            break;
        }
    }
    // The list stays sorted by the shared collation, one line per name.
    const auto at =
        std::upper_bound(variables.begin(), variables.end(), assignment, text::TextLess{});
    variables.emplace(at, assignment);
}

void SetVariables(TXMLVerb& verb, std::u16string_view assignments) {
    std::u16string_view rest = assignments;
    while (!rest.empty()) {
        const std::size_t slash = rest.find(u'/');
        const std::u16string_view item = rest.substr(0, slash);
        // An empty item ("a>b//") names no variable that a reference could ever reach.
        if (!item.empty()) SetVariable(verb, item);
        if (slash == std::u16string_view::npos) break;
        rest.remove_prefix(slash + 1);
    }
}

}  // namespace parlan::xml
