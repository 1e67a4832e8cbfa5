// Writes the French-like benchmark definition at any size: verb classes, stem changes,
// inheritance and form markers as a real definition uses them.

#include "bench/french_like_definition.h"

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <unordered_set>

#include "bench/xml_text.h"
#include "platform/files/atomic_file.h"

namespace parlan::bench {

namespace {

struct TenseLine {
    FrenchTense id;
    int forms;
    const char* name;
};

// No headings: every line of the tense list is a tense with a table.
constexpr TenseLine kTenseLines[] = {
    {kFrenchPresent, 6, "Indicatif présent"},
    {kFrenchImperfect, 6, "Indicatif imparfait"},
    {kFrenchSimplePast, 6, "Indicatif passé simple"},
    {kFrenchFuture, 6, "Indicatif futur simple"},
    {kFrenchConditional, 6, "Conditionnel présent"},
    {kFrenchSubjunctive, 6, "Subjonctif présent"},
    {kFrenchImperfectSubjunctive, 6, "Subjonctif imparfait"},
    {kFrenchImperative, 3, "Impératif présent"},
    {kFrenchInfinitive, 1, "Infinitif présent"},
    {kFrenchPresentParticiple, 1, "Participe présent"},
    {kFrenchPastParticiple, 4, "Participe passé"},
};

int formsOf(FrenchTense tense) {
    return kTenseLines[tense - 1].forms;
}

// "#j" is the variable that the check rules set to "je", or to "j'" before a vowel.
constexpr std::array<const char*, 6> kPronouns = {"#j", "tu", "il", "nous", "vous", "ils"};
constexpr std::array<const char*, 6> kSubjunctivePronouns = {"que #j",   "que tu",   "qu'il",
                                                             "que nous", "que vous", "qu'ils"};

// Column 0 of a row; the imperative and the non-finite forms leave it empty.
std::string pronoun(FrenchTense tense, int form) {
    if (tense <= kFrenchConditional) return kPronouns[form - 1];
    if (tense <= kFrenchImperfectSubjunctive) return kSubjunctivePronouns[form - 1];
    return "";
}

// The endings of a regular class: per tense, per form, what follows the root.
using FormTexts = std::array<const char*, 6>;
using Endings = std::array<FormTexts, 11>;

constexpr Endings kParlerEndings = {{
    {"e", "es", "e", "ons", "ez", "ent"},
    {"ais", "ais", "ait", "ions", "iez", "aient"},
    {"ai", "as", "a", "âmes", "âtes", "èrent"},
    {"erai", "eras", "era", "erons", "erez", "eront"},
    {"erais", "erais", "erait", "erions", "eriez", "eraient"},
    {"e", "es", "e", "ions", "iez", "ent"},
    {"asse", "asses", "ât", "assions", "assiez", "assent"},
    {"e", "ons", "ez"},
    {"er"},
    {"ant"},
    {"é", "és", "ée", "ées"},
}};

constexpr Endings kFinirEndings = {{
    {"is", "is", "it", "issons", "issez", "issent"},
    {"issais", "issais", "issait", "issions", "issiez", "issaient"},
    {"is", "is", "it", "îmes", "îtes", "irent"},
    {"irai", "iras", "ira", "irons", "irez", "iront"},
    {"irais", "irais", "irait", "irions", "iriez", "iraient"},
    {"isse", "isses", "isse", "issions", "issiez", "issent"},
    {"isse", "isses", "ît", "issions", "issiez", "issent"},
    {"is", "issons", "issez"},
    {"ir"},
    {"issant"},
    {"i", "is", "ie", "ies"},
}};

constexpr Endings kVendreEndings = {{
    {"s", "s", "", "ons", "ez", "ent"},
    {"ais", "ais", "ait", "ions", "iez", "aient"},
    {"is", "is", "it", "îmes", "îtes", "irent"},
    {"rai", "ras", "ra", "rons", "rez", "ront"},
    {"rais", "rais", "rait", "rions", "riez", "raient"},
    {"e", "es", "e", "ions", "iez", "ent"},
    {"isse", "isses", "ît", "issions", "issiez", "issent"},
    {"s", "ons", "ez"},
    {"re"},
    {"ant"},
    {"u", "us", "ue", "ues"},
}};

// What the classes without -iss- put after the root where they differ from Finir.
constexpr FormTexts kDormirPresent = {"s", "s", "t", "ons", "ez", "ent"};
constexpr FormTexts kDormirImperfect = {"ais", "ais", "ait", "ions", "iez", "aient"};
constexpr FormTexts kDormirSubjunctive = {"e", "es", "e", "ions", "iez", "ent"};
constexpr FormTexts kDormirImperative = {"s", "ons", "ez"};
constexpr FormTexts kDormirPresentParticiple = {"ant"};

// A mask with "1" for the given forms (1-based) of the tense.
std::string maskOf(FrenchTense tense, std::initializer_list<int> forms) {
    std::string mask(static_cast<std::size_t>(formsOf(tense)), '0');
    for (const int form : forms) mask[static_cast<std::size_t>(form - 1)] = '1';
    return mask;
}

// Writes the code elements of one verb type, named after its model verb as authors do.
class CodeWriter {
public:
    CodeWriter(std::string& xml, const char* element, FrenchClass type)
        : xml_(xml), element_(element), type_(std::to_string(static_cast<int>(type))) {}

    void inherits(FrenchClass base, const char* command) {
        xml_ += "          <" + element_ + " type=\"" + type_ + "\" inherits=\"" +
                std::to_string(static_cast<int>(base)) + "\" command=\"" + command + "\"/>\n";
    }

    void step(FrenchTense tense, const char* command, std::string_view mask,
              std::string_view text) {
        xml_ += "          <" + element_ + " type=\"" + type_ + "\" tense=\"" +
                std::to_string(static_cast<int>(tense)) + "\" command=\"" + command + "\"";
        if (!mask.empty()) {
            xml_ += " mask=\"";
            xml_ += mask;
            xml_ += '"';
        }
        xml_ += '>';
        xml_ += XmlEscaped(text);
        xml_ += "</" + element_ + ">\n";
    }

private:
    std::string& xml_;
    std::string element_;
    std::string type_;
};

// Every form one clear step of its own: pronoun, TAB, root and ending.
void writeRegular(std::string& xml, const char* element, FrenchClass type, const Endings& endings) {
    CodeWriter code(xml, element, type);
    for (const TenseLine& line : kTenseLines) {
        for (int form = 1; form <= line.forms; ++form) {
            code.step(line.id, "clear", maskOf(line.id, {form}),
                      pronoun(line.id, form) + "%tab%%root%" + endings[line.id - 1][form - 1]);
        }
    }
}

// Rebuilds `forms` of a tense on a changed stem: the pronoun, the stem that the root transducer
// `pattern` makes of the root, the ending and `marker`.
void writeChangedStem(CodeWriter& code, FrenchTense tense, std::initializer_list<int> forms,
                      const Endings& endings, const char* pattern, const char* marker) {
    for (const int form : forms)
        code.step(tense, "clear", maskOf(tense, {form}), pronoun(tense, form) + "%tab%");
    code.step(tense, "roottransducer", maskOf(tense, forms), pattern);
    for (const int form : forms) {
        code.step(tense, "add", maskOf(tense, {form}),
                  std::string(endings[tense - 1][form - 1]) + marker);
    }
}

// e becomes è before a mute ending: lève, lèverai.
void writeLever(std::string& xml) {
    CodeWriter code(xml, "lever", FrenchClass::Lever);
    code.inherits(FrenchClass::Parler, "add");
    const char* const pattern = "*(e:è)[C]";
    writeChangedStem(code, kFrenchPresent, {1, 2, 3, 6}, kParlerEndings, pattern, "+");
    writeChangedStem(code, kFrenchFuture, {1, 2, 3, 4, 5, 6}, kParlerEndings, pattern, "+");
    writeChangedStem(code, kFrenchConditional, {1, 2, 3, 4, 5, 6}, kParlerEndings, pattern, "+");
    writeChangedStem(code, kFrenchSubjunctive, {1, 2, 3, 6}, kParlerEndings, pattern, "+");
    writeChangedStem(code, kFrenchImperative, {1}, kParlerEndings, pattern, "+");
}

// The stem's last consonant doubled before a mute ending, by replacing its last occurrence:
// appelle, jetterai.
void writeDoubling(std::string& xml, const char* element, FrenchClass type,
                   std::string_view replacement) {
    CodeWriter code(xml, element, type);
    code.inherits(FrenchClass::Parler, "add");
    const std::string text(replacement);
    code.step(kFrenchPresent, "replace", maskOf(kFrenchPresent, {1, 2, 3, 6}), text);
    code.step(kFrenchFuture, "replace", "", text);
    code.step(kFrenchConditional, "replace", "", text);
    code.step(kFrenchSubjunctive, "replace", maskOf(kFrenchSubjunctive, {1, 2, 3, 6}), text);
    code.step(kFrenchImperative, "replace", maskOf(kFrenchImperative, {1}), text);
}

// A spelling change before the endings that begin with a, â or o: plaçons, mangeais.
struct SpellingChange {
    const char* beforeO;
    const char* beforeA;
    const char* beforeACircumflex;
};

void writeSpelling(std::string& xml, const char* element, FrenchClass type,
                   const SpellingChange& change) {
    CodeWriter code(xml, element, type);
    code.inherits(FrenchClass::Parler, "add");
    code.step(kFrenchPresent, "replace", maskOf(kFrenchPresent, {4}), change.beforeO);
    code.step(kFrenchImperfect, "replace", maskOf(kFrenchImperfect, {1, 2, 3, 6}), change.beforeA);
    code.step(kFrenchSimplePast, "replace", maskOf(kFrenchSimplePast, {1, 2, 3}), change.beforeA);
    code.step(kFrenchSimplePast, "replace", maskOf(kFrenchSimplePast, {4, 5}),
              change.beforeACircumflex);
    code.step(kFrenchImperfectSubjunctive, "replace",
              maskOf(kFrenchImperfectSubjunctive, {1, 2, 4, 5, 6}), change.beforeA);
    code.step(kFrenchImperfectSubjunctive, "replace", maskOf(kFrenchImperfectSubjunctive, {3}),
              change.beforeACircumflex);
    code.step(kFrenchImperative, "replace", maskOf(kFrenchImperative, {2}), change.beforeO);
    code.step(kFrenchPresentParticiple, "replace", "", change.beforeA);
}

// Clear mode drops what the base class had for the tense; its first step empties the forms.
// The forms in `shortForms` stand on the root without its last consonant and are irregular.
void writeRestated(CodeWriter& code, FrenchTense tense, const FormTexts& endings,
                   std::initializer_list<int> shortForms) {
    code.step(tense, "clear", "", "");
    for (const int form : shortForms)
        code.step(tense, "add", maskOf(tense, {form}), pronoun(tense, form) + "%tab%");
    if (shortForms.size() > 0)
        code.step(tense, "roottransducer", maskOf(tense, shortForms), "*([C]:)");
    for (const int form : shortForms) {
        code.step(tense, "add", maskOf(tense, {form}),
                  std::string(endings[static_cast<std::size_t>(form - 1)]) + "*");
    }
    for (int form = 1; form <= formsOf(tense); ++form) {
        bool isShort = false;
        for (const int s : shortForms) isShort = isShort || s == form;
        if (isShort) continue;
        code.step(
            tense, "add", maskOf(tense, {form}),
            pronoun(tense, form) + "%tab%%root%" + endings[static_cast<std::size_t>(form - 1)]);
    }
}

// -ir without -iss-: dors, dormons, dormais; the other tenses as Finir.
void writeDormir(std::string& xml) {
    CodeWriter code(xml, "dormir", FrenchClass::Dormir);
    code.inherits(FrenchClass::Finir, "clear");
    writeRestated(code, kFrenchPresent, kDormirPresent, {1, 2, 3});
    writeRestated(code, kFrenchImperfect, kDormirImperfect, {});
    writeRestated(code, kFrenchSubjunctive, kDormirSubjunctive, {});
    writeRestated(code, kFrenchImperative, kDormirImperative, {1});
    writeRestated(code, kFrenchPresentParticiple, kDormirPresentParticiple, {});
}

// Inherits a class that itself inherits: Dormir's forms, the present archaic, the imperative
// not in use.
void writeFaillir(std::string& xml) {
    CodeWriter code(xml, "faillir", FrenchClass::Faillir);
    code.inherits(FrenchClass::Dormir, "add");
    code.step(kFrenchPresent, "add", "", "½");
    code.step(kFrenchImperative, "add", "", "_");
}

// ---- verb names ----

constexpr const char* kOnsets[] = {"b",  "bl", "br", "c",  "ch", "cl", "cr", "d", "dr", "f",
                                   "fl", "fr", "g",  "gl", "gr", "j",  "l",  "m", "n",  "p",
                                   "pl", "pr", "r",  "s",  "t",  "tr", "v",  "vr"};
constexpr const char* kVowels[] = {"a", "e", "i", "o", "u", "ou", "oi", "au", "ai", "é"};
constexpr std::size_t kVowelCount = std::size(kVowels);
constexpr std::size_t kSyllableCount = std::size(kOnsets) * kVowelCount;
// Some verbs begin with a vowel, so that "je" is elided before them.
constexpr const char* kVowelPrefixes[] = {"a", "é", "en", "ou"};

struct ClassShape {
    FrenchClass type;
    std::vector<const char*> tails;  ///< what ends the stem, before the ending
    const char* ending;
};

const ClassShape& shapeOf(FrenchClass type) {
    static const ClassShape kShapes[] = {
        {FrenchClass::Parler,
         {"l", "r", "t", "n", "s", "m", "d", "v", "p", "nt", "st", "ch", "ss", "gn"},
         "er"},
        {FrenchClass::Finir, {"n", "t", "d", "ss", "l", "r", "ch", "gn"}, "ir"},
        {FrenchClass::Vendre, {"nd", "rd"}, "re"},
        {FrenchClass::Lever, {"len", "rev", "nem", "les"}, "er"},
        {FrenchClass::Appeler, {"pel", "mel", "nel", "tel"}, "er"},
        {FrenchClass::Jeter, {"jet", "quet", "chet", "tet"}, "er"},
        {FrenchClass::Placer, {"nc", "rc", "c"}, "er"},
        {FrenchClass::Manger, {"ng", "rg", "g"}, "er"},
        {FrenchClass::Dormir, {"rm", "rt", "nt", "rv"}, "ir"},
        {FrenchClass::Faillir, {"rt", "rm"}, "ir"},
    };
    return kShapes[static_cast<int>(type) - 1];
}

// Twenty verbs in a row hold eight of Parler, three of Finir, two of Vendre and one of each
// other class.
constexpr FrenchClass kCycle[] = {
    FrenchClass::Parler,  FrenchClass::Finir,  FrenchClass::Parler, FrenchClass::Vendre,
    FrenchClass::Parler,  FrenchClass::Lever,  FrenchClass::Parler, FrenchClass::Finir,
    FrenchClass::Appeler, FrenchClass::Parler, FrenchClass::Placer, FrenchClass::Dormir,
    FrenchClass::Parler,  FrenchClass::Finir,  FrenchClass::Jeter,  FrenchClass::Parler,
    FrenchClass::Vendre,  FrenchClass::Manger, FrenchClass::Parler, FrenchClass::Faillir};

std::string syllable(std::size_t index) {
    return std::string(kOnsets[index / kVowelCount]) + kVowels[index % kVowelCount];
}

// The n-th verb name of a class. Stems are syllables that each end in a vowel and tails begin
// with a consonant, so different numbers give different names; the stride spreads neighbours
// over the alphabet.
std::string verbName(FrenchClass type, std::size_t n) {
    constexpr std::size_t kPairs = kSyllableCount * kSyllableCount;
    constexpr std::size_t kStride = 7919;  // prime, shares no factor with kPairs
    const ClassShape& shape = shapeOf(type);
    std::string name;
    if (n % 6 == 5) name += kVowelPrefixes[(n / 6) % std::size(kVowelPrefixes)];
    for (std::size_t more = n / kPairs; more > 0; more /= kSyllableCount)
        name += syllable(more % kSyllableCount);
    // Each class starts elsewhere in the alphabet.
    const std::size_t offset = static_cast<std::size_t>(type) * 2003;
    const std::size_t pair = ((n + offset) % kPairs) * kStride % kPairs;
    name += syllable(pair / kSyllableCount);
    name += syllable(pair % kSyllableCount);
    name += shape.tails[(n / 2) % shape.tails.size()];
    return name + shape.ending;
}

void writeCheckRules(std::string& xml) {
    xml += "          <check>\n";
    // Every root gets "je"; one that begins with a vowel then "j'" instead.
    xml += "            <rule setvariable=\"#j&gt;je\">*</rule>\n";
    xml += "            <rule setvariable=\"#j&gt;j'\">[V]*</rule>\n";
    // One rule per class cuts the ending off; a word missing from the dictionary takes the first
    // regular class its ending matches.
    for (int type = 1; type <= static_cast<int>(FrenchClass::Faillir); ++type) {
        xml += "            <rule resulttype=\"" + std::to_string(type) + "\" replace=\"1\">*(" +
               shapeOf(static_cast<FrenchClass>(type)).ending + ":)</rule>\n";
    }
    xml += "          </check>\n";
}

}  // namespace

std::vector<FrenchVerb> FrenchVerbs(int count) {
    std::vector<FrenchVerb> verbs;
    verbs.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
    std::unordered_set<std::string> seen;
    std::array<std::size_t, static_cast<std::size_t>(FrenchClass::Faillir)> next{};
    for (int i = 0; i < count; ++i) {
        const FrenchClass type = kCycle[static_cast<std::size_t>(i) % std::size(kCycle)];
        std::size_t& n = next[static_cast<std::size_t>(type) - 1];
        std::string name = verbName(type, n++);
        while (!seen.insert(name).second) name = verbName(type, n++);
        verbs.push_back({std::move(name), type});
    }
    return verbs;
}

std::string FrenchLikeDefinitionText(int count) {
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- A made-up language shaped like French verbs, generated for the benchmarks. -->\n"
        "<languages>\n"
        "  <file>\n"
        "    <description>Invented French: " +
        std::to_string(count) +
        " generated verbs</description>\n"
        "    <created>1.1.2026</created>\n"
        "    <modified>1.1.2026</modified>\n"
        "    <creator>\n"
        "      <firstname>Parlan</firstname>\n"
        "      <lastname>Benchmarks</lastname>\n"
        "    </creator>\n"
        "  </file>\n"
        "  <language>\n"
        "    <info>\n"
        "      <name>" +
        std::string(kFrenchLanguageName) +
        "</name>\n"
        "      <code>frxx</code>\n"
        "      <family>Made up, Romance-like</family>\n"
        "      <parser><version><major>1</major><minor>0</minor><sub>5</sub></version></parser>\n"
        "    </info>\n"
        "    <words>\n"
        "      <groups>\n"
        "        <item id=\"[C]\">b,c,ç,d,f,g,h,j,k,l,m,n,p,q,r,s,t,v,w,x,z</item>\n"
        "        <item id=\"[V]\">a,e,i,o,u,y,é,è,ê,â,î,ô,û</item>\n"
        "      </groups>\n"
        "      <verbes published=\"yes\" description=\"Verbes\">\n"
        "        <tenses>\n";
    for (const TenseLine& line : kTenseLines) {
        xml += "          <tense id=\"" + std::to_string(static_cast<int>(line.id)) +
               "\" forms=\"" + std::to_string(line.forms) + "\" indent=\"0\">" + line.name +
               "</tense>\n";
    }
    xml += "        </tenses>\n        <items>\n";
    for (const FrenchVerb& verb : FrenchVerbs(count)) {
        xml += "          <verbe type=\"" + std::to_string(static_cast<int>(verb.type)) + "\">" +
               verb.name + "</verbe>\n";
    }
    xml += "        </items>\n        <code>\n";
    writeRegular(xml, "parler", FrenchClass::Parler, kParlerEndings);
    writeRegular(xml, "finir", FrenchClass::Finir, kFinirEndings);
    writeRegular(xml, "vendre", FrenchClass::Vendre, kVendreEndings);
    writeLever(xml);
    writeDoubling(xml, "appeler", FrenchClass::Appeler, "el>ell+");
    writeDoubling(xml, "jeter", FrenchClass::Jeter, "et>ett+");
    writeSpelling(xml, "placer", FrenchClass::Placer, {"co>ço+", "ca>ça+", "câ>çâ+"});
    writeSpelling(xml, "manger", FrenchClass::Manger, {"go>geo+", "ga>gea+", "gâ>geâ+"});
    writeDormir(xml);
    writeFaillir(xml);
    xml += "        </code>\n        <rules>\n";
    writeCheckRules(xml);
    xml +=
        "        </rules>\n"
        "      </verbes>\n"
        "    </words>\n"
        "  </language>\n"
        "</languages>\n";
    return xml;
}

std::filesystem::path FrenchLikeDefinition(const std::filesystem::path& folder, int count) {
    std::filesystem::path path = folder / ("french-like-" + std::to_string(count) + ".xml");
    if (std::filesystem::exists(path)) return path;
    std::filesystem::create_directories(folder);
    files::writeFileAtomically(path, FrenchLikeDefinitionText(count));
    return path;
}

}  // namespace parlan::bench
