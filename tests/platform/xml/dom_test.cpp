/*
 * Tests the production document tree of platform/xml/dom.h, through the public Document and Node
 * interface, as callers would use it. The tests cover decoding by declared or detected encoding
 * and errors that name file, line and libxml2's cause. They also cover child and attribute lookup
 * by exact qualified name, text gathering across mixed content, CDATA and entities, and batch
 * attribute lookup checked against single lookups. Later tests check texts past ten million bytes,
 * node lifetime, refusal of external and amplified entities, and concurrent parsing with separate
 * errors. File-based tests write into a ScratchFolder so that each run has its own files.
 */
#include "platform/xml/dom.h"

#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/utf.h"
#include "tests/support/scratch_folder.h"

namespace {

using parlan::dom::Document;
using parlan::dom::Error;
using parlan::dom::Node;
using parlan::dom::NodeKind;

// Each int is truncated to one char, so raw bytes above 0x7F can be written in a case.
std::string bytes(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// UTF-16 encoding of an ASCII-and-BMP text, with byte order mark.
std::string utf16Bytes(std::u16string_view text, bool bigEndian) {
    // The byte order mark comes first: FE FF for big endian, FF FE for little endian.
    std::string out = bigEndian ? bytes({0xFE, 0xFF}) : bytes({0xFF, 0xFE});
    for (char16_t c : text) {
        // Each code unit is split into its high and low byte and laid out in the chosen order. For
        // example, U+03A9 becomes 03 A9 in big endian and A9 03 in little endian.
        const char hi = static_cast<char>(c >> 8);
        const char lo = static_cast<char>(c & 0xFF);
        out += bigEndian ? std::string{hi, lo} : std::string{lo, hi};
    }
    return out;
}

// Writes a file into the scratch folder and answers its path as the DOM takes it.
std::string writeInto(const parlan::test::ScratchFolder& folder, const std::string& name,
                      const std::string& content) {
    // Answers the folder's full path for the written file as a string.
    return folder.write(name, content).string();
}

// One parse case: raw document bytes and the UTF-16 text expected inside <t>.
struct EncodingCase {
    const char* name;
    std::string document;
    std::u16string expected;
};

TEST(DomDocument, HonoursDeclaredEncoding) {
    const std::vector<EncodingCase> cases = {
        {"utf-8 without declaration", "<r><t>\xC5\x81\xC3\xB3\x64\xC5\xBA</t></r>", u"Łódź"},
        {"iso-8859-2",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-2\"?><r><t>" + bytes({0xA3, 0xF3, 0x64, 0xBC}) +
             "</t></r>",
         u"Łódź"},
        {"windows-1251",
         "<?xml version=\"1.0\" encoding=\"windows-1251\"?><r><t>" +
             bytes({0xEF, 0xF0, 0xE8, 0xE2, 0xE5, 0xF2}) + "</t></r>",
         u"привет"},
        {"windows-1252 euro sign",
         "<?xml version='1.0' encoding='windows-1252'?><r><t>" + bytes({0x80, 0xE9}) + "</t></r>",
         u"€é"},
        {"iso-8859-1 upper half",
         "<?xml version='1.0' encoding='ISO-8859-1'?><r><t>" + bytes({0xDF, 0xFC}) + "</t></r>",
         u"ßü"},
        {"utf-16le with bom",
         utf16Bytes(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><r><t>日本ä</t></r>", false),
         u"日本ä"},
        {"utf-16be with bom", utf16Bytes(u"<r><t>Ωmega</t></r>", true), u"Ωmega"},
        {"utf-8 with bom", bytes({0xEF, 0xBB, 0xBF}) + "<r><t>\xC3\xA9</t></r>", u"é"},
        {"character references", "<r><t>&#x41;&#66;&amp;&lt;&#x1F600;</t></r>", u"AB&<😀"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case's name serves as the document name, so a failure message points at its case.
        Document doc = Document::parse(c.document, c.name);
        EXPECT_EQ(doc.root().child("t").text(), c.expected) << c.name;
    }
}

struct MalformedCase {
    const char* name;
    std::string document;
    const char* fragment;  // part of libxml2's message that must be passed on
    // A line of 0 skips the line check.
    int line;
};

TEST(DomDocument, MalformedDocumentNamesFileLineAndCause) {
    const std::vector<MalformedCase> cases = {
        {"mismatched tag", "<r>\n<a>\n</b></r>", "Opening and ending tag mismatch", 3},
        {"empty document", "", "Document is empty", 0},
        {"text only", "just text", "Start tag expected", 1},
        {"unclosed root", "<r><a/>", "", 1},
        {"two roots", "<r/>\n<s/>", "Extra content at the end of the document", 2},
        {"unknown encoding", "<?xml version='1.0' encoding='x-no-such'?><r/>", "encoding", 1},
        {"undefined entity", "<r>&nope;</r>", "Entity 'nope' not defined", 1},
        {"bad utf-8", "<r>\xC3\x28</r>", "UTF-8", 1},
        {"attribute without quotes", "<r a=1/>", "AttValue", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Document::parse(c.document, "lang.xml");
            ADD_FAILURE() << c.name << ": parsed";
        } catch (const Error& e) {
            const std::string msg = e.what();
            // rfind from position 0 tests that the message starts with the document name.
            EXPECT_EQ(msg.rfind("lang.xml", 0), 0u) << c.name << ": " << msg;
            EXPECT_NE(msg.find(c.fragment), std::string::npos) << c.name << ": " << msg;
            if (c.line > 0) {
                EXPECT_NE(msg.find("lang.xml:" + std::to_string(c.line) + ":"), std::string::npos)
                    << c.name << ": " << msg;
            }
        }
    }
}

// Nesting past the parser's depth limit is refused with a message that names the limit; the
// user cannot change parser options, so the message must not advise one.
TEST(DomDocument, DeepNestingNamesTheLimitWithoutAdvisingAnOption) {
    std::string document;
    for (int i = 0; i < 100'000; ++i) document += "<a>";
    try {
        Document::parse(document, "deep.xml");
        FAIL() << "parsed";
    } catch (const Error& e) {
        const std::string msg = e.what();
        EXPECT_EQ(msg.rfind("deep.xml:1: ", 0), 0u) << msg;
        EXPECT_NE(msg.find("nest"), std::string::npos) << msg;
        EXPECT_NE(msg.find("256"), std::string::npos) << "names the limit: " << msg;
        EXPECT_EQ(msg.find("XML_PARSE"), std::string::npos) << msg;
        EXPECT_EQ(msg.find("option"), std::string::npos) << msg;
    }
}

TEST(DomDocument, OpenReadsFileAndReportsMissingOne) {
    parlan::test::ScratchFolder dir("parlan-dom");
    // A name with a space and a percent escape must open as written.
    const std::string path = writeInto(dir, "odd %20 name.xml", "<root><a>x</a></root>");
    EXPECT_EQ(Document::open(path).root().child("a").text(), u"x");

    const std::string missing = (dir.path() / "missing.xml").string();
    try {
        Document::open(missing);
        ADD_FAILURE() << "opened a missing file";
    } catch (const Error& e) {
        // The error for a missing file must contain its full path.
        EXPECT_NE(std::string(e.what()).find(missing), std::string::npos) << e.what();
    }

    const std::string broken = writeInto(dir, "broken.xml", "<root>\n<a></root>");
    try {
        Document::open(broken);
        ADD_FAILURE() << "parsed a broken file";
    } catch (const Error& e) {
        EXPECT_NE(std::string(e.what()).find(broken + ":2:"), std::string::npos) << e.what();
    }
}

TEST(DomNode, ChildFindsFirstOfExactNameOrFailsWithNodeNotFound) {
    Document doc = Document::parse(
        "<r><Info>upper</Info><!-- info --><info>first</info><info>second</info>"
        "<x:info xmlns:x='urn:x'>prefixed</x:info></r>");
    Node root = doc.root();

    struct Case {
        const char* name;
        const char* childName;
        const char16_t* text;  // nullptr: the lookup must fail
    };
    const Case cases[] = {
        {"first of several", "info", u"first"},
        {"case matters", "Info", u"upper"},
        {"prefixed name is the qualified name", "x:info", u"prefixed"},
        {"local name alone does not match prefix", "INFO", nullptr},
        {"missing", "words", nullptr},
        {"empty name", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.text != nullptr) {
            EXPECT_EQ(root.child(c.childName).text(), c.text) << c.name;
            EXPECT_TRUE(root.findChild(c.childName)) << c.name;
        } else {
            // Lookups that must fail are checked both ways: findChild answers an empty Node, and
            // child throws the exact "not found" message.
            EXPECT_FALSE(root.findChild(c.childName)) << c.name;
            try {
                root.child(c.childName);
                ADD_FAILURE() << c.name << ": found";
            } catch (const Error& e) {
                EXPECT_EQ(std::string(e.what()),
                          "Node \"" + std::string(c.childName) + "\" not found")
                    << c.name;
            }
        }
    }
    // A name taken from the document itself, in UTF-16.
    Document uni = Document::parse("<r><Wörter>w</Wörter></r>");
    // The UTF-16 name is matched against the element name from the document.
    EXPECT_EQ(uni.root().child(u"Wörter").text(), u"w");
    // Case matters for names outside ASCII too.
    EXPECT_THROW(uni.root().child(u"wörter"), Error);
}

TEST(DomNode, AttributesAbsentEmptyAndExpanded) {
    // The internal subset declares an entity, so that expansion inside attribute values can be
    // checked.
    Document doc = Document::parse(
        "<!DOCTYPE r [<!ENTITY who 'world'>]>"
        "<r><e a='' b='x &amp; y' c='&#xE9;' d='hello &who;' Type='T' x:t='p' "
        "xmlns:x='urn:x'/></r>");
    Node e = doc.root().child("e");
    struct Case {
        const char* name;
        const char* attribute;
        std::optional<std::u16string> expected;
    };
    const Case cases[] = {
        {"absent", "z", std::nullopt},
        {"present but empty", "a", u""},
        {"predefined entity", "b", u"x & y"},
        {"character reference", "c", u"é"},
        {"internal entity", "d", u"hello world"},
        {"case matters", "type", std::nullopt},
        {"exact case", "Type", u"T"},
        {"qualified name", "x:t", u"p"},
        {"local part of qualified name", "t", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(e.attribute(c.attribute), c.expected) << c.name;
        // hasAttribute must agree with whether attribute answers a value.
        EXPECT_EQ(e.hasAttribute(c.attribute), c.expected.has_value()) << c.name;
    }
}

// Checks that the attributes of `asked` found together in room for `room` answers are those
// found one by one.
void expectFoundAsOneByOne(const Node& node, const parlan::dom::AttributeNames& names,
                           std::initializer_list<std::string_view> asked, std::size_t room,
                           const std::string& where) {
    // found has room slots and receives the answers in the order of the names. The loop stops at
    // room, so with room 3 only the first three asked names are compared.
    std::vector<parlan::dom::AttributeValue> found(room);
    node.findAttributes(names, found);
    std::size_t k = 0;
    for (const std::string_view name : asked) {
        if (k == room) break;
        std::optional<std::u16string> value;
        // An absent answer tests false and leaves value as nullopt, to match attribute on a
        // missing name.
        if (found[k]) found[k].appendTo(value.emplace());
        const std::optional<std::u16string> expected = node.attribute(name);
        EXPECT_EQ(value, expected)
            << where << ", node \"" << node.name() << "\", " << name << ", room " << room;
        std::string expanded;
        // An absent attribute is expected to give empty UTF-8, through value_or.
        EXPECT_EQ(found[k].utf8(expanded), parlan::text::toUtf8(expected.value_or(u"")))
            << where << ", node \"" << node.name() << "\", " << name << ", room " << room
            << ": UTF-8";
        ++k;
    }
}

// Attributes found together through names matched to a document answer as each found by its
// own name: for every node of each document, names matched to that document, to another one
// and to none, and room for fewer answers than names.
TEST(DomNode, AttributesFoundTogetherAnswerAsOneByOne) {
    struct Case {
        const char* name;
        std::string document;
    };
    // The cases cover plain values, values that need entity expansion, and element names that are
    // not attribute names.
    const Case cases[] = {
        {"plain",
         "<r a='1' b=''><e type='2' Type='T' checks='x/' id='-3'/> <e id='4'>t</e>"
         "<f x:t='p' t='q' xmlns:x='urn:x'/><e/><!-- c --><?p d?></r>"},
        {"values to expand",
         "<!DOCTYPE r [<!ENTITY who 'world'>]>"
         "<r><e type='hello &who;' id='&#xE9;' b='x &amp; y'/><e checks='&who;&who;'/></r>"},
        {"names that are no attributes", "<r><type id='1'>text</type><text type='2'/></r>"},
    };
    const std::initializer_list<std::string_view> asked = {"type", "id",   "checks", "b",
                                                           "x:t",  "Type", "text",   "none"};
    // A second document whose matched names are then used against nodes of another document.
    const Document other = Document::parse("<o id='1' checks='2'/>");
    for (const Case& c : cases) {
        const Document doc = Document::parse(c.document);
        const parlan::dom::AttributeNames own(doc.root(), asked);
        const parlan::dom::AttributeNames foreign(other.root(), asked);
        // Names matched to an empty Node, that is, to no document.
        const parlan::dom::AttributeNames unmatched(Node(), asked);
        std::vector<Node> nodes;
        // Held in a std::function so that the lambda can call itself. It collects every node depth
        // first through childNodes, not only elements.
        const std::function<void(const Node&)> walk = [&](const Node& node) {
            nodes.push_back(node);
            for (const Node child : node.childNodes()) walk(child);
        };
        walk(doc.root());
        // An empty Node is checked too, with every lookup expected to answer absent.
        nodes.emplace_back();
        for (const auto* names : {&own, &foreign, &unmatched}) {
            for (const Node& node : nodes) {
                expectFoundAsOneByOne(node, *names, asked, asked.size(), c.name);
                // Room 3 is fewer slots than the eight names, so the answers cut off at three.
                expectFoundAsOneByOne(node, *names, asked, 3, c.name);
            }
        }
    }
}

TEST(DomNode, TextAndChildren) {
    Document doc = Document::parse(
        "<!DOCTYPE r [<!ENTITY e 'ent'>]>"
        "<r>"
        "<plain>abc</plain>"
        "<empty/>"
        "<mixed>a<b>b<c>c</c></b>d<!-- no -->e<?pi no?></mixed>"
        "<cdata><![CDATA[<x>&]]>y</cdata>"
        "<entity>[&e;]</entity>"
        "<spaces>  two  </spaces>"
        "</r>");
    struct Case {
        const char* name;
        const char* element;
        std::u16string expected;
    };
    const Case cases[] = {
        {"plain", "plain", u"abc"},
        {"empty element", "empty", u""},
        {"mixed content concatenates descendant text, skips comments and PIs", "mixed", u"abcde"},
        {"cdata", "cdata", u"<x>&y"},
        {"internal entity expanded", "entity", u"[ent]"},
        {"blanks kept", "spaces", u"  two  "},
    };
    for (const auto& c : cases) EXPECT_EQ(doc.root().child(c.element).text(), c.expected) << c.name;

    Node mixed = doc.root().child("mixed");
    std::vector<NodeKind> kinds;
    for (Node n : mixed.childNodes()) kinds.push_back(n.kind());
    const std::vector<NodeKind> expectedKinds = {NodeKind::Text, NodeKind::Element,
                                                 NodeKind::Text, NodeKind::Comment,
                                                 NodeKind::Text, NodeKind::ProcessingInstruction};
    // Comments and PIs still appear in childNodes with their own kinds.
    EXPECT_EQ(kinds, expectedKinds);
    std::vector<std::string> names;
    for (Node n : mixed.elements()) names.push_back(n.name());
    EXPECT_EQ(names, std::vector<std::string>{"b"});
    EXPECT_EQ(mixed.elements().size(), 1u);
    EXPECT_EQ(doc.root().child("empty").elements().size(), 0u);
    EXPECT_TRUE(doc.root().child("empty").elements().empty());
    EXPECT_FALSE(Node().findChild("x"));
    EXPECT_EQ(Node().text(), u"");
}

TEST(DomNode, ElementsInDocumentOrderWithWhitespaceAndCommentsSkipped) {
    Document doc = Document::parse("<r>\n  <a/>\n  <!-- c -->\n  <b/>text<?p?>\n  <a/>\n</r>");
    std::vector<std::string> names;
    for (Node n : doc.root().elements()) names.push_back(n.name());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "a"}));
    // The 11 nodes are six text nodes (five blank runs and "text"), three elements, one comment
    // and one PI, so whitespace is kept as text nodes.
    EXPECT_EQ(doc.root().childNodes().size(), 11u);
}

// libxml2's own tree builder cut a text off at 10,000,000 bytes when the text reached it in
// pieces (around a reference, or CDATA sections in a row) and silently dropped the rest of the
// document, or failed with an unrelated message. The text and what follows it are kept whole.
TEST(DomNode, TextsPastTenMillionBytesAreKeptWhole) {
    const std::string xs(6'000'000, 'x');
    struct Case {
        const char* name;
        std::string content;
        std::size_t size;
    };
    const Case cases[] = {
        {"text around a reference", xs + "&amp;" + xs, 12'000'001},
        {"cdata sections in a row", "<![CDATA[" + xs + "]]><![CDATA[" + xs + "]]>", 12'000'000},
    };
    for (const Case& c : cases) {
        const Document doc = Document::parse("<r><t>" + c.content + "</t><a>after</a></r>");
        EXPECT_EQ(doc.root().child("t").textUtf8().size(), c.size) << c.name;
        // The pieces must end up as one child node of <t>.
        EXPECT_EQ(doc.root().child("t").childNodes().size(), 1u) << c.name;
        // The element after the long text must still be there.
        EXPECT_EQ(doc.root().child("a").text(), u"after") << c.name;
    }
}

TEST(DomNode, NodesKeepTheirDocumentAlive) {
    Node kept;
    {
        Document doc = Document::parse("<r><a k='v'>text</a></r>");
        // The node outlives the Document object; its shared hold on the tree keeps it readable.
        kept = doc.root().child("a");
    }
    EXPECT_EQ(kept.text(), u"text");
    EXPECT_EQ(kept.attribute("k"), u"v");
    EXPECT_EQ(kept.line(), 1);
}

TEST(DomSecurity, NothingOutsideTheDocumentIsRead) {
    parlan::test::ScratchFolder dir("parlan-dom");
    const std::string secret = writeInto(dir, "secret.txt", "SECRET");
    // The DTD would define an entity and a default value DEF for attribute d on r, if it were
    // loaded.
    const std::string dtd =
        writeInto(dir, "x.dtd", "<!ENTITY ext 'FROMDTD'><!ATTLIST r d CDATA 'DEF'>");
    struct Case {
        const char* name;
        std::string document;
    };
    const Case cases[] = {
        {"external general entity",
         "<!DOCTYPE r [<!ENTITY s SYSTEM 'file://" + secret + "'>]><r><t>&s;</t></r>"},
        {"external parameter entity",
         "<!DOCTYPE r [<!ENTITY % p SYSTEM 'file://" + dtd + "'> %p;]><r><t>x</t></r>"},
        {"external dtd", "<!DOCTYPE r SYSTEM 'file://" + dtd + "'><r><t>x</t></r>"},
        {"network dtd", "<!DOCTYPE r SYSTEM 'http://127.0.0.1:9/x.dtd'><r><t>n</t></r>"},
        {"xinclude is not processed",
         "<r xmlns:xi='http://www.w3.org/2001/XInclude'><t><xi:include href='file://" + secret +
             "' parse='text'/></t></r>"},
    };
    for (const auto& c : cases) {
        // The references stay unresolved: the document loads without what they point at.
        Document doc = Document::parse(c.document, "doc.xml");
        const std::u16string t = doc.root().child("t").text();
        EXPECT_EQ(t.find(u"SECRET"), std::u16string::npos) << c.name;
        EXPECT_EQ(t.find(u"FROMDTD"), std::u16string::npos) << c.name;
        // An absent d shows that the external DTD's attribute defaults were not applied.
        EXPECT_FALSE(doc.root().hasAttribute("d")) << c.name;
    }
}

TEST(DomSecurity, EntityAmplificationIsRefused) {
    // a0 holds 42 characters, and each later entity repeats the one before it ten times.
    std::string doc = "<!DOCTYPE r [<!ENTITY a0 'xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx'>";
    for (int i = 1; i < 12; ++i) {
        doc += "<!ENTITY a" + std::to_string(i) + " '";
        for (int k = 0; k < 10; ++k) doc += "&a" + std::to_string(i - 1) + ";";
        doc += "'>";
    }
    // a11 is used both in text and in an attribute value.
    doc += "]><r><t>&a11;</t><u v='&a11;'/></r>";
    // 42 * 10^11 characters if expanded: the parser must refuse it.
    EXPECT_THROW(Document::parse(doc, "laughs.xml"), Error);
}

TEST(DomDocument, ParsesConcurrentlyWithSeparateErrors) {
    std::vector<std::thread> threads;
    threads.reserve(8);
    // One slot per thread, each written by its own thread only and read after every join.
    std::vector<int> ok(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &ok] {
            int good = 0;
            for (int i = 0; i < 50; ++i) {
                const std::string name = "t" + std::to_string(t) + ".xml";
                try {
                    Document::parse(i % 2 ? "<r><a>1</a></r>" : "<r><a></r>", name);
                    good += i % 2;
                } catch (const Error& e) {
                    if (i % 2 == 0 && std::string(e.what()).rfind(name + ":1:", 0) == 0) ++good;
                }
            }
            ok[t] = good;
        });
    }
    for (auto& th : threads) th.join();
    // 25 successes and 25 correctly named failures make 50 per thread.
    for (int t = 0; t < 8; ++t) EXPECT_EQ(ok[t], 50) << "thread " << t;
}

}  // namespace
