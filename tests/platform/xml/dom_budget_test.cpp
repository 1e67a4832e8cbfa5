/*
 * Checks the limits the document loader puts on its input: entity text expanding past a 64 MiB
 * budget, files larger than kMaxDocumentBytes, and elements with more than
 * kMaxAttributesPerElement attributes. Every refusal is an Error whose message names the document,
 * which is the name given to Document::parse or the path given to Document::open. For attributes,
 * the message also gives the line of the offending element. Each limit is paired with inputs just
 * inside it that must still load with their expected content. Files are written into a
 * ScratchFolder with POSIX calls so that their sizes, sparse ones included, are exact.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/text/utf.h"
#include "platform/xml/dom.h"
#include "tests/platform/xml/xml_bombs.h"
#include "tests/support/scratch_folder.h"

namespace parlan::dom {
namespace {

using test::EntityBomb;
using test::EntityBombDocument;

// 1,400 uses of 50 KB: 70 MB of expanded text, past the 64 MiB budget.
TEST(DomBudgets, DocumentWhoseEntitiesExpandPastTheBudgetIsRefusedAtLoad) {
    struct Case {
        const char* name;
        EntityBomb bomb;
    };
    // Each refused case reaches about 70,000,000 expanded units. The nested cases reach the same
    // total with a tenth of the uses and a fan-out of ten, and the last case does it with 70,000
    // uses of 1,000 bytes.
    const std::vector<Case> cases = {
        {"one entity in an attribute", {.uses = 1400, .inAttribute = true}},
        {"one entity in element text", {.uses = 1400, .inAttribute = false}},
        {"nested entity in an attribute", {.fanOut = 10, .uses = 140, .inAttribute = true}},
        {"nested entity in element text", {.fanOut = 10, .uses = 140, .inAttribute = false}},
        {"many small references", {.entityBytes = 1000, .uses = 70'000, .inAttribute = true}},
    };
    for (const Case& c : cases) {
        try {
            // A document that loads is a failure: every case here must throw.
            const Document doc = Document::parse(EntityBombDocument(c.bomb), "bomb.xml");
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const Error& e) {
            const std::string message = e.what();
            // rfind from position 0 only matches at the start, so the message must begin with the
            // document's name.
            EXPECT_EQ(message.rfind("bomb.xml", 0), 0u) << c.name << ": " << message;
            // The message must state the budget it went past.
            EXPECT_NE(message.find("64 MiB"), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(DomBudgets, EntitiesWithinTheBudgetExpandAsBefore) {
    struct Case {
        const char* name;
        EntityBomb bomb;
        std::size_t expanded;
    };
    // With 100 uses each case expands to 5,000,000 units, 50,000 per use. The nested case gets the
    // same total from ten uses and a fan-out of ten.
    const std::vector<Case> cases = {
        {"attribute", {.uses = 100, .inAttribute = true}, 5'000'000},
        {"element text", {.uses = 100, .inAttribute = false}, 5'000'000},
        {"nested", {.fanOut = 10, .uses = 10, .inAttribute = true}, 5'000'000},
    };
    for (const Case& c : cases) {
        const Document doc = Document::parse(EntityBombDocument(c.bomb), "fits.xml");
        const Node part = doc.root().child("part");
        // Attribute cases read the description of the first part element; an absent attribute
        // gives an empty string, which fails the size check. Text cases read the element's text.
        const std::u16string value =
            c.bomb.inAttribute ? part.attribute("description").value_or(u"") : part.text();
        EXPECT_EQ(value.size(), c.expanded) << c.name;
        // npos here means every expanded unit is 'x', so nothing was dropped or mixed in.
        EXPECT_EQ(value.find_first_not_of(u'x'), std::u16string::npos) << c.name;
    }
}

TEST(DomBudgets, FileLargerThanTheLimitIsRefusedBeforeItIsRead) {
    struct Case {
        const char* name;
        off_t size;
    };
    // The first case is the smallest size that is refused. The sparse ones have their size set by
    // ftruncate without their bytes being written, so only the size can trip the limit.
    const std::vector<Case> cases = {
        {"one byte past the limit", static_cast<off_t>(kMaxDocumentBytes) + 1},
        {"a sparse GiB", off_t{1} << 30},
        {"a sparse 1.5 GB", off_t{1'500'000'000}},
    };
    parlan::test::ScratchFolder folder;
    for (const Case& c : cases) {
        const std::string path = (folder / "big.xml").string();
        {
            const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
            ASSERT_GE(fd, 0) << c.name;
            const std::string start = "<language/>";
            ASSERT_EQ(::write(fd, start.data(), start.size()), static_cast<ssize_t>(start.size()));
            // Extends the file from the 11 bytes of <language/> to the case's size; the added
            // bytes read as zeros.
            ASSERT_EQ(::ftruncate(fd, c.size), 0) << c.name;
            ::close(fd);
        }
        try {
            const Document doc = Document::open(path);
            ADD_FAILURE() << c.name << ": loaded";
        } catch (const Error& e) {
            const std::string message = e.what();
            // Opened files are only required to mention the path somewhere in the message, not to
            // begin with it.
            EXPECT_NE(message.find(path), std::string::npos) << c.name << ": " << message;
            EXPECT_NE(message.find("64 MiB"), std::string::npos) << c.name << ": " << message;
        }
    }
}

TEST(DomBudgets, FileAtTheLimitIsRead) {
    parlan::test::ScratchFolder folder;
    const std::string path = (folder / "padded.xml").string();
    // Comments after the root element fill the file up to the limit exactly.
    std::string content = "<language>x</language>\n";
    // Each padding comment is 1,008 bytes: 4 for <!--, 1,000 dots, 3 for --> and a newline.
    const std::string comment = "<!--" + std::string(1000, '.') + "-->\n";
    while (content.size() + comment.size() <= kMaxDocumentBytes) content += comment;
    // The last comment fills the rest exactly: its dots are the bytes left minus the 7 of <!-- and
    // -->, so content.size() ends equal to kMaxDocumentBytes.
    content += "<!--" + std::string(kMaxDocumentBytes - content.size() - 7, '.') + "-->";
    {
        const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, content.data(), content.size()),
                  static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    // Root text x shows the whole file at the limit was parsed and that the trailing comments add
    // nothing to the root.
    EXPECT_EQ(Document::open(path).root().text(), u"x");
}

// " a0="1" a1="1" ...: count attributes of distinct names.
std::string Attributes(std::size_t count) {
    std::string text;
    for (std::size_t i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"1\"";
    return text;
}

// Encodes UTF-8 text as UTF-16 behind the matching mark, two bytes per unit. For example, '<'
// (0x003C) becomes 3C 00 little-endian or 00 3C big-endian.
std::string Utf16(const std::string& utf8, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (const char16_t unit : text::toUtf16(utf8)) {
        const char high = static_cast<char>(unit >> 8);
        const char low = static_cast<char>(unit & 0xFF);
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

TEST(DomBudgets, ElementWithTooManyAttributesIsRefusedNamingItsLine) {
    struct Case {
        const char* name;
        std::string bytes;
        long refusedLine;  // 0: the document is read
    };
    const std::string wide = "\xE3\xB4\xA2\xE2\x88\xBD";  // U+3D22 U+223D: '=' and '"' bytes
    // refusedLine counts lines as the parser must: LF, CR LF and CR each end one, and the UTF-16
    // cases count decoded units rather than bytes. The cases that put = signs in values, text,
    // comments, CDATA, instructions or a DOCTYPE stay at or under the limit, so they must read.
    const std::vector<Case> cases = {
        {"at the limit", "<r" + Attributes(kMaxAttributesPerElement) + "/>", 0},
        {"one past the limit, third line",
         "<?xml version=\"1.0\"?>\n<languages>\n  <language" +
             Attributes(kMaxAttributesPerElement + 1) + "/>\n</languages>",
         3},
        {"lines ended by CR LF and by CR",
         "<a>\r\n<b/>\r<c" + Attributes(kMaxAttributesPerElement + 1) + "/></a>", 3},
        {"one element of 200,000 attributes (2 MB)", "<r" + Attributes(200'000) + "/>", 1},
        {"= within quoted values",
         "<r a=\"" + std::string(1000, '=') + "\" b='x=\"y\"" + std::string(1000, '=') + "'" +
             Attributes(kMaxAttributesPerElement - 2) + "/>",
         0},
        {"= in text, comments, CDATA and processing instructions",
         "<r>" + std::string(600, '=') + "<!-- a=' " + std::string(600, '=') + " -->" +
             "<![CDATA[ <x a=" + std::string(600, '=') + "]]><?pi a=\"" + std::string(600, '=') +
             "?><e" + Attributes(kMaxAttributesPerElement) + "></e  ></r>",
         0},
        {"a DOCTYPE with quotes, comments and declarations",
         "<!DOCTYPE r [<!ENTITY e \"a>b='c'\"><!-- it's ] > --><?p '?>"
         "<!ATTLIST r x CDATA \"]>\">]>\n<r" +
             Attributes(kMaxAttributesPerElement) + ">&e;</r>",
         0},
        {"past the limit after a DOCTYPE",
         "<!DOCTYPE r [<!ENTITY e \"a>b='c'\">]>\n<r>&e;\n<s" +
             Attributes(kMaxAttributesPerElement + 1) + "/></r>",
         3},
        {"UTF-16 little-endian past the limit",
         Utf16("<r>\n<s" + Attributes(kMaxAttributesPerElement + 1) + "/></r>", false), 2},
        {"UTF-16 big-endian past the limit",
         Utf16("<r" + Attributes(kMaxAttributesPerElement + 1) + "/>", true), 1},
        {"UTF-16 units that hold the bytes of = and quotes",
         Utf16("<r t=\"" + wide + "\"" + Attributes(kMaxAttributesPerElement - 1) + ">" +
                   std::string(300, ' ') + wide + wide + "</r>",
               false),
         0},
    };
    parlan::test::ScratchFolder folder;
    const std::string path = (folder / "many.xml").string();
    // The expected message ends with the limit written in decimal.
    const std::string limit = std::to_string(kMaxAttributesPerElement);
    for (const Case& c : cases) {
        {
            const int fd = ::open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
            ASSERT_GE(fd, 0) << c.name;
            ASSERT_EQ(::write(fd, c.bytes.data(), c.bytes.size()),
                      static_cast<ssize_t>(c.bytes.size()));
            ::close(fd);
        }
        // Each case is read from memory under the name many.xml and from the file under its path,
        // and the error must name whichever was used.
        for (const bool fromFile : {false, true}) {
            const std::string name = fromFile ? path : "many.xml";
            const std::string how = std::string(c.name) + (fromFile ? " (file)" : " (memory)");
            try {
                const Document doc =
                    fromFile ? Document::open(path) : Document::parse(c.bytes, "many.xml");
                EXPECT_EQ(c.refusedLine, 0) << how << ": read";
            } catch (const Error& e) {
                // The whole message is compared: the name, a colon, the line, a colon, then the
                // fixed text ending in the limit.
                EXPECT_EQ(e.what(), name + ":" + std::to_string(c.refusedLine) +
                                        ": An element has more attributes than the limit of " +
                                        limit)
                    << how;
            }
        }
    }
}

// A document type may declare defaults for attributes, which the document tree leaves out. A
// short element used over and over, whose type has thousands of defaults, reads as quickly as
// without them and carries only the attributes written on it: a parser that still compared
// every default with each element's attributes would keep this test from ending.
TEST(DomBudgets, AttributeDefaultsOfTheDocumentTypeCostNothingAtEachUse) {
    constexpr int kDefaults = 2000;
    constexpr int kUses = 200'000;
    // One ATTLIST gives element a 2,000 CDATA attributes, d0 to d1999, each defaulting to 'v'.
    std::string doc = "<!DOCTYPE r [<!ATTLIST a";
    for (int i = 0; i < kDefaults; ++i) doc += " d" + std::to_string(i) + " CDATA 'v'";
    doc += ">]>\n<r>";
    // 200,000 elements under r: even positions carry no attribute, and odd ones set d7 to own.
    for (int i = 0; i < kUses; ++i) doc += i % 2 == 0 ? "<a/>" : "<a d7='own'/>";
    doc += "</r>\n";
    const Document parsed = Document::parse(doc, "defaults.xml");
    int uses = 0;
    int withOwn = 0;
    int others = 0;
    for (const Node a : parsed.root().elements()) {
        ++uses;
        const std::vector<std::string> names = a.attributeNames();
        // A bare a element must list no attribute at all, defaults included.
        if (names.empty()) continue;
        // An odd element must list d7 alone with its own value, with no default merged in beside
        // it.
        if (names == std::vector<std::string>{"d7"} && a.attribute("d7") == u"own")
            ++withOwn;
        else
            ++others;
    }
    EXPECT_EQ(uses, kUses);
    EXPECT_EQ(withOwn, kUses / 2);
    EXPECT_EQ(others, 0) << "no element carries a default";
}

}  // namespace
}  // namespace parlan::dom
