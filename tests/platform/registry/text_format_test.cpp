/*
 * Tests the text form of registry trees: formatText writes a Tree under a root as a header line
 * followed by bracketed key sections with their values, and parseText reads such text back into a
 * Tree. The cases check the exact canonical output, that hand-written variants still parse and
 * round-trip, that a key keeps the case it was first seen with, that parseTextKeepingGood drops
 * and reports only the bad lines, and that 300 seeded random trees survive formatting and
 * reparsing unchanged.
 */
#include "platform/registry/text_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

namespace parlan::registry {
namespace {

class TextFormatTest : public ::testing::Test {
protected:
    // scratch_ must follow environment_ because members are built in declaration order, and
    // scratch_ reads the environment's folder.
    test::ScratchEnvironment environment_{"parlan-registry"};
    const std::filesystem::path scratch_ = environment_.folder().path();
};

TEST_F(TextFormatTest, WritesTheDocumentedForm) {
    Tree tree;
    tree.writeString("CLSID\\{3BECF0AC-0000-4000-8000-00000000000A}", "",
                     "Languages Collection Object");
    tree.writeString("CLSID\\{3BECF0AC-0000-4000-8000-00000000000A}\\InprocServer32", "",
                     "/opt/parlan/lexmon5xml.so");
    tree.writeString("CLSID\\{3BECF0AC-0000-4000-8000-00000000000A}\\InprocServer32",
                     "ThreadingModel", "Apartment");
    tree.writeString("Lexmon5xml.Languages\\Clsid", "", "{3BECF0AC-0000-4000-8000-00000000000A}");
    tree.writeDword("Lexmon5xml.Languages", "times", 0x1f);
    tree.writeBinary("Lexmon5xml.Languages", "hello", std::vector<std::uint8_t>{0x00, 0xAB, 0xff});
    tree.writeBinary("Lexmon5xml.Languages", "none", std::vector<std::uint8_t>{});
    tree.writeString("Lexmon5xml.Languages", "font \"1\"", "\"Arial\", 10, [], [clBlack]");
    tree.writeString("Lexmon5xml.Languages", "odd", "C:\\x\n\t\x01\xF6 ö");
    tree.createKey("Empty");
    // The canonical form lists sections sorted by path. CLSID, created only as a parent, still
    // gets its own empty section. Values stay in write order, with the default value written as @.
    // Dwords use eight lower-case hex digits and bytes use comma-separated lower-case hex. Quotes
    // and backslashes are escaped, control and stray high bytes become \x escapes, and valid UTF-8
    // such as ö stays raw.
    EXPECT_EQ(formatText(tree, Root::ClassesRoot),
              "Parlan Registry Version 1\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID]\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{3BECF0AC-0000-4000-8000-00000000000A}]\n"
              "@=\"Languages Collection Object\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\CLSID\\{3BECF0AC-0000-4000-8000-00000000000A}\\"
              "InprocServer32]\n"
              "@=\"/opt/parlan/lexmon5xml.so\"\n"
              "\"ThreadingModel\"=\"Apartment\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\Empty]\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\Lexmon5xml.Languages]\n"
              "\"times\"=dword:0000001f\n"
              "\"hello\"=hex:00,ab,ff\n"
              "\"none\"=hex:\n"
              "\"font \\\"1\\\"\"=\"\\\"Arial\\\", 10, [], [clBlack]\"\n"
              "\"odd\"=\"C:\\\\x\\n\\t\\x01\\xf6 ö\"\n"
              "\n"
              "[HKEY_CLASSES_ROOT\\Lexmon5xml.Languages\\Clsid]\n"
              "@=\"{3BECF0AC-0000-4000-8000-00000000000A}\"\n");
    // An empty tree yields the header line alone, with no blank line after it.
    EXPECT_EQ(formatText(Tree(), Root::CurrentUser), "Parlan Registry Version 1\n");
}

// One hand-written input and the single value it should yield, either text_value or dword_value;
// both are empty when the value must be absent.
struct LenientCase {
    const char* name;
    std::string text;
    const char* path;
    const char* valueName;
    std::optional<std::string> text_value;
    std::optional<std::uint32_t> dword_value;
};

TEST_F(TextFormatTest, ReadsWhatPeopleWriteByHand) {
    const std::string header = std::string(kFileHeader) + "\n";
    // The empty, blank and header-only rows expect no default value under K, so they only check
    // that reading succeeds. The other-case root row and the key-given-twice row also show that
    // key lookup ignores case and that repeated sections merge.
    const LenientCase cases[] = {
        {"CRLF line ends", header + "[HKEY_CURRENT_USER\\K]\r\n\"v\"=\"x\"\r\n", "K", "v", "x", {}},
        {"byte order mark",
         "\xEF\xBB\xBF" + header + "[HKEY_CURRENT_USER\\K]\n@=\"x\"\n",
         "K",
         "",
         "x",
         {}},
        {"blank lines before the header",
         "\n \t\n" + header + "[HKEY_CURRENT_USER\\K]\n@=\"x\"",
         "K",
         "",
         "x",
         {}},
        {"no final newline", header + "[HKEY_CURRENT_USER\\K]\n\"v\"=dword:1", "K", "v", {}, 1},
        {"comments and indentation",
         header + "; a comment\n  [HKEY_CURRENT_USER\\K]  \n\t\"v\" = \"x\"\t\n;\"v\"=\"y\"\n",
         "K",
         "v",
         "x",
         {}},
        {"short upper-case dword",
         header + "[HKEY_CURRENT_USER\\K]\n\"v\"=dword:FF\n",
         "K",
         "v",
         {},
         255},
        {"spaced hex bytes",
         header + "[HKEY_CURRENT_USER\\K]\n\"v\"=hex:0A, 0b ,FF\n\"w\"=dword:7",
         "K",
         "w",
         {},
         7},
        {"root name in other case", header + "[hkey_current_user\\K]\n@=\"x\"\n", "k", "", "x", {}},
        {"values on the root",
         header + "[HKEY_CURRENT_USER]\n\"v\"=\"root\"\n",
         "",
         "v",
         "root",
         {}},
        {"a key given twice",
         header + "[HKEY_CURRENT_USER\\K]\n\"a\"=\"1\"\n" +
             "[HKEY_CURRENT_USER\\k\\Sub]\n[HKEY_CURRENT_USER\\k]\n\"b\"=\"2\"\n",
         "K",
         "a",
         "1",
         {}},
        {"children before their parent",
         header + "[HKEY_CURRENT_USER\\K\\Sub]\n@=\"s\"\n" + "[HKEY_CURRENT_USER\\K]\n@=\"k\"\n",
         "K\\Sub",
         "",
         "s",
         {}},
        {"upper-case escapes",
         header + "[HKEY_CURRENT_USER\\K]\n@=\"\\x4A\\x4b\"\n",
         "K",
         "",
         "JK",
         {}},
        {"raw bytes that are not UTF-8",
         header + "[HKEY_CURRENT_USER\\K]\n@=\"\xF6\"\n",
         "K",
         "",
         "\xF6",
         {}},
        {"empty file", "", "K", "", {}, {}},
        {"blank file", " \n\r\n\t\n", "K", "", {}, {}},
        {"header only", header, "K", "", {}, {}},
    };
    for (const LenientCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A RegistryError fails only this row, labelled by SCOPED_TRACE, instead of ending the
        // whole loop.
        try {
            const Tree tree = parseText(row.text, Root::CurrentUser, "hand.reg");
            EXPECT_EQ(tree.readString(row.path, row.valueName), row.text_value);
            EXPECT_EQ(tree.readDword(row.path, row.valueName), row.dword_value);
            // What was read by hand is written back in the canonical form and reads the same.
            EXPECT_TRUE(
                parseText(formatText(tree, Root::CurrentUser), Root::CurrentUser, "again") == tree);
        } catch (const RegistryError& error) {
            ADD_FAILURE() << error.what();
        }
    }
}

TEST_F(TextFormatTest, KeepsTheCaseAKeyFirstHad) {
    const Tree tree = parseText(std::string(kFileHeader) +
                                    "\n[HKEY_CURRENT_USER\\Software\\Sub]\n"
                                    "[HKEY_CURRENT_USER\\SOFTWARE]\n@=\"x\"\n",
                                Root::CurrentUser, "hand.reg");
    // SOFTWARE names the same key as the earlier Software, so one subkey exists and it keeps the
    // spelling from the line that created it; reading through "software" shows lookup ignores
    // case.
    EXPECT_EQ(tree.subkeyNames(""), std::vector<std::string>{"Software"});
    EXPECT_EQ(tree.readString("software", ""), "x");
}

// Random trees with names and values drawn from an alphabet full of characters that need care.
class TreeMaker {
public:
    explicit TreeMaker(unsigned seed) : random_(seed) {}

    // Runs 0 to 59 steps. Each step picks an existing key, the root "" included, and either adds a
    // child or writes a dword, a binary value of 0 to 11 bytes, or a string. Strings get two of
    // the five choices.
    Tree make() {
        Tree tree;
        std::vector<std::string> keys = {""};
        const int steps = pick(60);
        for (int i = 0; i < steps; ++i) {
            // parent is a reference into keys and is not used after the push_back in case 0, which
            // can reallocate keys.
            const std::string& parent =
                keys[static_cast<std::size_t>(pick(static_cast<int>(keys.size())))];
            switch (pick(5)) {
                case 0: {
                    // Children of the root have no leading backslash; deeper ones join with a
                    // single backslash.
                    std::string child = parent.empty() ? "" : parent + "\\";
                    child += keyName();
                    tree.createKey(child);
                    keys.push_back(child);
                    break;
                }
                case 1:
                    tree.writeDword(parent, text(), static_cast<std::uint32_t>(random_()));
                    break;
                case 2: {
                    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(pick(12)));
                    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random_());
                    tree.writeBinary(parent, text(), bytes);
                    break;
                }
                default:
                    tree.writeString(parent, text(), text());
            }
        }
        return tree;
    }

private:
    // Gives a value in [0, below), so below must be positive; keys always holds at least the root.
    int pick(int below) { return static_cast<int>(random_() % static_cast<unsigned>(below)); }

    // Names and data mix pieces the text form must escape or keep as-is: quotes, backslashes,
    // control characters, an embedded NUL, text that already looks like an escape, multi-byte
    // UTF-8 and raw high bytes. Since length can be 0, empty names and values occur too.
    std::string text() {
        static const std::vector<std::string> pieces = {
            "a",           "Z",    " ", "\"", "\\", "\n",    "\r",   "\t",
            "=",           "[",    "]", "@",  ";",  "\\x41", "\\n",  std::string(1, '\0'),
            "\x7f",        "\x01", "ö", "Ö",  "日", "😀",     "\xF6", "\xC3",
            "\xED\xA0\x80"};
        std::string out;
        const int length = pick(8);
        for (int i = 0; i < length; ++i)
            out += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
        return out;
    }

    // Key names are one to six pieces long, so never empty, and contain no backslash, which would
    // split the path.
    std::string keyName() {
        static const std::vector<std::string> pieces = {"a", "B", " ", "\"", "=", "[", "]",
                                                        "@", ";", ".", "{",  "ö", "Ö", "日"};
        std::string out;
        const int length = 1 + pick(6);
        for (int i = 0; i < length; ++i)
            out += pieces[static_cast<std::size_t>(pick(static_cast<int>(pieces.size())))];
        return out;
    }

    std::mt19937 random_;
};

// Reading that keeps what parses: each bad line is named by its number and left out, the values
// below a section left out go with it, and a text that is no registry file still fails.
TEST_F(TextFormatTest, KeepingGoodLinesLeavesOutOnlyWhatDoesNotParse) {
    const std::string text = std::string(kFileHeader) +
                             "\n[HKEY_CURRENT_USER\\A]\n"
                             "\"one\"=dword:1\n"
                             "\"two\"=dword:zz\n"
                             "\"three\"=\"3\"\n"
                             "[HKEY_CURRENT_USER\\B\n"
                             "\"four\"=dword:4\n"
                             "[HKEY_CURRENT_USER\\C]\n"
                             "\"five\"=\"5\"\n";
    // Strict parsing throws for the same text.
    EXPECT_THROW(parseText(text, Root::CurrentUser, "hand.reg"), RegistryError);
    std::vector<std::string> ignored;
    const Tree tree = parseTextKeepingGood(text, Root::CurrentUser, "hand.reg", ignored);
    EXPECT_EQ(tree.readDword("A", "one"), 1u);
    EXPECT_FALSE(tree.readDword("A", "two").has_value());
    EXPECT_EQ(tree.readString("A", "three"), "3");
    EXPECT_FALSE(tree.exists("B"));
    EXPECT_FALSE(tree.readDword("A", "four").has_value()) << "a value of B went to A";
    EXPECT_EQ(tree.readString("C", "five"), "5");
    ASSERT_EQ(ignored.size(), 3u);
    // rfind from position 0 can only match at the start, so each check asserts the message begins
    // with the file name and line number.
    EXPECT_EQ(ignored[0].rfind("hand.reg:4: ", 0), 0u) << ignored[0];
    EXPECT_EQ(ignored[1].rfind("hand.reg:6: ", 0), 0u) << ignored[1];
    EXPECT_EQ(ignored[2].rfind("hand.reg:7: ", 0), 0u) << ignored[2];

    std::vector<std::string> none;
    // Swapping the header line for other text keeps every later line, but the result is no
    // registry file, so even the lenient reader throws.
    EXPECT_THROW(parseTextKeepingGood("not a registry\n" + text.substr(kFileHeader.size()),
                                      Root::CurrentUser, "hand.reg", none),
                 RegistryError);
}

// Each seed gives a reproducible tree. The first check compares trees, and the second requires the
// text written from a parsed tree to be byte-identical to the first text.
TEST_F(TextFormatTest, RandomTreesSurviveWritingAndReading) {
    for (unsigned seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        const Tree tree = TreeMaker(seed).make();
        const std::string text = formatText(tree, Root::ClassesRoot);
        try {
            const Tree back = parseText(text, Root::ClassesRoot, "generated");
            EXPECT_TRUE(back == tree) << text;
            EXPECT_EQ(formatText(back, Root::ClassesRoot), text);
        } catch (const RegistryError& error) {
            ADD_FAILURE() << error.what() << "\n" << text;
        }
    }
}

}  // namespace
}  // namespace parlan::registry
