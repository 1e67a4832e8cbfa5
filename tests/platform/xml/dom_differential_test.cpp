// The compact document tree of platform/xml/dom.h against libxml2's own tree
// (dom_reference.h): both read the same documents, and every answer of every node must agree,
// errors included.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/french_like_definition.h"
#include "bench/generated_definition.h"
#include "platform/text/utf.h"
#include "platform/xml/dom.h"
#include "tests/platform/xml/dom_reference.h"
#include "tests/platform/xml/xml_bombs.h"
#include "tests/support/scratch_folder.h"

namespace parlan::dom {
namespace {

namespace fs = std::filesystem;

// An answer, or the message of the error it raised.
template <typename Answer>
std::string outcome(const Answer& ask) {
    // Returned strings get '= ' in front and error messages '! ', so an answer and an error never
    // compare equal even when their texts match.
    try {
        return "= " + ask();
    } catch (const Error& e) {
        return std::string("! ") + e.what();
    }
}

// An absent attribute shows as absent, while an empty one shows as 'value ', so the two never
// compare equal.
std::string show(const std::optional<std::u16string>& value) {
    return value ? "value " + text::toUtf8(*value) : "absent";
}

// Walks both trees in step and records every answer that differs, with the path to the node.
class Comparison {
public:
    void compare(const Node& mine, const reference::Node& theirs, const std::string& path) {
        // The cap is checked once per node, so a single node can still push the count well past
        // 21.
        if (failures_.size() > 20) return;  // the first differences tell the story
        // Kinds are compared as int so that check's arithmetic branch prints both values.
        check(path + " kind", static_cast<int>(mine.kind()), static_cast<int>(theirs.kind()));
        check(path + " name", mine.name(), theirs.name());
        // hasName must accept the exact name and refuse the same name with one more character.
        check(path + " hasName", mine.hasName(theirs.name()), true);
        check(path + " hasName(other)", mine.hasName(theirs.name() + "x"), false);
        check(path + " line", mine.line(), theirs.line());
        check(path + " isElement", mine.isElement(), theirs.isElement());
        check(path + " textUtf8", outcome([&] { return mine.textUtf8(); }),
              outcome([&] { return theirs.textUtf8(); }));
        check(path + " text", outcome([&] { return text::toUtf8(mine.text()); }),
              outcome([&] { return text::toUtf8(theirs.text()); }));
        // appendText must keep what the string already held and add the node's text after it,
        // matching the reference text behind the same prefix, errors included.
        check(path + " appendText", outcome([&] {
                  std::u16string line = u"kept\t";
                  mine.appendText(line);
                  return text::toUtf8(line);
              }),
              outcome([&] { return "kept\t" + text::toUtf8(theirs.text()); }));

        const std::vector<std::string> names = theirs.attributeNames();
        // Attribute names must match in order, since vectors compare element by element.
        check(path + " attributes", mine.attributeNames(), names);
        // Probes are every listed name and one absent name. Each name also adds its local part
        // after a colon and itself with X appended; all must answer as the reference does.
        std::vector<std::string> probes = names;
        probes.emplace_back("absent");
        for (const std::string& name : names) {
            // The local part alone and another case must not match a qualified name.
            if (const auto colon = name.find(':'); colon != std::string::npos)
                probes.push_back(name.substr(colon + 1));
            probes.push_back(name + "X");
        }
        for (const std::string& name : probes) {
            check(path + " @" + name, outcome([&] { return show(mine.attribute(name)); }),
                  outcome([&] { return show(theirs.attribute(name)); }));
            check(path + " has @" + name, mine.hasAttribute(name), theirs.hasAttribute(name));
            // Appending adds the same value after what the line already holds, or nothing.
            check(path + " append @" + name, outcome([&] {
                      std::u16string line = u"kept\t";
                      // When nothing is found no value may be reported: show then prints absent,
                      // as it does for a missing reference attribute.
                      const bool found = mine.appendAttribute(name, line);
                      return show(found ? std::optional(line) : std::nullopt);
                  }),
                  outcome([&] {
                      const auto value = theirs.attribute(name);
                      return show(value ? std::optional(u"kept\t" + *value) : std::nullopt);
                  }));
        }

        // Entity references are compared by their text: the libxml2 tree lists the entity's
        // declaration and the rest of the DOCTYPE as their children, the compact tree nothing.
        if (theirs.kind() == NodeKind::EntityReference) {
            // A compact entity reference must have no children. Returning skips the child walk,
            // which would otherwise meet the declaration children the reference lists.
            check(path + " entity reference children", mine.childNodes().size(), std::size_t{0});
            return;
        }
        // Children are copied into vectors so both sides can be indexed by position.
        std::vector<Node> myChildren(mine.childNodes().begin(), mine.childNodes().end());
        std::vector<reference::Node> theirChildren(theirs.childNodes().begin(),
                                                   theirs.childNodes().end());
        check(path + " child count", myChildren.size(), theirChildren.size());
        // The size reported by childNodes() is checked apart from the iterated count, so a size
        // that disagrees with iteration shows up.
        check(path + " childNodes.size", mine.childNodes().size(), theirs.childNodes().size());
        check(path + " element count", mine.elements().size(), theirs.elements().size());
        // Only the shared prefix of children is walked, so a count mismatch still reports
        // differences within the part both have.
        const std::size_t common = std::min(myChildren.size(), theirChildren.size());
        for (std::size_t i = 0; i < common; ++i)
            compare(myChildren[i], theirChildren[i], path + "/" + std::to_string(i));

        // Element order, and findChild picking the first of each name.
        std::vector<std::string> myElements;
        for (const Node& e : mine.elements()) myElements.push_back(e.name());
        std::vector<std::string> theirElements;
        for (const reference::Node& e : theirs.elements()) theirElements.push_back(e.name());
        check(path + " elements", myElements, theirElements);
        for (const std::string& name : theirElements) {
            // findChild's result is located by walking mine.elements(). A result not among them
            // leaves position at the element count, which fails the check.
            const Node found = mine.findChild(name);
            std::size_t position = 0;
            for (const Node& e : mine.elements()) {
                if (e == found) break;
                ++position;
            }
            // The reference position is that of the first element of the name, which always exists
            // because the name came from theirElements.
            std::size_t theirPosition = 0;
            while (theirPosition < theirElements.size() && theirElements[theirPosition] != name)
                ++theirPosition;
            check(path + " findChild(" + name + ")", position, theirPosition);
        }
        // Both must agree, compared as booleans, that no child is named absent.
        check(path + " findChild(absent)", static_cast<bool>(mine.findChild("absent")),
              static_cast<bool>(theirs.findChild("absent")));
    }

    const std::vector<std::string>& failures() const { return failures_; }

private:
    // A message is recorded only on a mismatch: strings print quoted, numbers go through
    // to_string, and anything else, such as vectors, just reads as differs.
    template <typename T>
    void check(const std::string& what, const T& mine, const T& theirs) {
        if (mine == theirs) return;
        if constexpr (std::is_convertible_v<T, std::string>)
            failures_.push_back(what + ": compact \"" + std::string(mine) + "\", libxml2 \"" +
                                std::string(theirs) + "\"");
        else if constexpr (std::is_arithmetic_v<T>)
            failures_.push_back(what + ": compact " + std::to_string(mine) + ", libxml2 " +
                                std::to_string(theirs));
        else
            failures_.push_back(what + ": differs");
    }

    std::vector<std::string> failures_;
};

// Loads a document both ways and compares the loads, then the trees.
void compareLoads(const std::string& label, const std::function<Document()>& mine,
                  const std::function<reference::Document()>& theirs) {
    // SCOPED_TRACE adds the label to every failure reported below, including those from nested
    // assertions.
    SCOPED_TRACE(label);
    // Both documents start default-constructed, so a failed load leaves them empty.
    Document myDocument;
    reference::Document theirDocument;
    std::string myError;
    std::string theirError;
    try {
        myDocument = mine();
    } catch (const Error& e) {
        myError = e.what();
    }
    try {
        theirDocument = theirs();
    } catch (const Error& e) {
        theirError = e.what();
    }
    // Error texts must be identical, and both are empty when both loads succeed. ASSERT_EQ returns
    // from compareLoads on a mismatch.
    ASSERT_EQ(myError, theirError) << label;
    // When both loads failed with the same message, there is no tree to walk.
    if (!theirError.empty()) return;
    // A successful load must yield a root before the trees are compared.
    ASSERT_TRUE(myDocument.root()) << label;
    Comparison comparison;
    comparison.compare(myDocument.root(), theirDocument.root(), "root");
    for (const std::string& failure : comparison.failures())
        ADD_FAILURE() << label << ": " << failure;
}

// Both parsers get the same name, doc.xml, so messages that include it can match.
void compareText(const std::string& label, const std::string& bytes) {
    compareLoads(
        label + " (parsed)", [&] { return Document::parse(bytes, "doc.xml"); },
        [&] { return reference::Document::parse(bytes, "doc.xml"); });
}

void compareFile(const std::string& label, const fs::path& path) {
    compareLoads(
        label + " (opened)", [&] { return Document::open(path.string()); },
        [&] { return reference::Document::open(path.string()); });
}

fs::path sourceDir() {
    const char* dir = std::getenv("PARLAN_TEST_SOURCE_DIR");
    // The environment variable wins over the source directory fixed at build time.
    return dir != nullptr ? fs::path(dir) : fs::path(PARLAN_SOURCE_DIR);
}

// Turns byte values into a string; for example, {0xFF, 0xFE} gives the two-byte mark used by
// utf16le.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// Writes the low byte first after the FF FE mark, so U+00E9 becomes E9 00. Surrogate units are
// written the same way, one unit at a time.
std::string utf16le(std::u16string_view text) {
    std::string out = bytes({0xFF, 0xFE});
    for (char16_t c : text) {
        out += static_cast<char>(c & 0xFF);
        out += static_cast<char>(c >> 8);
    }
    return out;
}

// A document over more than 65,535 lines, where libxml2 keeps lines in 16 bits and answers the
// later ones from the neighbouring nodes; `tail` follows the filler lines.
std::string manyLines(std::string_view tail) {
    std::string doc = "<r>\n";
    for (int i = 0; i < 65'600; ++i) doc += i % 2 ? "<a/>\n" : "\n";
    doc += tail;
    return doc;
}

// Late nodes of every kind, some answered from a previous sibling or a parent.
std::string manyLines() {
    return manyLines(
        "<b>text</b>\n<c><d>x</d></c>\n<e/>\n<![CDATA[cd]]>\n<!-- comment -->\n<?pi data?>\n"
        "<f><![CDATA[only]]></f>\n<g>\n</g><h/></r>\n");
}

struct TrickyCase {
    const char* name;
    std::string document;
};

// Cases cover entities, references, whitespace, CDATA, namespaces, encodings, DOCTYPE defaults,
// line numbers past 16 bits and malformed input. Malformed documents must fail with the same
// message on both sides.
std::vector<TrickyCase> trickyCases() {
    return {
        {"entities in text and attributes",
         "<!DOCTYPE r [<!ENTITY who 'world'><!ENTITY nest '[&who;]'>]>"
         "<r a='hello &who;' b='&nest; &amp; &#38; &lt;'>x &who; y &nest;<e>&who;</e>&who;</r>"},
        {"entity holding markup",
         "<!DOCTYPE r [<!ENTITY m '<b k=\"v\">bold</b> tail'>]><r>a &m; b<c>&m;</c></r>"},
        {"entity used only in an attribute", "<!DOCTYPE r [<!ENTITY e 'E'>]><r a='&e;&e;'/>"},
        {"predefined and character references in text",
         "<r>&amp;&lt;&gt;&quot;&apos;&#65;&#x42;&#x1F600;&#38;#38;</r>"},
        {"predefined and character references in attributes",
         "<r a='&amp;' b='x&amp;y&lt;z' c='&#38;' d='&#38;#38;' e='&amp;#38;' f='&#x26;amp;' "
         "g='&#60;&#x3E;' h='a&#38;'/>"},
        {"attribute whitespace is normalized",
         "<r a='one\ntwo\tthree\r\nfour' b='&#10;&#9;' c='  lead'/>"},
        {"cdata next to text", "<r>a<![CDATA[b]]>c<![CDATA[d]]><![CDATA[e]]>f</r>"},
        {"cdata alone and first", "<r><a><![CDATA[<x>&]]></a><b><![CDATA[]]></b></r>"},
        {"comments and processing instructions between texts",
         "<r>a<!--c-->b<?p d?>c<?q?><!---->d</r>"},
        {"comments and processing instructions outside the root",
         "<?xml version='1.0'?><!--before--><?p x?><r>in</r><!--after--><?q y?>"},
        {"namespaces and prefixed attributes",
         "<r xmlns='urn:d' xmlns:p='urn:p'><p:a p:x='1' x='2' xml:lang='fr'>t</p:a>"
         "<b xmlns:q='urn:q'><q:c q:y='3'/></b><p:a>second</p:a></r>"},
        {"undeclared prefixes", "<r><u:a u:x='1'/></r>"},
        {"whitespace-only texts", "<r>\n  <a> </a>\n\t<b>\r\n</b>  <c/>\n</r>\n"},
        {"long text over several parser chunks",
         "<r>" + std::string(70'000, 'x') + "&amp;" + std::string(5'000, 'y') + "</r>"},
        {"long attribute", "<r a='" + std::string(40'000, 'v') + "&amp;'/>"},
        {"utf-16",
         utf16le(u"<?xml version='1.0' encoding='UTF-16'?>\n<r a='é'>\n<t>日本</t>\n</r>")},
        {"iso-8859-1", "<?xml version='1.0' encoding='ISO-8859-1'?>\n<r a='" + bytes({0xE9}) +
                           "'><t>" + bytes({0xDF, 0xFC}) + "</t></r>"},
        {"doctype without entities", "<!DOCTYPE r>\n<r>\n<a>x</a>\n</r>"},
        {"doctype with default attributes",
         "<!DOCTYPE r [<!ATTLIST a d CDATA 'dflt' t NMTOKEN #IMPLIED>]><r><a t=' tok '/><a d='x'/>"
         "</r>"},
        {"doctype with defaults of namespace declarations",
         "<!DOCTYPE r [<!ATTLIST r xmlns:p CDATA 'urn:p' xmlns CDATA 'urn:d'>"
         "<!ATTLIST p:a p:z CDATA 'dz' w CDATA 'dw'>]><r><p:a p:x='1'/><p:a w='own'>t</p:a>"
         "<b/></r>"},
        {"doctype with comments and PIs",
         "<!DOCTYPE r [<!-- in subset --><?pi in?><!ENTITY e 'v'>]><r>&e;<!--c--></r>"},
        {"external entity stays unresolved",
         "<!DOCTYPE r [<!ENTITY s SYSTEM 'file:///etc/hostname'>]><r><t>a&s;b</t></r>"},
        {"undeclared entity with external subset", "<!DOCTYPE r SYSTEM 'x.dtd'><r>a&u;b</r>"},
        {"entities nested deeply",
         [] {
             // Chains 46 entities, each e(i) expanding to e(i-1), so e45 resolves through 45
             // levels down to deep.
             std::string doc = "<!DOCTYPE r [<!ENTITY e0 'deep'>";
             for (int i = 1; i <= 45; ++i)
                 doc += "<!ENTITY e" + std::to_string(i) + " '&e" + std::to_string(i - 1) + ";'>";
             return doc + "]><r><a>&e45;</a><b x='&e45;'/><c>&e10;</c></r>";
         }()},
        {"entity expansion past the budget",
         test::EntityBombDocument({.uses = 1400, .inAttribute = false})},
        {"entity expansion within the budget",
         test::EntityBombDocument({.fanOut = 10, .uses = 10, .inAttribute = true})},
        {"more than 65535 lines", manyLines()},
        {"more than 65535 lines, every late node answered by a child or a next sibling",
         manyLines("<b>text</b>\n<c><d>x</d><d/>\n</c><e/>\n<!-- comment -->\n<?pi data?>\n"
                   "<f><g/>\n</f><h>\n</h><i/><!--c--><?p?>\n</r>\n")},
        {"more than 65535 lines, a late node answered by its previous sibling",
         manyLines("<b>x<c/></b>\n<d>\n<e/><?p?></d>\n</r>\n")},
        {"more than 65535 lines, a late comment and instruction answered by the previous one",
         manyLines("<b>\n<!--c--></b><d>x<?p?></d><e><f/><!--c--></e>\n</r>\n")},
        {"empty elements and lines", "<r>\n<a/>\n<b></b>\n<c>\n\n</c></r>"},
        {"undeclared entity", "<r>&nope;</r>"},
        {"mismatched tag", "<r>\n<a>\n</b></r>"},
        {"empty document", ""},
        {"text only", "just text"},
        {"unclosed root", "<r><a/>"},
        {"two roots", "<r/>\n<s/>"},
        {"unknown encoding", "<?xml version='1.0' encoding='x-no-such'?><r/>"},
        {"bad utf-8", "<r>\xC3\x28</r>"},
        {"attribute without quotes", "<r a=1/>"},
        {"duplicate attribute", "<r a='1' a='2'/>"},
        {"lt in attribute", "<r a='<'/>"},
        {"malformed doctype", "<!DOCTYPE r [<!ENTITY e 'x>]><r/>"},
        {"error after doctype", "<!DOCTYPE r []>\n<r>\n<a></b></r>"},
        {"deep nesting",
         [] {
             // 300 unclosed <a> tags: the error for this deep, unterminated nesting must match
             // too.
             std::string doc;
             for (int i = 0; i < 300; ++i) doc += "<a>";
             return doc;
         }()},
    };
}

TEST(DomDifferential, TrickyDocumentsAnswerAsTheLibxmlTree) {
    const parlan::test::ScratchFolder folder("parlan-dom-diff");
    int n = 0;
    for (const TrickyCase& c : trickyCases()) {
        // Each case is parsed from memory and also written as case<n>.xml and opened, so both
        // loading paths are compared.
        compareText(c.name, c.document);
        compareFile(c.name, folder.write("case" + std::to_string(n++) + ".xml", c.document));
    }
}

TEST(DomDifferential, SampleDefinitionsAnswerAsTheLibxmlTree) {
    int samples = 0;
    // Every .xml file in the samples folder of the source directory is compared. At least two are
    // required, so an empty or wrong folder fails.
    for (const auto& entry : fs::directory_iterator(sourceDir() / "samples")) {
        if (entry.path().extension() != ".xml") continue;
        compareFile(entry.path().filename().string(), entry.path());
        ++samples;
    }
    EXPECT_GE(samples, 2);
}

TEST(DomDifferential, GeneratedDefinitionsAnswerAsTheLibxmlTree) {
    const parlan::test::ScratchFolder folder("parlan-dom-diff");
    // Definitions built by the bench generators at several sizes, from memory and from files.
    compareText("french-like 300", bench::FrenchLikeDefinitionText(300));
    compareFile("french-like 2000", bench::FrenchLikeDefinition(folder.path(), 2000));
    compareFile("generated 2000", bench::GeneratedDefinition(sourceDir(), folder.path(), 2000));
    // Large enough for every array of the tree to be a block mapped on its own.
    compareFile("generated 70000", bench::GeneratedDefinition(sourceDir(), folder.path(), 70000));
    // Denser than a definition: the node and attribute arrays outgrow what was set aside for them,
    // the nodes from one block of their own to a larger one, the attributes from the allocator's
    // memory to a block of their own.
    std::string dense = "<r>";
    // 60,000 rounds of three a and one b give 240,000 elements under the root and 180,000
    // attributes.
    for (int i = 0; i < 60'000; ++i) dense += "<a/><a/><a/><b c='' d='' e=''/>";
    compareFile("dense elements", folder.write("dense.xml", dense + "</r>"));
}

// Random documents from the pieces the tricky table holds, whole and with a byte cut out (most
// cuts make the document malformed, and the messages must agree too).
std::string randomDocument(std::mt19937& rng) {
    // pick(n) draws uniformly from 0 to n - 1 using the shared generator.
    const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
    static const char* const texts[] = {"a",          "  ", "\n",     "x&amp;y",   "&#38;",
                                        "&lt;&#xE9;", "é",  "\t\n  ", "&#x1F600;", "t&gt;"};
    static const char* const values[] = {"", "v", "a&amp;b", "&#38;#38;", "x\ny\tz", "&lt;é&#10;"};
    static const char* const names[] = {"a", "b", "p:c", "d"};
    // A DOCTYPE comes in one document of four. Only then are entity e and a's default for z
    // declared, so &e; and w='&e;' are added only with it.
    const bool doctype = pick(4) == 0;
    std::string doc = pick(2) ? "<?xml version='1.0'?>\n" : "";
    if (doctype) doc += "<!DOCTYPE r [<!ENTITY e 'ent&amp;'><!ATTLIST a z CDATA 'def'>]>\n";
    // The root binds prefix p, so p:c and p:q are declared names.
    doc += "<r xmlns:p='urn:p'>";
    // open holds the names of unclosed elements, so a closing tag always matches the innermost
    // one.
    std::vector<std::string> open;
    // Between 5 and 44 steps, each possibly followed by a newline.
    for (int step = 0, steps = 5 + pick(40); step < steps; ++step) {
        // Of nine draws, two open an element, one closes one, one adds CDATA, one a comment or
        // instruction, one an entity reference, and three add text.
        switch (pick(9)) {
            case 0:
            case 1: {
                const std::string name = names[pick(4)];
                doc += "<" + name;
                if (pick(2)) doc += std::string(" k='") + values[pick(6)] + "'";
                if (pick(3) == 0) doc += std::string(" p:q=\"") + values[pick(6)] + "\"";
                if (doctype && pick(3) == 0) doc += " w='&e;'";
                // One element in three is self-closing and is not pushed onto open.
                if (pick(3) == 0) {
                    doc += "/>";
                } else {
                    doc += ">";
                    open.push_back(name);
                }
                break;
            }
            case 2:
                // Closing with nothing open adds nothing.
                if (!open.empty()) {
                    doc += "</" + open.back() + ">";
                    open.pop_back();
                }
                break;
            case 3:
                doc += "<![CDATA[" + std::string(texts[pick(10)]) + "]]>";
                break;
            case 4:
                doc += pick(2) ? "<!--c-->" : "<?pi d?>";
                break;
            case 5:
                if (doctype) doc += "&e;";
                break;
            default:
                doc += texts[pick(10)];
                break;
        }
        if (pick(3) == 0) doc += "\n";
    }
    // Closes whatever is still open, innermost first, so the document is well formed before any
    // cut.
    while (!open.empty()) {
        doc += "</" + open.back() + ">";
        open.pop_back();
    }
    return doc + "</r>\n";
}

TEST(DomDifferential, RandomDocumentsAnswerAsTheLibxmlTree) {
    // A fixed seed gives the same 400 documents on every run, so a failure can be reproduced.
    std::mt19937 rng(20240613);
    for (int i = 0; i < 400; ++i) {
        const std::string doc = randomDocument(rng);
        // The document itself is in the label, so a failure shows what was parsed.
        compareText("random " + std::to_string(i) + ": " + doc, doc);
        std::string cut = doc;
        // Every document holds at least the root's tags, so the range for the erased byte is never
        // empty.
        cut.erase(std::uniform_int_distribution<std::size_t>(0, cut.size() - 1)(rng), 1);
        compareText("random cut " + std::to_string(i) + ": " + cut, cut);
    }
}

}  // namespace
}  // namespace parlan::dom
