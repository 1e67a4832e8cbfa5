// The rule interpreter: steps, masks and commands, substitution of the root, TAB, rule
// functions and variables, and the bounds on rules that feed on themselves.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/xml/expression/parser.h"
#include "engine/xml/interpreter/step_interpreter.h"
#include "interpreter_reference.h"
#include "interpreter_test_support.h"

namespace parlan::xml {
namespace {

using itest::Document;
using itest::Load;
using itest::MessageOf;
using itest::U8;
using itest::Words;

// A single tense, id 1, with three forms: RunSteps then gives three texts, each ended by "/", so
// "x" in every form reads "x/x/x/" and an untouched form shows as an empty text before its slash.
constexpr std::string_view kThreeForms = "<t id='1' forms='3'>T</t>";
// Items that rule functions of "verbs" pick by id and type.
constexpr std::string_view kFunctionItems =
    "<i id='1' type='1'>one</i><i id='2' type='1'>two</i><i id='3' type='1'>three</i>"
    "<i id='3' type='3'>first</i><i id='3' type='3'>last</i><i type='9'>no id</i>";

// Describes one verb definition for a test case. The defaults are the verb "hablar" of type 1 with
// root "habl", three forms and the items of kFunctionItems. Each case sets only the fields it
// changes, through designated initializers in declaration order.
struct Definition {
    std::string_view tenses = kThreeForms;
    std::string code;
    std::u16string word = u"hablar";
    std::u16string root = u"habl";
    std::int32_t type = 1;
    std::vector<std::u16string> variables;
    std::string_view items = kFunctionItems;
    std::string_view otherWords;  // further parts of speech after verbs
};

// Loads a document whose verbs part holds the tenses, the items and the compiled code. The group
// [V] is the vowel list that the transducer case "*[V]{b:p}" matches against. It then makes `s`
// the current verb, sets its variables and selects tense 1, so that RunSteps works on tense 1
// without further calls.
std::unique_ptr<TXMLVerb> Prepared(const Definition& s) {
    auto verb =
        Load(Document(Words("<tenses>" + std::string(s.tenses) + "</tenses><items>" +
                                std::string(s.items) + "</items><code>" + s.code + "</code>",
                            "<groups><g id='[V]'>a,e,i,o,u</g></groups>", s.otherWords)));
    // The record only carries word, root and verb type; a root of "" or a type of 0 makes RunSteps
    // give "" for the whole tense, as the last cases of TenseTexts show.
    TVerb current;
    current.word = s.word;
    current.root = s.root;
    current.verbType = s.type;
    verb->SetVerb(current);
    // Variable lines take the form "#name>value"; the line "#g>e" turns "ll#gva" into "lleva".
    verb->Variables() = s.variables;
    verb->SelectTense(1);
    return verb;
}

// One step of verb type 1 and tense 1.
std::string Step(std::string_view command, std::string_view text, std::string_view mask = {}) {
    // The mask attribute is written only when one is given. A step without a mask changes every
    // form: "clear x" with no mask gives "x/x/x/".
    std::string step = "<s type='1' tense='1' command='" + std::string(command) + "'";
    if (!mask.empty()) step += " mask='" + std::string(mask) + "'";
    return step + ">" + std::string(text) + "</s>";
}

// Each expected text lists the forms in order, each followed by "/". In the first case, clear sets
// every form to "hablo". Add "s" under mask "110" then appends only to forms 1 and 2, giving
// "hablos/hablos/hablo/".
TEST(InterpreterRunSteps, TenseTexts) {
    struct Case {
        const char* name;
        Definition definition;
        std::u16string expected;
    };
    // A variable whose value holds itself, "#a>x#a", grows by one "x" per round until the round
    // bound stops it. Past the bound the remaining "#a" is removed, so form 1 is
    // kMaxReferenceRounds copies of "x".
    const std::u16string self256(kMaxReferenceRounds, u'x');
    const Case cases[] = {
        {"clear, then add under a mask",
         {.code = Step("clear", "%root%o") + Step("add", "s", "110")},
         u"hablos/hablos/hablo/"},
        {"replace takes the last occurrence",
         {.code = Step("clear", "%root%") + Step("replace", "ar&gt;o"), .root = u"arar"},
         u"aro/aro/aro/"},
        {"replace of a text that does not occur",
         {.code = Step("clear", "%root%") + Step("replace", "ar&gt;o"), .root = u"comer"},
         u"comer/comer/comer/"},
        {"replace with an empty old text does nothing",
         {.code = Step("clear", "ab") + Step("replace", "&gt;x")},
         u"ab/ab/ab/"},
        {"mask 1 changes form 1 only", {.code = Step("clear", "x", "1")}, u"x///"},
        {"mask 011", {.code = Step("clear", "x", "011")}, u"/x/x/"},
        {"other mask characters skip the form", {.code = Step("clear", "x", "1a1")}, u"x//x/"},
        {"a mask without 1 changes nothing", {.code = Step("clear", "x", "000")}, u"///"},
        {"a TAB makes two cells", {.code = Step("clear", "yo%tab%%root%o", "1")}, u"yo\thablo///"},
        {"one character of the root", {.code = Step("clear", "%root[1]%", "1")}, u"h///"},
        {"a character past the end of the root",
         {.code = Step("clear", "a%root[9]%b", "1")},
         u"ab///"},
        {"a word transducer appends its output",
         {.code = Step("clear", "-", "1") + Step("transducer", "*{ar:o}", "1")},
         u"-hablo///"},
        {"a word transducer that does not match leaves the form",
         {.code = Step("clear", "-", "1") + Step("transducer", "*er", "1")},
         u"-///"},
        {"alternatives of a word transducer",
         {.code = Step("transducer", "*er|*{ar:as}", "1")},
         u"hablas///"},
        {"a root transducer matches the root",
         {.code = Step("roottransducer", "*{:s}", "1")},
         u"habls///"},
        {"a root transducer pattern takes variables",
         {.code = Step("roottransducer", "*{:#e}", "1"), .variables = {u"#e>es"}},
         u"hables///"},
        {"a root transducer pattern takes root characters and the form number",
         {.code = Step("roottransducer", "*{:%root[1]%%verbs(i,1)%}")},
         u"hablhone/hablhtwo/hablhthree/"},
        {"groups in a transducer",
         {.code = Step("roottransducer", "*[V]{b:p}", "1"), .root = u"hab"},
         u"hap///"},
        {"a variable", {.code = Step("clear", "ll#gva", "1"), .variables = {u"#g>e"}}, u"lleva///"},
        {"a missing variable", {.code = Step("clear", "ll#gva", "1")}, u"llva///"},
        {"a lone # at the end", {.code = Step("clear", "C#", "1")}, u"C///"},
        {"variables in a variable's value",
         {.code = Step("clear", "#a", "1"), .variables = {u"#a>1#b", u"#b>2"}},
         u"12///"},
        {"variables that refer to each other in a cycle",
         {.code = Step("clear", "x#ay", "1"), .variables = {u"#a>#b", u"#b>#a"}},
         u"xy///"},
        {"a variable that refers to itself",
         {.code = Step("clear", "#a", "1"), .variables = {u"#a>x#a"}},
         self256 + u"///"},
        {"a rule function picks the last item of that id and type",
         {.code = Step("clear", "%verbs(i+1,3)%", "01")},
         u"/last//"},
        {"the form number in rule functions",
         {.code = Step("clear", "%verbs(i,1)%")},
         u"one/two/three/"},
        {"variables in rule-function arguments",
         {.code = Step("clear", "%verbs(#n,1)%", "1"), .variables = {u"#n>2"}},
         u"two///"},
        {"an item without an id reads as id 0",
         {.code = Step("clear", "%verbs(0,9)%", "1")},
         u"no id///"},
        {"a rule function whose item does not exist",
         {.code = Step("clear", "a%verbs(7,7)%b")},
         u"ab/ab/ab/"},
        {"a rule function without its ) stays",
         {.code = Step("clear", "a%verbs(1", "1")},
         u"a%verbs(1///"},
        {"rule functions of other parts of speech",
         {.code = Step("clear", "%pr(i,1)%+%verbs(1,1)%", "1"),
          .otherWords = "<pr><items><p id='1' type='1'>yo</p></items></pr>"},
         u"yo+one///"},
        {"an item that calls itself stays in place",
         {.code = Step("clear", "%verbs(4,4)%", "1"),
          .items = "<i id='4' type='4'>%verbs(4,4)%</i>"},
         u"%verbs(4,4)%///"},
        {"a verb type without steps for the tense",
         {.code = "<s type='1' tense='2' command='clear'>x</s>"},
         u"///"},
        {"a verb type past the compiled steps", {.code = Step("clear", "x"), .type = 9}, u"///"},
        {"a step text holding / adds nothing",
         {.code = Step("clear", "x", "1") + Step("add", "a/b", "1")},
         u"x///"},
        {"a step text holding / clears", {.code = Step("clear", "a/b", "1")}, u"///"},
        {"a step text holding / replaces nothing",
         {.code = Step("clear", "xa", "1") + Step("replace", "a&gt;b/c", "1")},
         u"xa///"},
        {"an add text holding > uses what precedes it",
         {.code = Step("clear", "x", "1") + Step("add", "a&gt;b", "1")},
         u"xa///"},
        {"a transducer pattern holding > uses what precedes it",
         {.code = Step("transducer", "*{ar:o}&gt;zz", "1")},
         u"hablo///"},
        {"an unknown command never runs", {.code = Step("shout", "x")}, u"///"},
        {"a tense split by another: the first step 1 runs",
         {.tenses = "<t id='1' forms='1'>a</t><t id='2' forms='1'>b</t>",
          .code =
              Step("add", "a") + "<s type='1' tense='2' command='add'>z</s>" + Step("add", "b")},
         u"a/"},
        {"a tense split by another: A before R at step 1",
         {.tenses = "<t id='1' forms='1'>a</t><t id='2' forms='1'>b</t>",
          .code = Step("add", "ab") + "<s type='1' tense='2' command='add'>z</s>" +
                  Step("replace", "b&gt;c")},
         u"ac/"},
        {"the commands of one step run A, R, C, T",
         {.tenses = "<t id='1' forms='1'>a</t><t id='2' forms='1'>b</t>",
          .code = Step("transducer", "*{ar:}") + "<s type='1' tense='2' command='add'>z</s>" +
                  Step("clear", "c") + "<s type='1' tense='2' command='add'>z</s>" +
                  Step("replace", "c&gt;r") + "<s type='1' tense='2' command='add'>z</s>" +
                  Step("add", "a")},
         u"chabl/"},
        {"no forms", {.tenses = "<t id='1'>T</t>", .code = Step("clear", "x")}, u""},
        {"an empty root gives nothing", {.code = Step("clear", "x"), .root = u""}, u""},
        {"verb type 0 gives nothing", {.code = Step("clear", "x"), .type = 0}, u""},
    };
    // Every case gets a fresh verb, so no state carries over from one case to the next. An
    // exception from loading or running is reported under the case name, and the remaining cases
    // still run.
    for (const Case& c : cases) {
        try {
            auto verb = Prepared(c.definition);
            EXPECT_EQ(U8(RunSteps(*verb)), U8(c.expected)) << c.name;
        } catch (const std::exception& e) {
            ADD_FAILURE() << c.name << ": " << e.what();
        }
    }
}

// The messages are compared exactly, so each case fixes both that RunSteps throws and the wording
// it throws with.
TEST(InterpreterRunSteps, Failures) {
    struct Case {
        const char* name;
        Definition definition;
        std::string message;
    };
    // The wording for an empty expression is taken from ParseExpression itself rather than written
    // out. It stays right whatever text the parser uses.
    const std::string emptyArgument = MessageOf([] { ParseExpression(u""); });
    // In the case of "#i", the "i" becomes the form number first. That leaves a reference with no
    // variable, which is removed, so the type argument ends up empty and the parser throws.
    const Case cases[] = {
        {"a root character that is no number",
         {.code = Step("clear", "%root[x]%")},
         "'x' is not a valid integer value"},
        {"an empty root character",
         {.code = Step("clear", "%root[]%")},
         "'' is not a valid integer value"},
        {"an empty rule-function argument", {.code = Step("clear", "%verbs(,1)%")}, emptyArgument},
        {"a missing type argument", {.code = Step("clear", "%verbs(1)%")}, emptyArgument},
        {"i turns into the form number before references are resolved",
         {.code = Step("clear", "%verbs(1,#i)%"), .variables = {u"#i>1"}},
         emptyArgument},
        {"an argument with an unknown identifier",
         {.code = Step("clear", "%verbs(x,1)%")},
         "Unknown Identifier X"},
        {"a part of speech without items",
         {.code = Step("clear", "%nothing(1,1)%"), .otherWords = "<nothing/>"},
         "Node \"items\" not found"},
        {"an item with a malformed id",
         {.code = Step("clear", "%pr(1,1)%"),
          .otherWords = "<pr><items><p id='one' type='1'>x</p></items></pr>"},
         "'one' is not a valid integer value"},
        {"items that call each other twice over",
         {.code = Step("clear", "%verbs(5,5)%"),
          .items = "<i id='5' type='5'>%verbs(5,5)%%verbs(5,5)%</i>"},
         "Range check error"},
        {"a step text longer than the bound",
         {.code = Step("clear", std::string(kMaxFormLength + 1, 'x'))},
         "Range check error"},
        {"a root longer than the bound",
         {.code = Step("clear", "%root[1]%"), .root = std::u16string(kMaxFormLength + 1, u'r')},
         "Range check error"},
        {"a form that outgrows the bound",
         {.code = Step("clear", "%root%%root%%root%%root%%root%%root%%root%%root%"),
          .root = std::u16string(kMaxFormLength / 8 + 1, u'r')},
         "Range check error"},
    };
    // Prepared runs outside MessageOf. Only what RunSteps throws is compared with the expected
    // message.
    for (const Case& c : cases) {
        auto verb = Prepared(c.definition);
        EXPECT_EQ(MessageOf([&] { RunSteps(*verb); }), c.message) << c.name;
    }
}

// LoadLanguage leaves the verb with no tense selected, which TenseId reports as -1. In that state
// RunSteps gives "" even though the code has a step for tense 1.
TEST(InterpreterRunSteps, NoTenseSelected) {
    Definition definition{.code = Step("clear", "x")};
    auto verb = Prepared(definition);
    verb->LoadLanguage(u"L", u"verbs");
    ASSERT_EQ(verb->TenseId(), -1);
    EXPECT_EQ(RunSteps(*verb), u"");
}

// A form count far past the bound is cut down to kMaxForms. Every form here is "x/", two
// characters, so the text is exactly kMaxForms * 2 long.
TEST(InterpreterRunSteps, ATenseOfTooManyFormsGetsTheBound) {
    Definition definition{.tenses = "<t id='1' forms='2000000000'>T</t>",
                          .code = Step("clear", "x")};
    auto verb = Prepared(definition);
    const std::u16string text = RunSteps(*verb);
    EXPECT_EQ(text.size(), static_cast<std::size_t>(kMaxForms) * 2);
    EXPECT_EQ(text.substr(0, 4), u"x/x/");
}

// Conjugate uses check rules that strip "ar" or "er" to find the root. The verb type comes from
// the matching item: "hablar" has type 1 and "comer" has type 2.
TEST(InterpreterConjugate, SelectsTheTenseAndLooksTheWordUp) {
    auto verb = Load(Document(
        Words("<tenses><t id='1' forms='1'>a</t><t id='2' forms='2'>b</t></tenses>"
              "<items><i type='1'>hablar</i><i type='2'>comer</i></items><code>"
              "<s type='1' tense='1' command='clear'>%root%o</s>"
              "<s type='1' tense='2' command='clear'>%root%as</s>"
              "<s type='2' tense='1' command='clear'>%root%o!</s></code>"
              "<rules><check><r replace='1'>*{ar:}</r><r replace='1'>*{er:}</r></check></rules>")));
    struct Call {
        const char* name;
        std::int32_t tense;
        std::u16string word;
        bool lookup;
        std::u16string expected;
    };
    // The calls share one verb and must run in this order. The first call has no verb set yet, so
    // it gives "". A call without lookup keeps the word found by the last lookup, so "comer" in
    // calls 3 and 4 still conjugates "habl". Tense 7 does not exist, so tense 2 stays selected.
    // The lookup of "comer" then gives root "com" and type 2, whose step adds "o!".
    const Call calls[] = {
        {"before any lookup", 1, u"hablar", false, u""},
        {"with the lookup", 1, u"hablar", true, u"hablo/"},
        {"another tense", 2, u"comer", false, u"hablas/hablas/"},
        {"an unknown tense keeps the last one", 7, u"comer", false, u"hablas/hablas/"},
        {"another word", 1, u"comer", true, u"como!/"},
        {"a word that no rule makes conjugable gives nothing", 1, u"xyz", true, u""},
    };
    for (const Call& s : calls) {
        EXPECT_EQ(U8(Conjugate(*verb, s.tense, s.word, s.lookup)), U8(s.expected)) << s.name;
    }
}

// Each round of ReplaceRoot rewrites one "%root" occurrence. "%root%" becomes the root.
// "%root[n]%" becomes character n counted from 1, with 0 or a negative number giving the first
// character and a number past the end giving "". A "%root" followed by neither is deleted.
TEST(InterpreterSubstitute, ReplaceRoot) {
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string root;
        std::u16string expected;
    };
    // In "%ro%rootot-%root", the inner "%root" has "ot" after it, so it is deleted, which leaves
    // "%root-%root". Both of those are followed by neither "%" nor "[", so both are deleted in
    // turn, and only "-" remains.
    const Case cases[] = {
        {"the root", u"%root%o", u"habl", u"hablo"},
        {"every root", u"%root%-%root%", u"ab", u"ab-ab"},
        {"the second character", u"x%root[2]%y", u"habl", u"xay"},
        {"0 is the first character", u"%root[0]%", u"habl", u"h"},
        {"a negative number is the first character", u"%root[-3]%", u"habl", u"h"},
        {"past the end", u"%root[5]%", u"habl", u""},
        {"each round takes the first bracket left", u"%root[1]%%root[2]%", u"habl", u"ha"},
        {"a %root that is no reference is removed", u"a%rootb", u"habl", u"ab"},
        {"a bracket before the reference counts", u"[2]%root", u"habl", u""},
        {"a %root that only removing another completes", u"%ro%rootot-%root", u"habl", u"-"},
        {"a root character put in is not read again", u"%ro%root[1]%ot", u"%", u"%ro%ot"},
        {"an empty root", u"a%root[1]%", u"", u"a"},
        {"nothing to replace", u"plain", u"habl", u"plain"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(ReplaceRoot(c.text, c.root)), U8(c.expected)) << c.name;
    }
}

// The rounds that only delete "%root" are done in one pass; the plain loop must agree.
TEST(InterpreterSubstitute, ReplaceRootAgreesWithThePlainLoop) {
    // The pieces are fragments and whole forms of root marks, chosen so that deleting one
    // occurrence can form a new one. The roots include "%" and "%ro", whose inserted text could
    // complete a mark if it were read again.
    static const char16_t* const kPieces[] = {u"%root", u"%ro",    u"ot", u"%", u"[1]", u"[2]",
                                              u"x",     u"%root%", u"]",  u"[", u"r",   u"t"};
    static const char16_t* const kRoots[] = {u"ab", u"%", u"t", u"%ro", u""};
    // The fixed seed makes every run draw the same texts, so any mismatch can be reproduced.
    std::mt19937 rng(5);
    std::uniform_int_distribution<std::size_t> piece(0, std::size(kPieces) - 1);
    std::uniform_int_distribution<std::size_t> root(0, std::size(kRoots) - 1);
    for (int round = 0; round < 20000; ++round) {
        std::u16string text;
        for (int n = std::uniform_int_distribution<int>(1, 12)(rng); n > 0; --n)
            text += kPieces[piece(rng)];
        const std::u16string_view r = kRoots[root(rng)];
        std::u16string fast, plain;
        // Both the thrown message and the result must agree, so a text that makes one version
        // throw must make the other throw the same way.
        const std::string fastError = MessageOf([&] { fast = ReplaceRoot(text, r); });
        const std::string plainError = MessageOf([&] { plain = reference::ReplaceRoot(text, r); });
        ASSERT_EQ(fastError, plainError) << U8(text) << " / " << U8(r);
        ASSERT_EQ(U8(fast), U8(plain)) << U8(text) << " / " << U8(r);
    }
}

// "#>end" gives the bare "#" a value. "#a>x>y" shows that a value stops at its second ">", so "#a"
// reads "x". "#n" holds 2, which selects item "two".
TEST(InterpreterSubstitute, CallRuleFunctionAndResolveReferences) {
    Definition definition;
    auto verb = Prepared(definition);
    verb->Variables() = {u"#>end", u"#a>x>y", u"#n>2"};
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string call;      // CallRuleFunction of "verbs", form 3
        std::u16string resolved;  // one round of ResolveReferences
    };
    const Case cases[] = {
        {"a call", u"a%verbs(1,1)%b", u"aoneb", u"a%verbs(1,1)%b"},
        {"the first call only", u"%verbs(1,1)%%verbs(2,1)%", u"one%verbs(2,1)%",
         u"%verbs(1,1)%%verbs(2,1)%"},
        {"the character after ) goes with it", u"%verbs(1,1)x%", u"one%", u"%verbs(1,1)x%"},
        {"a call at the very end", u"%verbs(1,1)", u"one", u"%verbs(1,1)"},
        {"the form number", u"%verbs(i,1)%", u"three", u"%verbs(i,1)%"},
        {"variables in the arguments", u"%verbs(#n,1)%", u"two", u"%verbs(2,1)%"},
        {"no ) leaves the text", u"%verbs(1,1", u"%verbs(1,1", u"%verbs(1,1"},
        {"a value ends at a second >", u"#a#a", u"#a#a", u"xx"},
        {"a lone # at the end is a reference", u"abc#", u"abc#", u"abcend"},
        {"one reference per round", u"#n#q", u"#n#q", u"2#q"},
        {"an unknown reference is removed everywhere", u"#q1#q2#n", u"#q1#q2#n", u"12#n"},
    };
    for (const Case& c : cases) {
        // CallRuleFunction is called with form 3, so the argument "i" selects the third item. The
        // call column shows that a single call replaces only the first rule function. A call
        // without ")" leaves the text as it is.
        EXPECT_EQ(U8(CallRuleFunction(*verb, c.text, u"verbs", 3)), U8(c.call)) << c.name;
        // A single round of ResolveReferences rewrites one known name wherever it occurs. An
        // unknown name, such as "#q" in "#q1#q2#n", is removed from everywhere in that round,
        // which leaves "12#n".
        EXPECT_EQ(U8(ResolveReferences(*verb, c.text)), U8(c.resolved)) << c.name;
    }
}

// References are resolved in two buffers that take turns; every text and set of variables must
// resolve as the plain rounds of new texts do, through cycles, growth past the bounds, names
// without a value and values cut at a second ">".
TEST(InterpreterSubstitute, ResolveAllReferencesAgreesWithThePlainRounds) {
    Definition definition;
    auto verb = Prepared(definition);
    // The pieces include the bare "#", "##" and a stray ">". The lines include names with no ">"
    // at all, empty values, values cut at a second ">", cycles and self-growth, so every path
    // through both versions gets exercised.
    static const char16_t* const kPieces[] = {u"#a", u"#b", u"#",  u"a", u"#>",
                                              u"x",  u"##", u"#c", u">"};
    static const char16_t* const kLines[] = {u"#a>x",    u"#a>#b", u"#b>#a", u"#b>y>z",  u"#c",
                                             u"#a>#a#a", u"#>q",   u"#a>",   u"#c>#c#c", u"##>h"};
    std::mt19937 rng(31);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    int changed = 0;
    // Each round draws zero to three variable lines and a text of one to six pieces. The same verb
    // is reused, with only its variables replaced each time.
    for (int round = 0; round < 5000; ++round) {
        std::vector<std::u16string> lines;
        for (std::size_t n = pick(4); n > 0; --n)
            lines.emplace_back(kLines[pick(std::size(kLines))]);
        verb->Variables() = lines;
        std::u16string text;
        for (std::size_t n = 1 + pick(6); n > 0; --n) text += kPieces[pick(std::size(kPieces))];
        const std::u16string resolved = ResolveAllReferences(*verb, text);
        ASSERT_EQ(U8(resolved), U8(reference::ResolveAllReferences(*verb, text)))
            << U8(text) << " / " << lines.size() << " lines";
        if (resolved != text) ++changed;
    }
    // More than half of the 5000 texts must change, so the agreement is not carried by texts that
    // contain no reference at all.
    EXPECT_GT(changed, 2500);
}

// The extra part of speech "pr" holds one item of id 2. Form 2 therefore makes "%pr(i,1)%" read
// "tú", and makes "%verbs(i,1)%" read "two".
TEST(InterpreterSubstitute, Substitute) {
    Definition definition{.otherWords = "<pr><items><p id='2' type='1'>tú</p></items></pr>"};
    auto verb = Prepared(definition);
    struct Case {
        const char* name;
        std::u16string text;
        std::u16string expected;
    };
    // Substitute leaves "#" references in place. They are resolved later, as the "# references
    // stay for later" case shows.
    const Case cases[] = {
        {"root and TAB", u"yo%tab%%root%o", u"yo\thablo"},
        {"calls of every part of speech", u"%pr(i,1)% %verbs(i,1)%", u"tú two"},
        {"a call without ) ends the calls of its name", u"%verbs(2,1)% %verbs(1,1%",
         u"two %verbs(1,1%"},
        {"# references stay for later", u"#a%root%", u"#ahabl"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(U8(Substitute(*verb, c.text, 2)), U8(c.expected)) << c.name;
    }
}

// Substitute takes a one-pass road for texts made of root marks, tabs and letters; whatever the
// text and the root, it must answer as the plain sequence of rewrites does.
TEST(InterpreterSubstitute, AgreesWithThePlainRewrites) {
    // The same verb and the same "pr" item as in Substitute. Only the root changes from round to
    // round, and it is always checked with form 1.
    Definition definition{.otherWords = "<pr><items><p id='2' type='1'>tú</p></items></pr>"};
    auto verb = Prepared(definition);
    static const char16_t* const kPieces[] = {
        u"%root%",    u"%tab%", u"root",  u"ro", u"ot", u"%",         u"%ta",       u"b%",
        u"%root[2]%", u"x",     u"%root", u"[",  u"]",  u"%pr(1,1)%", u"%tab%root", u"("};
    // Some roots hold "%", "root" or a whole "%root%". A root that has been put into the text must
    // not be read again as a mark, so these roots test that.
    static const char16_t* const kRoots[] = {u"habl", u"root", u"otx", u"a%b", u"%root%", u"r"};
    std::mt19937 rng(77);
    const auto pick = [&](std::size_t n) {
        return std::uniform_int_distribution<std::size_t>(0, n - 1)(rng);
    };
    int rewritten = 0;
    for (int round = 0; round < 3000; ++round) {
        // Each round copies the current record, changes only its root and sets it back. The word
        // and verb type stay the same throughout.
        TVerb current = verb->Verb();
        current.root = kRoots[pick(std::size(kRoots))];
        verb->SetVerb(current);
        std::u16string text;
        for (std::size_t n = pick(8); n > 0; --n) text += kPieces[pick(std::size(kPieces))];
        // Now and then more tabs than the one-pass road keeps track of.
        if (round % 100 == 3) {
            for (int t = 0; t < 20; ++t) text += u"%tab%";
            text += u"root";
        }
        std::u16string fast, plain;
        // The message from the fast road must equal the message from the plain rewrites before the
        // results are compared. The fast call's message is kept so that it can be shown alongside
        // the text and root when they differ.
        const std::string error = MessageOf([&] { fast = Substitute(*verb, text, 1); });
        ASSERT_EQ(error, MessageOf([&] { plain = reference::Substitute(*verb, text, 1); }))
            << U8(text) << " root " << U8(current.root);
        ASSERT_EQ(U8(fast), U8(plain)) << U8(text) << " root " << U8(current.root);
        if (fast != text) ++rewritten;
    }
    // More than half of the 3000 texts must be rewritten, so the agreement is not carried by texts
    // that Substitute leaves unchanged.
    EXPECT_GT(rewritten, 1500);
}

}  // namespace
}  // namespace parlan::xml
