// Converts the peer conjugator's French templates and verb list into a language definition,
// so the walk benchmark can run on real verbs.

#include "bench/verbiste_definition.h"

#include <cstddef>
#include <map>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "bench/xml_text.h"
#include "platform/files/atomic_file.h"
#include "platform/text/utf.h"
#include "platform/xml/dom.h"

namespace parlan::bench {

namespace {

namespace fs = std::filesystem;

// The tenses of a template in the order the peer lists them: mood element, tense element, the
// tense's name in the definition and its number of forms. The tense id is the position + 1.
struct TenseOfMood {
    const char* mood;
    const char* tense;
    const char* name;
    // Both the count of <p> rows readTemplate demands and the forms attribute written for the
    // tense.
    int forms;
};

// The order fixes the ids: entry n is tense n + 1 in the tenses list and in each step, and
// Template::forms follows it; entries of one mood are adjacent so each mood gets one heading.
constexpr TenseOfMood kTenses[] = {
    {"infinitive", "infinitive-present", "Présent", 1},
    {"indicative", "present", "Présent", 6},
    {"indicative", "imperfect", "Imparfait", 6},
    {"indicative", "future", "Futur simple", 6},
    {"indicative", "simple-past", "Passé simple", 6},
    {"conditional", "present", "Présent", 6},
    {"subjunctive", "present", "Présent", 6},
    {"subjunctive", "imperfect", "Imparfait", 6},
    {"imperative", "imperative-present", "Présent", 3},
    {"participle", "present-participle", "Présent", 1},
    {"participle", "past-participle", "Passé", 4},
};

// The heading line written before the first tense of each mood.
const std::map<std::string_view, const char*>& moodHeadings() {
    // at() on this map throws for a mood without an entry; each mood in kTenses has one.
    static const std::map<std::string_view, const char*> kHeadings = {
        {"infinitive", "Infinitif"},   {"indicative", "Indicatif"}, {"conditional", "Conditionnel"},
        {"subjunctive", "Subjonctif"}, {"imperative", "Impératif"}, {"participle", "Participe"}};
    return kHeadings;
}

// Message example: "conjugation-fr.xml: no template".
[[noreturn]] void malformed(const fs::path& file, const std::string& what) {
    throw std::runtime_error(file.string() + ": " + what);
}

// Characters that the rule steps or the form cells read as syntax; the peer's endings hold none,
// and one that did would give other forms than the peer's.
bool plainForm(std::string_view form) {
    // False when the form holds any listed character or the escaped byte sequence; such a template
    // stops the conversion.
    return form.find_first_of("%#>/{}[];*+_\t") == std::string_view::npos &&
           form.find("\xC2\xBD") == std::string_view::npos;
}

struct Template {
    // The part before ':' is the stem kept; "pla:cer" keeps "pla".
    std::string name;    ///< as the peer spells it: "pla:cer"
    std::string ending;  ///< what follows the ":", cut off the infinitive
    /// Per tense, per form, the variants of the form as the peer writes them: what follows the
    /// stem; no variant for a form the verbs of the template lack.
    std::vector<std::vector<std::vector<std::string>>> forms;
};

// A missing attribute gives an empty string, which then fails the ':' test in readTemplate.
std::string utf8Attribute(const dom::Node& element, std::string_view name) {
    const std::optional<std::u16string> value = element.attribute(name);
    return value ? text::toUtf8(*value) : std::string();
}

Template readTemplate(const fs::path& file, const dom::Node& element) {
    Template t;
    t.name = utf8Attribute(element, "name");
    const std::size_t colon = t.name.find(':');
    if (colon == std::string::npos) malformed(file, "template \"" + t.name + "\" has no \":\"");
    // "pla:cer" gives "cer"; ":avoir" gives "avoir" with an empty stem.
    t.ending = t.name.substr(colon + 1);
    for (const TenseOfMood& tense : kTenses) {
        const dom::Node mood = element.findChild(tense.mood);
        // A missing mood gives an empty node, so both absences reach one message.
        const dom::Node forms = mood ? mood.findChild(tense.tense) : dom::Node();
        if (!forms) malformed(file, t.name + " lacks " + tense.mood + "/" + tense.tense);
        // One row list is added per kTenses entry, so index n of t.forms is tense n + 1.
        std::vector<std::vector<std::string>>& rows = t.forms.emplace_back();
        for (const dom::Node& p : forms.elements()) {
            // Children other than <p> are skipped; a <p> without <i> still counts as a form, with
            // no variant.
            if (!p.hasName("p")) continue;
            std::vector<std::string>& variants = rows.emplace_back();
            for (const dom::Node& i : p.elements()) {
                if (!i.hasName("i")) continue;
                std::string form = i.textUtf8();
                if (!plainForm(form))
                    malformed(file, t.name + " has a form the steps cannot hold: " + form);
                variants.push_back(std::move(form));
            }
        }
        // The imperative, for one, needs exactly 3 rows.
        if (rows.size() != static_cast<std::size_t>(tense.forms))
            malformed(file, t.name + " " + tense.mood + "/" + tense.tense + " has " +
                                std::to_string(rows.size()) + " forms");
    }
    return t;
}

std::vector<Template> readTemplates(const fs::path& file) {
    const dom::Document doc = dom::Document::open(file.string());
    std::vector<Template> templates;
    for (const dom::Node& element : doc.root().elements())
        if (element.hasName("template")) templates.push_back(readTemplate(file, element));
    // A file without templates fails here.
    if (templates.empty()) malformed(file, "no template");
    return templates;
}

struct Verb {
    std::string name;
    std::string templateName;
};

std::vector<Verb> readVerbs(const fs::path& file, std::size_t limit) {
    const dom::Document doc = dom::Document::open(file.string());
    std::vector<Verb> verbs;
    for (const dom::Node& v : doc.root().elements()) {
        // The limit counts accepted verbs only, checked before the name test; the largest size_t
        // reads all.
        if (verbs.size() >= limit) break;
        if (!v.hasName("v")) continue;
        const dom::Node i = v.findChild("i");
        const dom::Node t = v.findChild("t");
        if (!i || !t) malformed(file, "a verb without <i> or <t>");
        verbs.push_back({i.textUtf8(), t.textUtf8()});
    }
    return verbs;
}

bool endsWith(std::string_view text, std::string_view tail) {
    // The size test comes first so substr never starts before the text; an empty tail always
    // matches.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

// One template's code elements: every form one clear step, the stem taken from the root.
// `spelledOut` is for a template whose root is the whole infinitive.
void writeSteps(std::string& xml, const Template& t, int type, bool spelledOut) {
    for (std::size_t tense = 0; tense < t.forms.size(); ++tense) {
        const auto& rows = t.forms[tense];
        for (std::size_t form = 0; form < rows.size(); ++form) {
            // One character per form of the tense, '1' at this form: form 2 of six gives "001000".
            std::string mask(rows.size(), '0');
            mask[form] = '1';
            // For "pla:cer" with variants "çais" the text is "%tab%%root%çais"; several variants
            // are joined by ';', and a form without variants stays "%tab%".
            std::string text = "%tab%";
            for (std::size_t v = 0; v < rows[form].size(); ++v) {
                if (v > 0) text += ';';
                if (!spelledOut) text += "%root%";
                text += rows[form][v];
            }
            // Ids are 1-based; every template writes one step per form, 51 over the eleven tenses.
            xml += "          <step type=\"" + std::to_string(type) + "\" tense=\"" +
                   std::to_string(tense + 1) + "\" command=\"clear\" mask=\"" + mask + "\">" +
                   XmlEscaped(text) + "</step>\n";
        }
    }
}

}  // namespace

fs::path VerbisteDataFolder() {
    std::error_code ec;
    // With the error_code, a missing /usr/share just ends the loop; the first folder in directory
    // order whose name starts with "verbiste" and holds both files wins.
    for (const auto& entry : fs::directory_iterator("/usr/share", ec)) {
        if (entry.path().filename().string().rfind("verbiste", 0) != 0) continue;
        if (fs::exists(entry.path() / "conjugation-fr.xml", ec) &&
            fs::exists(entry.path() / "verbs-fr.xml", ec))
            return entry.path();
    }
    return {};
}

std::vector<std::string> VerbisteVerbs(const fs::path& dataFolder, std::size_t limit) {
    std::vector<std::string> names;
    for (Verb& v : readVerbs(dataFolder / "verbs-fr.xml", limit))
        names.push_back(std::move(v.name));
    return names;
}

std::string VerbisteDefinitionText(const fs::path& dataFolder) {
    // Templates are read first, so a malformed conjugation file fails before the verb list is
    // opened.
    const std::vector<Template> templates = readTemplates(dataFolder / "conjugation-fr.xml");
    const std::vector<Verb> verbs =
        readVerbs(dataFolder / "verbs-fr.xml", static_cast<std::size_t>(-1));
    // Verb type n + 1 is template n; its check rule has the same id.
    std::map<std::string, int, std::less<>> typeOf;
    // emplace keeps the first of two templates with one name; numbering follows the file order.
    for (std::size_t n = 0; n < templates.size(); ++n)
        typeOf.emplace(templates[n].name, static_cast<int>(n + 1));

    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<!-- French verbs converted from the peer conjugator's data for the benchmarks. -->\n"
        "<languages>\n"
        "  <file>\n"
        "    <description>French: " +
        std::to_string(verbs.size()) + " verbs in " + std::to_string(templates.size()) +
        " conjugation templates</description>\n"
        "    <created>1.1.2026</created>\n"
        "    <modified>1.1.2026</modified>\n"
        "  </file>\n"
        "  <language>\n"
        "    <info>\n"
        "      <name>" +
        std::string(kVerbisteLanguageName) +
        "</name>\n"
        "      <code>fr</code>\n"
        "      <family>Romance</family>\n"
        "      <parser><version><major>1</major><minor>0</minor><sub>5</sub></version></parser>\n"
        "    </info>\n"
        "    <words>\n"
        "      <" +
        kVerbistePartOfSpeech +
        " published=\"yes\" description=\"Verbes\">\n"
        "        <tenses>\n";
    // The empty start makes the first tense write a heading; six headings and eleven tenses give
    // the 17 lines of kVerbisteTenseLines.
    const char* mood = "";
    for (std::size_t n = 0; n < std::size(kTenses); ++n) {
        const TenseOfMood& tense = kTenses[n];
        if (std::string_view(mood) != tense.mood) {
            mood = tense.mood;
            xml += "          <tense indent=\"0\">" + std::string(moodHeadings().at(mood)) +
                   "</tense>\n";
        }
        xml += "          <tense id=\"" + std::to_string(n + 1) + "\" forms=\"" +
               std::to_string(tense.forms) + "\" indent=\"1\">" + tense.name + "</tense>\n";
    }
    xml += "        </tenses>\n        <items>\n";
    for (const Verb& verb : verbs) {
        const auto found = typeOf.find(verb.templateName);
        // A verb naming no known template is left out, as is one whose infinitive lacks the
        // ending.
        if (found == typeOf.end()) continue;
        // Type numbers are 1-based, template indices 0-based.
        const Template& t = templates[static_cast<std::size_t>(found->second - 1)];
        if (!endsWith(verb.name, t.ending)) continue;
        const std::string type = std::to_string(found->second);
        // checks names the check rule whose id equals the type.
        xml += "          <verbe type=\"" + type + "\" checks=\"check=" + type + "\">" +
               XmlEscaped(verb.name) + "</verbe>\n";
    }
    xml += "        </items>\n        <code>\n";
    for (std::size_t n = 0; n < templates.size(); ++n) {
        const Template& t = templates[n];
        // The name holds a ':', so front() never reads an empty string; a leading ':' means an
        // empty stem.
        writeSteps(xml, t, static_cast<int>(n + 1), t.name.front() == ':');
    }
    xml += "        </code>\n        <rules>\n          <check>\n";
    for (std::size_t n = 0; n < templates.size(); ++n) {
        const Template& t = templates[n];
        const std::string id = std::to_string(n + 1);
        // A template with an empty stem keeps the whole infinitive as the root.
        if (t.name.front() == ':') {
            xml += "            <rule id=\"" + id + "\" private=\"1\">*</rule>\n";
        } else {
            // For "pla:cer" the rule reads "*(cer:)", which leaves "pla" of "placer" as the root.
            xml += "            <rule id=\"" + id + "\" private=\"1\" replace=\"1\">*(" +
                   XmlEscaped(t.ending) + ":)</rule>\n";
        }
    }
    xml +=
        "          </check>\n"
        "        </rules>\n"
        "      </" +
        std::string(kVerbistePartOfSpeech) +
        ">\n"
        "    </words>\n"
        "  </language>\n"
        "</languages>\n";
    return xml;
}

fs::path VerbisteDefinition(const fs::path& folder, const fs::path& dataFolder) {
    fs::path path = folder / "verbiste-fr.xml";
    // An existing file is reused even if the data folder has changed since.
    if (fs::exists(path)) return path;
    fs::create_directories(folder);
    files::writeFileAtomically(path, VerbisteDefinitionText(dataFolder));
    return path;
}

}  // namespace parlan::bench
