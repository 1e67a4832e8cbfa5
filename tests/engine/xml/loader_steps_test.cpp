// Rule-step compilation, step lookup and item lookup of TXMLVerb, with the indexed lookups
// cross-checked against the plain algorithms on generated inputs.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "engine/xml/loader/step_index.h"
#include "engine/xml/loader/xml_verb.h"
#include "loader_reference.h"
#include "loader_test_support.h"
#include "platform/text/utf.h"

namespace parlan::xml {
namespace {

using testing::Document;
using testing::Language;
using testing::MessageOf;
using testing::Selected;
using testing::U8;

// The step numbers or forms of an index or a program, as a plain list to compare.
std::vector<std::int32_t> AsVector(std::span<const std::int32_t> numbers) {
    return {numbers.begin(), numbers.end()};
}

// A loader with the part of speech "v" of the given tenses and code selected.
std::unique_ptr<TXMLVerb> Compiled(std::string_view tenses, std::string_view code,
                                   std::string_view rest = {}) {
    // rest goes after the words element, for instance a preprocess element. Because "v" is
    // selected before returning, the loader already holds its compiled steps.
    auto verb = Selected("", "<words><v published='yes'><tenses>" + std::string(tenses) +
                                 "</tenses><items/><code>" + std::string(code) +
                                 "</code></v></words>" + std::string(rest));
    verb->SelectPartOfSpeech(u"v");
    return verb;
}

// Two tenses with ids 1 and 2, so merges run for tense 1 and then tense 2.
const char* kTwoTenses = "<t id='1' forms='3'>one</t><t id='2' forms='3'>two</t>";

TEST(LoaderSteps, Compilation) {
    struct Case {
        const char* name;
        std::string tenses;
        std::string code;
        // Entry t is the text of verb type t. Entry 0 is often empty because the list is dense up
        // to the highest type.
        std::vector<std::u16string> entries;  // entry t of the compiled steps
        std::int32_t maxStep;
    };
    // In the worked example the two tense-1 steps number 1 and 2 and the tense-2 step restarts at
    // 1, giving maxStep 2. Add text gains '>', replace keeps "a>e" as the entity reads, and the
    // root transducer gains "%root%" with parentheses for braces. In clear mode, type 2's own
    // clear step y throws away inherited a and b and its own x, so y becomes 1C!001 and w follows
    // as 1A!002.
    const Case cases[] = {
        {"the worked example",
         kTwoTenses,
         "<s type='1' tense='1' command='add' mask='110'>en</s>"
         "<s type='1' tense='1' command='replace'>a&gt;e</s>"
         "<s type='1' tense='2' command='roottransducer'>x{y}</s>",
         {u"", u"1A!001[110]{>en}/1R!002[]{a>e}/2T!001[]{%root%x(y)}/"},
         2},
        {"numbering runs across types",
         kTwoTenses,
         "<s type='1' tense='1' command='add'>a</s><s type='1' tense='1' command='add'>b</s>"
         "<s type='2' tense='1' command='add'>c</s>",
         {u"", u"1A!001[]{>a}/1A!002[]{>b}/", u"1A!003[]{>c}/"},
         3},
        {"a separated run restarts at 1",
         kTwoTenses,
         "<s type='1' tense='1' command='add'>a</s><s type='1' tense='2' command='add'>b</s>"
         "<s type='1' tense='1' command='add'>c</s>",
         {u"", u"1A!001[]{>a}/2A!001[]{>b}/1A!001[]{>c}/"},
         1},
        {"commands and letters",
         kTwoTenses,
         "<s type='0' tense='1' command='rducer'>{a}</s><s type='0' tense='1' "
         "command='tducer'>{b}</s>"
         "<s type='0' tense='1' command='transducer'>c</s><s type='0' tense='1' "
         "command='clear'>{d}</s>"
         "<s type='0' tense='1' command='Add'>e</s><s type='0' tense='1'>f</s>"
         "<s type='0' tense='1' command='replace'>{g}&gt;h</s>",
         {u"1T!001[]{%root%(a)}/1T!002[]{(b)}/1T!003[]{c}/1C!004[]{>{d}}/1?!005[]{e}/1?!006[]{f}/"
          u"1R!007[]{{g}>h}/"},
         7},
        {"a negative tense keeps its sign, a mask its text",
         kTwoTenses,
         "<s type='0' tense='-12' command='add' mask='01'>a</s>"
         "<s type='0' tense='-12' command='clear'>b</s>",
         {u"-12A!001[01]{>a}/-12C!002[]{>b}/"},
         2},
        {"step numbers past 999",
         "<t id='1' forms='1'>t</t>",
         [] {
             std::string s;
             // A thousand consecutive tense-1 steps are numbered 1 to 1000, the last key growing
             // to four digits.
             for (int i = 0; i < 1000; ++i) s += "<s type='0' tense='1' command='add'>x</s>";
             return s;
         }(),
         {},
         1000},
        {"inherit in add mode",
         kTwoTenses,
         "<s type='1' tense='1' command='add'>a</s><s type='1' tense='2' "
         "command='replace'>b&gt;c</s>"
         "<s type='2' command='add' inherits='1'/>"
         "<s type='2' tense='1' command='add'>own</s>",
         {u"", u"1A!001[]{>a}/2R!001[]{b>c}/", u"1A!001[]{>a}/1A!002[]{>own}/2R!001[]{b>c}/"},
         2},
        {"inherit in clear mode",
         kTwoTenses,
         "<s type='1' tense='1' command='add'>a</s><s type='1' tense='1' command='add'>b</s>"
         "<s type='1' tense='2' command='add'>z</s>"
         "<s type='2' command='clear' inherits='1'/>"
         "<s type='2' tense='1' command='add'>x</s><s type='2' tense='1' command='clear'>y</s>"
         "<s type='2' tense='1' command='add'>w</s><s type='2' tense='2' command='add'>v</s>",
         {u"", u"1A!001[]{>a}/1A!002[]{>b}/2A!001[]{>z}/",
          u"1C!001[]{>y}/1A!002[]{>w}/2A!001[]{>z}/2A!002[]{>v}/"},
         3},
        {"replace or transducer inheritance does nothing",
         kTwoTenses,
         "<s type='1' tense='1' command='add'>a</s><s type='2' command='replace' inherits='1'/>"
         "<s type='3' command='tducer' inherits='1'/><s type='3' tense='2' command='add'>q</s>",
         {u"", u"1A!001[]{>a}/", u"", u"2A!001[]{>q}/"},
         1},
        {"the later declaration counts",
         kTwoTenses,
         "<s type='1' tense='1' command='add'>a</s><s type='2' tense='2' command='add'>b</s>"
         "<s type='3' command='add' inherits='1'/><s type='3' command='add' inherits='2'/>",
         {u"", u"1A!001[]{>a}/", u"2A!001[]{>b}/", u"2A!001[]{>b}/"},
         1},
        {"inherited steps must start at 1",
         kTwoTenses,
         "<s type='2' tense='1' command='add'>x</s><s type='1' tense='1' command='add'>a</s>"
         "<s type='3' command='add' inherits='1'/>",
         {u"", u"1A!002[]{>a}/", u"1A!001[]{>x}/", u""},
         2},
        {"own steps of unlisted tenses and ? steps are dropped",
         kTwoTenses,
         "<s type='1' tense='1' command='add'>a</s>"
         "<s type='2' tense='9' command='add'>gone</s><s type='2' tense='1'>what</s>"
         "<s type='2' command='add' inherits='1'/>",
         {u"", u"1A!001[]{>a}/", u"1A!001[]{>a}/"},
         1},
        {"inheritance from a higher type sees it unmerged",
         kTwoTenses,
         "<s type='1' command='add' inherits='2'/><s type='2' command='add' inherits='3'/>"
         "<s type='3' tense='1' command='add'>c</s><s type='2' tense='2' command='add'>b</s>",
         {u"", u"2A!001[]{>b}/", u"1A!001[]{>c}/2A!001[]{>b}/", u"1A!001[]{>c}/"},
         1},
        {"a merged tense raises the step count",
         "<t id='1' forms='1'>t</t>",
         "<s type='1' tense='1' command='add'>a</s><s type='2' tense='2' command='add'>x</s>"
         "<s type='2' tense='1' command='add'>b</s><s type='2' command='add' inherits='1'/>",
         {u"", u"1A!001[]{>a}/", u"1A!001[]{>a}/1A!002[]{>b}/"},
         2},
        {"tense ids ascending, a repeated tense id merged once",
         "<t id='2' forms='1'>b</t><t id='1' forms='1'>a</t><t id='2' forms='1'>again</t>",
         "<s type='1' tense='2' command='add'>x</s><s type='1' tense='1' command='add'>y</s>"
         "<s type='2' command='add' inherits='1'/>",
         {u"", u"2A!001[]{>x}/1A!001[]{>y}/", u"1A!001[]{>y}/2A!001[]{>x}/"},
         1},
        {"inherits 0 declares nothing: the child is a step",
         kTwoTenses,
         "<s type='1' tense='1' command='add' inherits='0'>a</s>",
         {u"", u"1A!001[]{>a}/"},
         1},
    };
    // In "inheritance from a higher type sees it unmerged", type 1 is merged first, while type 2
    // still holds only its own b, so type 1 gets b but not c. In "inherited steps must start at
    // 1", type 1's step is 1A!002 because it continues type 2's tense-1 run, so type 3 inherits
    // nothing.
    for (const auto& c : cases) {
        auto verb = Compiled(c.tenses, c.code);
        EXPECT_EQ(verb->MaxStep(), c.maxStep) << c.name;
        // The 1000-step case leaves entries empty and so checks only the step count.
        if (c.entries.empty()) continue;
        // The count is the highest type plus one, including types that only declare inheritance.
        ASSERT_EQ(verb->Code().Count(), static_cast<std::int32_t>(c.entries.size())) << c.name;
        for (std::size_t t = 0; t < c.entries.size(); ++t) {
            EXPECT_EQ(verb->Code()[static_cast<std::int32_t>(t)], c.entries[t])
                << c.name << ", type " << t;
        }
    }
}

// A step the compiler cannot read fails the load of the part of speech, naming the step (or
// the code element, for an inheritance), and leaves no steps and nothing the later steps of the
// load would have read.
TEST(LoaderSteps, FailuresFailTheLoadAndLeaveNoSteps) {
    struct Case {
        const char* name;
        std::string code;
        std::string message;  // empty: the load completes
    };
    // Messages name the file and line of the part-of-speech element, then the element that failed.
    const std::string at = "test.xml:2: part of speech \"v\", element ";
    // Most failing children follow a valid step, so steps already compiled must be dropped too. In
    // the range case the first declaration is valid and the second points at type 9 while only
    // types 0 to 4 exist. The last case is a declaration alone, which loads with three empty
    // entries.
    const Case cases[] = {
        {"step without type",
         "<s type='1' tense='1' command='add'>a</s><s tense='1'>b</s><s type='2' inherits='1'/>",
         at + "\"s\": '' is not a valid integer value"},
        {"type not an integer", "<s type='1' tense='1' command='add'>a</s><s type='x' tense='1'/>",
         at + "\"s\": 'x' is not a valid integer value"},
        {"negative type", "<s type='0' tense='1' command='add'>a</s><s type='-1' tense='1'/>",
         at + "\"s\": negative verb type"},
        {"step without tense", "<s type='0' tense='1' command='add'>a</s><s type='2'>b</s>",
         at + "\"s\": '' is not a valid integer value"},
        {"inherits not an integer",
         "<s type='0' tense='1' command='add'>a</s><s type='1' inherits='one'/>",
         at + "\"s\": 'one' is not a valid integer value"},
        {"inherited type out of range",
         "<s type='1' tense='1' command='add'>a</s><s type='2' command='add' inherits='1'/>"
         "<s type='3' command='add' inherits='9'/><s type='4' command='add' inherits='1'/>",
         at + "\"code\": inherited verb type out of range"},
        {"a declaration needs no tense", "<s type='2' command='add' inherits='1'/>", ""},
    };
    for (const auto& c : cases) {
        // A preprocess element follows the words, so each case can tell whether the load went on
        // past the steps.
        auto verb = Selected("", "<words><v published='yes'><tenses>" + std::string(kTwoTenses) +
                                     "</tenses><items/><code>" + c.code +
                                     "</code></v></words><preprocess><p>a</p></preprocess>");
        // MessageOf gives the text of what the call threw, or "(no exception)".
        const std::string loaded = MessageOf([&] { verb->SelectPartOfSpeech(u"v"); });
        if (!c.message.empty()) {
            EXPECT_EQ(loaded, c.message) << c.name;
            EXPECT_EQ(verb->Code().Count(), 0) << c.name;
            EXPECT_EQ(verb->MaxStep(), 0) << c.name;
            // On failure the tenses and preprocess entries are gone as well, not just the steps.
            EXPECT_TRUE(verb->Tenses().empty()) << c.name;
            EXPECT_TRUE(verb->Preprocess().empty()) << c.name;
        } else {
            EXPECT_EQ(loaded, "(no exception)") << c.name;
            // Three entries for types 0 to 2, all empty, since type 1 has no steps to pass on.
            EXPECT_EQ(verb->Code().Count(), 3) << c.name;
            EXPECT_EQ(verb->Preprocess().size(), 1u) << c.name;
        }
    }
}

// Every type of a chain inherits all steps of the one before; past the size limit the load
// of the part of speech fails like any other.
TEST(LoaderSteps, ACopyingInheritanceChainStopsAtTheSizeLimit) {
    // Type 1 gets 50 consecutive tense-1 steps numbered 1 to 50. Each type from 2 to 30 inherits
    // the one below, which the ascending merge order has already filled, so every type copies all
    // 50.
    std::string code;
    for (int i = 0; i < 50; ++i) code += "<s type='1' tense='1' command='add'>x</s>";
    for (int t = 2; t <= 30; ++t) {
        code += "<s type='" + std::to_string(t) + "' command='add' inherits='" +
                std::to_string(t - 1) + "'/>";
    }
    // Each step is 13 code units, its three-digit number included, so a type's text is 650 units
    // and types 1 to 30 total 19500.
    const std::string step = "1A!001[]{>x}/";
    for (const std::size_t limit : {std::size_t{10000}, TXMLVerb::kMaxCompiledSize}) {
        auto verb = Selected("",
                             "<words><v published='yes'><tenses><t id='1' forms='1'>t</t>"
                             "</tenses><items/><code>" +
                                 code +
                                 "</code></v></words>"
                                 "<preprocess><p>a</p></preprocess>");
        // The limit is set before the part of speech is selected, since selecting it compiles the
        // steps.
        verb->SetCompiledSizeLimit(limit);
        const std::string loaded = MessageOf([&] { verb->SelectPartOfSpeech(u"v"); });
        const std::size_t typeSize = 50 * step.size();
        if (limit == 10000) {
            // Types 1 to 16 reach 16 * 650 code units, the first total above 10000.
            EXPECT_EQ(loaded,
                      "test.xml:2: part of speech \"v\", element \"code\": compiled "
                      "steps too large");
            EXPECT_EQ(verb->Code().Count(), 0);
            EXPECT_TRUE(verb->Preprocess().empty());
        } else {
            // With the default limit the whole chain loads: type 30 holds the same 650 units, and
            // type 0 stays empty.
            EXPECT_EQ(loaded, "(no exception)");
            EXPECT_EQ(verb->Code()[30].size(), typeSize);
            EXPECT_EQ(verb->Code().TotalSize(), 30 * typeSize);
            EXPECT_EQ(verb->Preprocess().size(), 1u);
        }
    }
}

TEST(LoaderSteps, HugeVerbTypesCostNothing) {
    // A single step at a huge type makes the list report that many entries plus one.
    auto verb = Compiled(kTwoTenses, "<s type='2000000000' tense='1' command='add'>a</s>");
    EXPECT_EQ(verb->Code().Count(), 2000000001);
    EXPECT_EQ(verb->Code()[2000000000], u"1A!001[]{>a}/");
    EXPECT_EQ(verb->Code()[5], u"");
    std::u16string mask, p1, p2;
    // p2 is "a" because the stored text is ">a".
    EXPECT_TRUE(verb->FindCompiledStep(2000000000, u"1A!001", mask, p1, p2));
    EXPECT_EQ(p2, u"a");
    // An empty entry and a negative type both answer not found rather than failing.
    EXPECT_FALSE(verb->FindCompiledStep(7, u"1A!001", mask, p1, p2));
    EXPECT_FALSE(verb->FindCompiledStep(-1, u"1A!001", mask, p1, p2));
}

TEST(LoaderSteps, FindStep) {
    struct Case {
        const char* name;
        std::u16string key;
        std::u16string compiled;
        bool found;
        std::u16string mask, part1, part2;
    };
    // Besides the usual spellings, these cases check that a brace form anywhere beats a bracket
    // form and that only the first of each form is looked at. They also check that an unclosed
    // body is empty but found, and that an unclosed mask is dropped while the body is still read.
    // The body ends at the first slash, so "{>a/b}" loses its closing brace and reads empty.
    const Case cases[] = {
        {"add step", u"12A!003", u"12A!003[110]{>en}/", true, u"110", u"", u"en"},
        {"replace step", u"1R!002", u"1A!001[]{>x}/1R!002[]{a>e}/", true, u"", u"a", u"e"},
        {"transducer step", u"2T!001", u"2T!001[]{%root%x(y)}/", true, u"", u"%root%x(y)", u""},
        {"absent", u"1A!002", u"1A!001[]{>x}/", false, u"", u"", u""},
        {"key must start a step", u"2A!001", u"12A!001[]{>x}/", false, u"", u"", u""},
        {"first of two equal keys", u"1A!001", u"1A!001[a]{>x}/1A!001[b]{>y}/", true, u"a", u"",
         u"x"},
        {"a brace form wins over an earlier bracket form", u"1A!001", u"1A!001[a]{>x}/1A!001{>y}/",
         true, u"", u"", u"y"},
        {"no brace: not found", u"1A!001", u"1A!001[m]/", false, u"", u"", u""},
        {"no closing brace: empty body", u"1A!001", u"1A!001[m]{>x/", true, u"m", u"", u""},
        {"mask without closing bracket", u"1A!001", u"1A!001[m{>x}/", true, u"", u"", u"x"},
        {"second > ends part 2", u"1C!001", u"1C!001[]{>a>b>c}/", true, u"", u"", u"a"},
        {"body stops at a slash in the text", u"1A!001", u"1A!001[]{>a/b}/", true, u"", u"", u""},
        {"mask holding a brace", u"1A!001", u"1A!001[1{]{>x}/", true, u"1{", u"", u"x"},
        {"empty text", u"1A!001", u"", false, u"", u"", u""},
        {"empty key", u"", u"[m]{p}/", true, u"m", u"p", u""},
        {"key with a slash", u"A!001/1A!001", u"1A!001/1A!001[]{>x}/", false, u"", u"", u""},
        {"a brace form that does not parse hides an earlier bracket form", u"1A!001",
         u"1A!001[a]{>x}/1A!001{[m]/", false, u"", u"", u""},
        {"a first bracket form that does not parse hides a later one", u"1A!001",
         u"1A!001[m]/1A!001[n]{>x}/", false, u"", u"", u""},
        {"a second brace form changes nothing", u"1A!001", u"1A!001[a]{>x}/1A!001{>y}/1A!001{>z}/",
         true, u"", u"", u"y"},
        {"text without a slash at its end", u"1A!001", u"1A!001[a]{>x}", true, u"a", u"", u"x"},
    };
    for (const auto& c : cases) {
        // The outputs start as junk, so every case also checks that each one is overwritten, found
        // or not.
        std::u16string mask = u"junk", p1 = u"junk", p2 = u"junk";
        EXPECT_EQ(FindStep(c.key, c.compiled, mask, p1, p2), c.found) << c.name;
        EXPECT_EQ(mask, c.mask) << c.name;
        EXPECT_EQ(p1, c.part1) << c.name;
        EXPECT_EQ(p2, c.part2) << c.name;
        // The loader's index must agree on each case, both through its copying Find and through
        // the parts it keeps.
        const TStepIndex index(c.compiled);
        std::u16string im, i1, i2;
        EXPECT_EQ(index.Find(c.key, im, i1, i2), c.found) << c.name << " (index)";
        EXPECT_EQ(im, mask) << c.name << " (index)";
        EXPECT_EQ(i1, p1) << c.name << " (index)";
        EXPECT_EQ(i2, p2) << c.name << " (index)";
        // The kept parts are the indexed text's own characters, so they cost no copies and
        // cannot differ from it.
        if (const TStepParts* parts = index.Find(c.key)) {
            const std::u16string_view text(c.compiled);
            for (const std::u16string_view part : {parts->mask, parts->part1, parts->part2}) {
                EXPECT_TRUE(part.empty() ||
                            (part.data() >= text.data() &&
                             part.data() + part.size() <= text.data() + text.size()))
                    << c.name << ": \"" << U8(std::u16string(part)) << "\" is not in the text";
            }
            EXPECT_EQ(parts->mask, mask) << c.name << " (kept parts)";
            EXPECT_EQ(parts->part1, p1) << c.name << " (kept parts)";
            EXPECT_EQ(parts->part2, p2) << c.name << " (kept parts)";
        }
    }
}

// StepNumbers(tense) yields numbers only for keys written exactly as StepKey writes them for that
// tense. Any other spelling of the same numbers gives none. "2147483648" is asked under INT32_MIN
// because a wrapping parse would land there.
TEST(LoaderSteps, OnlyCanonicalKeysGiveStepNumbers) {
    struct Case {
        const char* name;
        std::u16string key;
        std::int32_t tense;
        std::vector<std::int32_t> numbers;
    };
    const Case cases[] = {
        {"canonical", u"1T!005", 1, {5}},
        {"negative tense", u"-1T!005", -1, {5}},
        {"smallest tense", u"-2147483648C!001", INT32_MIN, {1}},
        {"plus sign", u"+1T!005", 1, {}},
        {"leading zero in the tense", u"01T!005", 1, {}},
        {"number not three digits", u"1T!5", 1, {}},
        {"full-width digits", u"\uff11T!005", 1, {}},
        {"blank before the number", u"1T! 05", 1, {}},
        {"number beyond 32 bits", u"1T!2147483648", 1, {}},
        {"tense beyond 32 bits", u"2147483648T!001", INT32_MIN, {}},
        {"hexadecimal tense", u"$1T!001", 1, {}},
    };
    for (const Case& c : cases) {
        // Every key gets a body that parses, so only the key's spelling decides.
        const std::u16string compiled = c.key + u"{a>b}/";
        const TStepIndex index(compiled);
        EXPECT_EQ(AsVector(index.StepNumbers(c.tense)), c.numbers) << c.name;
    }
}

// A key whose winning step does not parse has no step, so it gives no step number either.
TEST(LoaderSteps, StepNumbersComeFromStepsFound) {
    struct Case {
        const char* name;
        std::u16string compiled;
        std::vector<std::int32_t> numbers;
    };
    // Numbers come sorted and once each: "1A!002" before "1C!001" still gives 1, 2, and three
    // steps numbered 3 give a single 3. In the second case the brace form "1A!002{[m]/" wins over
    // the earlier bracket form and does not parse, so number 2 is gone.
    const Case cases[] = {
        {"bracket forms", u"1A!002[a]{>x}/1C!001[b]{>y}/", {1, 2}},
        {"a brace form that does not parse", u"1A!002[a]{>x}/1A!002{[m]/1C!001[]{>y}/", {1}},
        {"a first bracket form that does not parse", u"1A!002[m]/1A!002[n]{>x}/", {}},
        {"a key repeated", u"1A!003[a]{>x}/1A!003[b]{>y}/1R!003{a>b}/", {3}},
    };
    for (const Case& c : cases) {
        const TStepIndex index(c.compiled);
        EXPECT_EQ(AsVector(index.StepNumbers(1)), c.numbers) << c.name;
        // For numbers 0 to 4 and each step letter, the index finds a step by its numbers exactly
        // when the plain scan finds one under the key StepKey writes.
        for (std::int32_t number = 0; number <= 4; ++number) {
            for (const char16_t letter : {u'A', u'C', u'R', u'T'}) {
                std::u16string mask, p1, p2;
                EXPECT_EQ(index.Find(1, letter, number) != nullptr,
                          FindStep(StepKey(1, letter, number), c.compiled, mask, p1, p2))
                    << c.name << " " << U8(StepKey(1, letter, number));
            }
        }
    }
}

// The pieces of a split text written out: "'lit'", R (root), C<n> (root character), T (tab).
std::string Pieces(const TSplitText& split, std::u16string_view text) {
    // Literal pieces hold offsets into the text, so the text that was split must be passed along.
    std::string out;
    for (const TTextPiece& piece : split.pieces) {
        if (!out.empty()) out += ' ';
        switch (piece.kind) {
            case TTextPiece::Kind::Literal:
                out += "'" + U8(std::u16string(text.substr(piece.at, piece.length))) + "'";
                break;
            case TTextPiece::Kind::Root:
                out += "R";
                break;
            case TTextPiece::Kind::RootCharacter:
                out += "C" + std::to_string(piece.n);
                break;
            case TTextPiece::Kind::Tab:
                out += "T";
                break;
        }
    }
    return out;
}

// Step keys read as printf's "%d%c!%.3d" writes them, signs and extremes included.
TEST(LoaderSteps, StepKeysAreWrittenAsPrintfWritesThem) {
    // The values cover zero, one to four digits, negatives that %.3d pads after the sign
    // (StepKey(1, 'C', -5) = "1C!-005") and both 32-bit extremes, in every pairing of tense and
    // number.
    const std::int32_t values[] = {0,  1,   7,    42,    999,       1000,      -1,
                                   -5, -42, -999, -1000, 123456789, INT32_MAX, INT32_MIN};
    for (const std::int32_t tense : values) {
        for (const std::int32_t number : values) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%dC!%.3d", tense, number);
            EXPECT_EQ(U8(StepKey(tense, u'C', number)), expected) << tense << " " << number;
        }
    }
}

TEST(LoaderSteps, SplitStepTexts) {
    struct Case {
        const char* name;
        std::u16string text;
        bool marks;
        bool split;
        std::string pieces;  // checked only where the text is split
    };
    // This is kMaxSplitChecks + 1 tabs; dropping the first five code units, one %tab%, leaves
    // exactly the bound.
    const std::u16string tabsPastTheBound = [] {
        std::u16string text;
        for (std::uint32_t i = 0; i <= kMaxSplitChecks; ++i) text += u"%tab%";
        return text;
    }();
    // manyRoots is 300 %root% marks, and manyRootPieces is the matching "R R ... R".
    std::u16string manyRoots;
    std::string manyRootPieces;
    for (int i = 0; i < 300; ++i) {
        manyRoots += u"%root%";
        manyRootPieces += i == 0 ? "R" : " R";
    }
    // As the cases show, a text holding '%' counts as marked even when it cannot be split, for
    // example "50%" or a rule-function call. Only split texts have pieces to check.
    const Case cases[] = {
        {"no mark", u"ons", false, false, ""},
        {"pronoun, tab, root, ending", u"#j%tab%%root%e", true, true, "'#j' T R 'e'"},
        {"root characters", u"%root[1]%x%root[-2]%%root[12]%", true, true, "C1 'x' C-2 C12"},
        {"marks side by side", u"%root%%tab%%root%", true, true, "R T R"},
        {"brackets without root characters", u"[%root%]", true, true, "'[' R ']'"},
        {"a rule-function call", u"a%verbs(1,1)%", true, false, ""},
        {"a lone %", u"50%", true, false, ""},
        {"an unclosed mark", u"%root", true, false, ""},
        {"a root character that is no number", u"%root[x]%", true, false, ""},
        {"an empty root character", u"%root[]%", true, false, ""},
        {"a root character without its closing %", u"%root[1]x", true, false, ""},
        {"a bracket beside a root character", u"[%root[1]%", true, false, ""},
        {"a closing bracket after a root character", u"%root[1]%]", true, false, ""},
        {"root after a tab is left to the run-time check", u"%tab%root", true, true, "T 'root'"},
        {"so is root after a root character", u"%root[1]%root", true, true, "C1 'root'"},
        {"as many tabs as are checked", tabsPastTheBound.substr(5), true, true,
         "T T T T T T T T T T T T T T T T"},
        {"more tabs than are checked", tabsPastTheBound, true, false, ""},
        {"more marks than are checked", u"%root[1]%" + tabsPastTheBound.substr(5), true, false, ""},
        // Texts split one after another each have their own pieces alone, also after a text
        // of more pieces than the splitter keeps room for.
        {"more pieces than are kept room for", manyRoots, true, true, manyRootPieces},
        {"a short text after a long one", u"%root%x", true, true, "R 'x'"},
        {"a text without marks after one with", u"x", false, false, ""},
        {"marks again", u"a%tab%", true, true, "'a' T"},
    };
    for (const Case& c : cases) {
        const TSplitText split = SplitStepText(c.text);
        EXPECT_EQ(split.marks, c.marks) << c.name;
        EXPECT_EQ(split.split, c.split) << c.name;
        if (c.split) {
            EXPECT_EQ(Pieces(split, c.text), c.pieces) << c.name;
            // The counts bound the result, which the interpreter allocates before copying.
            std::uint32_t fixed = 0, roots = 0, characters = 0, checks = 0;
            for (const TTextPiece& piece : split.pieces) {
                // The fixed length counts literal code units plus one unit per tab.
                fixed += piece.kind == TTextPiece::Kind::Literal ? piece.length
                         : piece.kind == TTextPiece::Kind::Tab   ? 1
                                                                 : 0;
                roots += piece.kind == TTextPiece::Kind::Root ? 1 : 0;
                characters += piece.kind == TTextPiece::Kind::RootCharacter ? 1 : 0;
                // checks counts root-character and tab pieces together; the tab cases show these
                // are what kMaxSplitChecks bounds.
                checks += piece.kind == TTextPiece::Kind::RootCharacter ||
                                  piece.kind == TTextPiece::Kind::Tab
                              ? 1
                              : 0;
            }
            EXPECT_EQ(split.fixedLength, fixed) << c.name;
            EXPECT_EQ(split.roots, roots) << c.name;
            EXPECT_EQ(split.rootCharacters, characters) << c.name;
            EXPECT_EQ(split.checks, checks) << c.name;
        }
    }
}

TEST(LoaderSteps, ProgramsCompileMasksAndTextsAndGoWithTheirIndex) {
    TCompiledSteps code;
    // Extend(1) makes entry 1 usable. The two Append calls add text to it, and that text is
    // indexed as one.
    code.Extend(1);
    code.Append(1, u"1C!001[0101]{>%root%o}/1A!001{>s}/1T!002[1]{%root%*{:x}}/1T!003{*}/");
    code.Append(1, u"1R!003[11111111111]{a>e}/2C!001{>z}/");
    // Program(1) holds the tense-1 steps by step number. For number 1 the A step precedes the C
    // step, although the text has them the other way round, and for number 3 R precedes T.
    std::span<const TStepRef> program = code.Index(1).Program(1);
    ASSERT_EQ(program.size(), 5u);
    struct Expected {
        char16_t letter;
        std::int32_t number;
        bool allForms;
        std::vector<std::int32_t> selected;
        bool split;
        bool rootTransducer;
    };
    // allForms marks a step without a mask; otherwise selected lists the 0-based positions of '1'
    // in the mask, so "0101" selects 1 and 3. Only the clear step with "%root%o" is split, while
    // the transducer starting with %root% is flagged as a root transducer.
    const Expected expected[] = {
        {u'A', 1, true, {}, false, false},
        {u'C', 1, false, {1, 3}, true, false},
        {u'T', 2, false, {0}, false, true},
        {u'R', 3, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, false},
        {u'T', 3, true, {}, false, false},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const TStepRef& step = program[i];
        const Expected& e = expected[i];
        EXPECT_EQ(step.letter, e.letter) << i;
        EXPECT_EQ(step.number, e.number) << i;
        EXPECT_EQ(step.allForms, e.allForms) << i;
        EXPECT_EQ(AsVector(step.selected), e.selected) << i;
        EXPECT_EQ(step.text.split, e.split) << i;
        EXPECT_EQ(step.rootTransducer, e.rootTransducer) << i;
    }
    // Tense 2 has only 2C!001.
    EXPECT_EQ(code.Index(1).Program(2).size(), 1u);

    // A mask longer than the forms a tense can have selects no form past the bound.
    code.Append(1, u"3C!001[" + std::u16string(kMaxForms + 5, u'1') + u"]{>x}/");
    program = code.Index(1).Program(3);
    ASSERT_EQ(program.size(), 1u);
    // However many '1's follow, selected stops at kMaxForms.
    EXPECT_EQ(program[0].selected.size(), static_cast<std::size_t>(kMaxForms));

    // Changing the entry drops its index and with it the programs made from the old text.
    code.Set(1, u"1C!001{>%root%i}/");
    program = code.Index(1).Program(1);
    ASSERT_EQ(program.size(), 1u);
    // The new program reads the new text: part 2 is the body after '>', and having no mask means
    // all forms.
    EXPECT_EQ(program[0].parts->part2, u"%root%i");
    EXPECT_TRUE(program[0].allForms);
}

// Programs of the same steps are found through any verb type's kept program, and only while the
// list is unchanged: its programs may be gone once an entry changes.
TEST(LoaderSteps, ProgramsOfTheSameStepsAreFoundUntilAnEntryChanges) {
    TCompiledSteps code;
    code.Extend(4);
    // Types 1 and 2 share identical text, type 3 differs in one ending, and type 4 swaps the two
    // masks.
    code.Append(1, u"1C!001[10]{>%root%e}/1C!002[01]{>%root%es}/1T!003[1]{%root%*{:x}}/");
    code.Append(2, u"1C!001[10]{>%root%e}/1C!002[01]{>%root%es}/1T!003[1]{%root%*{:x}}/");
    code.Append(3, u"1C!001[10]{>%root%e}/1C!002[01]{>%root%ez}/1T!003[1]{%root%*{:x}}/");
    code.Append(4, u"1C!001[01]{>%root%e}/1C!002[10]{>%root%es}/1T!003[1]{%root%*{:x}}/");
    const TStepProgram& first = code.Index(1).Compiled(1);
    EXPECT_EQ(code.SameSteps(first), nullptr) << "nothing kept yet";
    // Keeping the same program twice does no harm: SameSteps still answers with it.
    code.KeepSteps(first);
    code.KeepSteps(first);
    EXPECT_EQ(code.SameSteps(first), &first);
    // Type 2's tense-1 program is a separate object with the same steps, and SameSteps returns the
    // kept one.
    EXPECT_EQ(code.SameSteps(code.Index(2).Compiled(1)), &first) << "the same steps";
    EXPECT_EQ(code.SameSteps(code.Index(3).Compiled(1)), nullptr) << "another text";
    EXPECT_EQ(code.SameSteps(code.Index(4).Compiled(1)), nullptr) << "other masks";
    EXPECT_EQ(code.SameSteps(code.Index(1).Compiled(2)), nullptr) << "another tense's steps";

    // Setting type 3, which no kept program came from, still forgets every kept program.
    code.Set(3, u"1C!001{>%root%a}/");
    EXPECT_EQ(code.SameSteps(code.Index(2).Compiled(1)), nullptr) << "forgotten on a change";
}

TEST(LoaderSteps, MergeInheritedStepsRaisesTheStepCount) {
    // Tense ids 1 and 3 and a single step, so the step count starts at 1.
    auto verb = Compiled("<t id='1' forms='1'>a</t><t id='3' forms='1'>b</t>",
                         "<s type='0' tense='1' command='add'>x</s>");
    ASSERT_EQ(verb->MaxStep(), 1);
    // Own steps beyond the step count are not looked at; inherited ones neither.
    EXPECT_EQ(verb->MergeInheritedSteps(u"1A!001[]{>a}/", u"1A!001[]{>b}/3R!001[m]{p>q}/", u'A'),
              u"1A!001[]{>a}/1A!002[]{>b}/3R!001[m]{p>q}/");
    EXPECT_EQ(verb->MaxStep(), 2);
    // The count is now 2, so only inherited steps 1 and 2 are copied and step 3 is left out.
    EXPECT_EQ(verb->MergeInheritedSteps(u"1A!001[]{>a}/1A!002[]{>c}/1A!003[]{>d}/", u"", u'A'),
              u"1A!001[]{>a}/1A!002[]{>c}/");
}

// ---- generated inputs: indexed lookups against the plain algorithms --------------------------

std::u16string RandomText(std::mt19937& rng, std::u16string_view alphabet, int maxLength) {
    // Length is uniform in 0..maxLength. The alphabet must not be empty, since pick's upper bound
    // is its size minus one.
    std::uniform_int_distribution<int> length(0, maxLength);
    std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
    std::u16string out;
    for (int n = length(rng); n > 0; --n) out += alphabet[pick(rng)];
    return out;
}

std::u16string RandomKey(std::mt19937& rng) {
    // Small tenses and numbers make keys often meet those in the generated texts. Number 0 is a
    // valid spelling, though Compile never numbers a step 0.
    std::uniform_int_distribution<int> tense(-2, 4), number(0, 12), form(0, 9);
    // '?' is what unknown commands compile to and 'x' is no step letter. The array ends with a
    // terminator, hence the % 6.
    const char16_t letters[] = u"TCAR?x";
    std::u16string key = StepKey(tense(rng), letters[form(rng) % 6], number(rng));
    // Seven draws in ten give a canonical key. The rest give random debris or a key with one digit
    // too few or too many.
    switch (form(rng)) {
        case 0:
            return RandomText(rng, u"0123ACRT!/[{", 6);  // anything at all
        case 1:
            key.erase(key.size() - 1);
            return key;  // "!01"
        case 2:
            return key + u"0";  // "!0010"
        default:
            return key;
    }
}

std::u16string RandomCompiled(std::mt19937& rng) {
    // Each of up to twelve steps is debris one time in ten, lacks a mask one in ten and lacks its
    // closing brace one in ten. Bodies may hold '/', braces and brackets, so many steps end early
    // or do not parse.
    std::uniform_int_distribution<int> steps(0, 12), form(0, 9);
    std::u16string out;
    for (int n = steps(rng); n > 0; --n) {
        const int f = form(rng);
        if (f == 0) {
            out += RandomText(rng, u"1A!0[]{}>/x", 8);  // debris
            continue;
        }
        out += RandomKey(rng);
        if (f != 1) out += u"[" + RandomText(rng, u"01{]>x", 3) + u"]";
        out += u"{" + RandomText(rng, u"ab>{}[]/", 5) + (f == 2 ? u"" : u"}");
        out += u"/";
    }
    return out;
}

TEST(LoaderCrossCheck, FindStepIndexAndReferenceAgree) {
    // A fixed seed keeps the inputs the same on every run, so a failure reproduces from the
    // printed key and text.
    std::mt19937 rng(20240611);
    for (int round = 0; round < 3000; ++round) {
        const std::u16string compiled = RandomCompiled(rng);
        const TStepIndex index(compiled);
        for (int probe = 0; probe < 40; ++probe) {
            const std::u16string key = RandomKey(rng);
            std::u16string rm, r1, r2, pm, p1, p2, im, i1, i2;
            // Three implementations are compared: the plain reference, the loader's own FindStep,
            // and the index built once per text for forty probes.
            const bool ref = reference::FindStep(key, compiled, rm, r1, r2);
            const bool plain = FindStep(key, compiled, pm, p1, p2);
            const bool indexed = index.Find(key, im, i1, i2);
            const std::string where =
                "round " + std::to_string(round) + " key " + U8(key) + " text " + U8(compiled);
            ASSERT_EQ(plain, ref) << where;
            ASSERT_EQ(indexed, ref) << where;
            ASSERT_EQ(pm, rm) << where;
            ASSERT_EQ(p1, r1) << where;
            ASSERT_EQ(p2, r2) << where;
            ASSERT_EQ(im, rm) << where;
            ASSERT_EQ(i1, r1) << where;
            ASSERT_EQ(i2, r2) << where;
        }
    }
}

// A step found by its numbers is the one found by the key StepKey writes for them.
TEST(LoaderCrossCheck, FindByNumbersAgreesWithFindByKey) {
    // Both Find calls return pointers to the index's kept parts, so equal pointers mean the very
    // same step and two nulls mean neither finds one. Letters and numbers go beyond anything a
    // step holds.
    std::mt19937 rng(20261213);
    const char16_t letters[] = {u'T', u'C', u'A', u'R', u'?', u'x', u'/', u'[', u'{', u'!'};
    for (int round = 0; round < 3000; ++round) {
        const std::u16string compiled = RandomCompiled(rng);
        const TStepIndex index(compiled);
        for (std::int32_t tense = -3; tense <= 5; ++tense) {
            for (const char16_t letter : letters) {
                for (std::int32_t number = -1; number <= 13; ++number) {
                    ASSERT_EQ(index.Find(tense, letter, number),
                              index.Find(StepKey(tense, letter, number)))
                        << "round " << round << " key " << U8(StepKey(tense, letter, number))
                        << " text " << U8(compiled);
                }
            }
        }
    }
}

// Builds up to 30 s elements with types 0 to 6. With allowFailures, f == 0 drops the type and f ==
// 1 the tense, each failing the compilation. f == 19 points an inheritance at type 9, past any
// type, which fails when its command is add or clear.
std::string RandomCode(std::mt19937& rng, const std::vector<int>& tenseIds, bool allowFailures) {
    std::uniform_int_distribution<int> count(0, 30), type(0, 6), form(0, 19), pick(0, 1000);
    const char* commands[] = {"add",        "clear",  "replace", "roottransducer", "rducer",
                              "transducer", "tducer", "Add",     nullptr};
    std::string out;
    for (int n = count(rng); n > 0; --n) {
        const int f = form(rng);
        std::string e = "<s";
        if (!(allowFailures && f == 0)) e += " type='" + std::to_string(type(rng)) + "'";
        // One pick in nine reaches the nullptr entry and leaves the command out, which, like
        // "Add", compiles to a '?' step.
        if (const char* command = commands[pick(rng) % 9])
            e += std::string(" command='") + command + "'";
        if (f >= 17) {
            const int inherited = allowFailures && f == 19 ? 9 : type(rng);
            e += " inherits='" + std::to_string(inherited) + "'";
        }
        if (!(allowFailures && f == 1)) {
            // Ids are 0 to 6, so tense 7 is never listed: such steps stay in their type's own text
            // but are never merged.
            const int tense = pick(rng) % 5 == 0 ? 7 : tenseIds[pick(rng) % tenseIds.size()];
            e += " tense='" + std::to_string(tense) + "'";
        }
        if (pick(rng) % 2) e += " mask='" + std::to_string(pick(rng) % 8) + "'";
        // The text mixes braces, 'x' and an escaped '>' to exercise the transducer brace change
        // and the part split.
        e += ">" + U8(RandomText(rng, u"ab{}x", 4)) + "&gt;" + U8(RandomText(rng, u"cd", 2)) +
             "</s>";
        out += e;
    }
    return out;
}

TEST(LoaderCrossCheck, CompilationAgreesWithThePlainAlgorithm) {
    std::mt19937 rng(77);
    int distinctRounds = 0;
    for (int round = 0; round < 400; ++round) {
        std::vector<int> tenseIds;
        std::string tenses;
        // Ids may repeat, which the raw-text comparison below has to allow for.
        std::uniform_int_distribution<int> nTenses(1, 5), id(0, 6);
        for (int n = nTenses(rng); n > 0; --n) {
            tenseIds.push_back(id(rng));
            tenses += "<t id='" + std::to_string(tenseIds.back()) + "' forms='1'>t</t>";
        }
        // Every fourth round may produce failing elements.
        const bool allowFailures = round % 4 == 3;
        const std::string code = RandomCode(rng, tenseIds, allowFailures);
        auto verb = Selected("", "<words><v published='yes'><tenses>" + tenses +
                                     "</tenses><items/><code>" + code + "</code></v></words>");
        const std::string loaded = MessageOf([&] { verb->SelectPartOfSpeech(u"v"); });

        // The reference compiles a separately parsed copy of the same code, with the same tense
        // ids in the same order.
        const dom::Document doc = dom::Document::parse("<code>" + code + "</code>");
        reference::Compiled expected = reference::Compile(doc.root(), tenseIds);
        const std::string where = "round " + std::to_string(round) + ": " + code;
        // A compilation that fails fails the load, which keeps no steps.
        ASSERT_EQ(loaded == "(no exception)", !expected.failed) << where << ": " << loaded;
        // A failed load keeps nothing, so the reference's partial result is replaced by an empty
        // one before comparing.
        if (expected.failed) expected = reference::Compiled{};
        // Types agree in number: the highest type plus one, or zero after a failure.
        ASSERT_EQ(verb->Code().Count(), static_cast<std::int32_t>(expected.code.size())) << where;
        // A repeated tense id leaves unreachable copies in the plain algorithm's texts, which
        // the loader does not write; the texts are equal when the ids are distinct, and every
        // lookup below agrees either way.
        std::vector<int> sorted = tenseIds;
        std::sort(sorted.begin(), sorted.end());
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
            ++distinctRounds;
            for (std::size_t t = 0; t < expected.code.size(); ++t) {
                ASSERT_EQ(U8(verb->Code()[static_cast<std::int32_t>(t)]), U8(expected.code[t]))
                    << where << " type " << t;
            }
        }
        ASSERT_EQ(verb->MaxStep(), expected.maxStep) << where;
        // The compiled texts answer the same through the loader's index as by a plain scan.
        for (std::size_t t = 0; t < expected.code.size(); ++t) {
            for (int tense : tenseIds) {
                // Every key a merge could have written is probed for each type and listed tense,
                // up to the agreed step count.
                for (std::int32_t s = 1; s <= verb->MaxStep(); ++s) {
                    for (char16_t letter : std::u16string_view(u"ARCT")) {
                        const std::u16string key = StepKey(tense, letter, s);
                        std::u16string rm, r1, r2, im, i1, i2;
                        const bool ref = reference::FindStep(key, expected.code[t], rm, r1, r2);
                        ASSERT_EQ(
                            verb->FindCompiledStep(static_cast<std::int32_t>(t), key, im, i1, i2),
                            ref)
                            << where;
                        // Joining the three outputs with '|' compares them in one assertion.
                        ASSERT_EQ(im + u"|" + i1 + u"|" + i2, rm + u"|" + r1 + u"|" + r2) << where;
                    }
                }
            }
        }
    }
    EXPECT_GT(distinctRounds, 50);  // the raw texts were compared often enough
}

TEST(LoaderCrossCheck, ItemTextAgreesWithTheDocumentWalk) {
    std::mt19937 rng(5);
    // id and type are each left out one time in ten, reading as 0. Values 0 to 5 make duplicates
    // common, so the last-wins rule is exercised.
    std::uniform_int_distribution<int> count(0, 40), small(0, 5), form(0, 9);
    for (int round = 0; round < 200; ++round) {
        std::string items;
        for (int n = count(rng); n > 0; --n) {
            std::string e = "<i";
            if (form(rng)) e += " id='" + std::to_string(small(rng)) + "'";
            if (form(rng)) e += " type='" + std::to_string(small(rng)) + "'";
            // Texts are "w" plus the counter n, which counts down and differs for each item in a
            // round.
            e += ">w" + std::to_string(n) + "</i>";
            items += e;
        }
        auto verb = Selected("", "<words><v published='yes'><tenses/><items>" + items +
                                     "</items><code/></v><n><items><i id='1' type='1'>noun</i>"
                                     "</items></n></words>");
        // The asked ids and types include -1 and 6, which no item has.
        for (int id = -1; id <= 6; ++id) {
            for (int type = -1; type <= 6; ++type) {
                ASSERT_EQ(verb->ItemText(u"v", id, type),
                          reference::ItemText(verb->LanguageNode(), u"v", id, type))
                    << "round " << round << " id " << id << " type " << type << ": " << items;
            }
        }
        // The other part of speech is answered from its own items.
        EXPECT_EQ(verb->ItemText(u"n", 1, 1), u"noun");
    }
}

TEST(LoaderItemText, ErrorsAndLanguageChanges) {
    auto verb = testing::Loaded(Document(
        Language("A", "",
                 "<words><v><items><i id='1' type='2'>a</i><i id='1' type='2'>b</i></items></v>"
                 "<bad><items><i id='x'>c</i></items></bad><empty/></words>") +
        Language("B", "", "<words><v><items><i id='1' type='2'>other</i></items></v></words>")));
    // Before a language is loaded there is no words element to look in.
    EXPECT_EQ(MessageOf([&] { verb->ItemText(u"v", 1, 2); }), "Node \"words\" not found");
    verb->LoadLanguage(u"A", u"");
    // Two items share id 1 and type 2, and the later one, b, answers.
    EXPECT_EQ(verb->ItemText(u"v", 1, 2), u"b");
    EXPECT_EQ(verb->ItemText(u"v", 2, 1), u"");
    // The empty part of speech has no items element, and "nouns" does not exist at all.
    EXPECT_EQ(MessageOf([&] { verb->ItemText(u"empty", 1, 1); }), "Node \"items\" not found");
    EXPECT_EQ(MessageOf([&] { verb->ItemText(u"nouns", 1, 1); }), "Node \"nouns\" not found");
    // The item id 'x' of "bad" cannot be read as an integer.
    EXPECT_EQ(MessageOf([&] { verb->ItemText(u"bad", 1, 1); }), "'x' is not a valid integer value");
    // Asking again fails again rather than answering from a half-built index.
    EXPECT_EQ(MessageOf([&] { verb->ItemText(u"bad", 0, 0); }), "'x' is not a valid integer value");
    verb->LoadLanguage(u"B", u"");
    // Loading language B changes the items that are looked up.
    EXPECT_EQ(verb->ItemText(u"v", 1, 2), u"other");
}

}  // namespace
}  // namespace parlan::xml
