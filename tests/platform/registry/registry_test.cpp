/*
 * Drives the registry functions through their public calls inside a scratch folder: each test
 * writes keys and values under a root, reads them back, and checks both the answers and the file
 * left on disk. The fixture gives every test its own scratch environment, whose variables choose
 * the folder that holds each root's file and lock. Beyond values, the tests look at folder
 * entries, file modes, inodes and raw text to check that writes are whole, happen only when
 * something changes, keep links and modes, and leave no temporaries. Table-driven rows cover
 * awkward text, numbers, bytes, paths, case-blind lookups, deletions, malformed or unreadable
 * files and folder choices, and the last test races writers in threads or forked processes against
 * a reader.
 */
#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/registry/text_format.h"
#include "tests/support/scratch_folder.h"

namespace parlan::registry {
namespace {

using test::entryNames;
using test::readFile;
using test::writeFile;

// Members are built in declaration order, so environment_ exists before scratch_ asks it for its
// folder; swapping the two declarations would read an unbuilt member.
class RegistryTest : public ::testing::Test {
protected:
    // The tests call set on it to change the variables that choose the registry folder; its folder
    // is the base that relative folder cases are joined to.
    test::ScratchEnvironment environment_{"parlan-registry"};
    // Taken once at construction; the folder cases and the link test build their paths under it.
    const std::filesystem::path scratch_ = environment_.folder().path();
};

// Every key path of a root, in the order the tree visits them, "" being the root.
std::vector<std::string> allKeys(Root root) {
    // load reads the root's whole file into a Tree, and forEachKey visits keys with and without
    // values, so intermediate keys such as "A\\B" and the root "" show up in the list.
    std::vector<std::string> paths;
    load(root).forEachKey(
        [&](std::string_view path, std::span<const Value>) { paths.emplace_back(path); });
    return paths;
}

// One text the file format has to carry; name only labels failures.
struct AwkwardText {
    const char* name;
    std::string text;
};

// Each text serves both as a value and as that value's own name, so the rows must differ even when
// compared without regard to case, or one write would overwrite another; the empty text doubles as
// the default value.
const AwkwardText kAwkwardTexts[] = {
    {"empty", ""},
    {"quotes", "say \"hi\" and \"\""},
    {"backslashes", "C:\\Program Files\\Parlan\\"},
    {"lone trailing backslash", "\\"},
    {"escape lookalikes", "\\n \\x41 \\\" \\\\"},
    {"equals signs", "a=b==c"},
    {"brackets", "[HKEY_CURRENT_USER\\Software]"},
    {"at sign", "@"},
    {"leading semicolon", "; not a comment"},
    {"dword lookalike", "dword:0000001f"},
    {"newlines", "line one\nline two\r\nline three\r"},
    {"tabs and spaces around", " \t padded \t "},
    {"control characters", std::string("\x01\x1f\x7f", 3)},
    {"embedded NUL", std::string("before\0after", 12)},
    {"UTF-8", "ö Größe 日本語 😀 \u00bd"},
    {"invalid UTF-8", "\xF6 \xC3 \xED\xA0\x80 \xF4\x90\x80\x80 \xFF"},
    {"line separator characters", "\u2028\u2029\u0085"},
};

// Writing every row to one key first and reading afterwards makes each read go through a file that
// holds all the other awkward texts too.
TEST_F(RegistryTest, AwkwardStringsRoundTripAsValueAndAsValueName) {
    const std::string key = "Software\\Parlan\\FreeParlan\\7.0";
    for (const AwkwardText& row : kAwkwardTexts) {
        // The same text is passed as the value name and as the data.
        writeString(Root::CurrentUser, key, row.text, row.text);
    }
    // The file is read back from disk, and once more after a rewrite by an unrelated change.
    for (const char* pass : {"as written", "after a rewrite"}) {
        // The trace labels which pass a failure came from; the row trace below adds the text's
        // name.
        SCOPED_TRACE(pass);
        for (const AwkwardText& row : kAwkwardTexts) {
            SCOPED_TRACE(row.name);
            EXPECT_EQ(readString(Root::CurrentUser, key, row.text), row.text);
        }
        // A set lets each awkward name be counted once, whatever order valueNames returns them in.
        std::set<std::string> names;
        for (const std::string& name : valueNames(Root::CurrentUser, key)) names.insert(name);
        for (const AwkwardText& row : kAwkwardTexts) {
            EXPECT_EQ(names.count(row.text), 1u) << row.name;
        }
        // On the first pass this changes another key, so the second pass reads texts that went
        // through a full rewrite of the file; on the second pass the same write changes nothing.
        writeDword(Root::CurrentUser, "Other", "n", 1);
    }
}

TEST_F(RegistryTest, EveryLineOfTheFileStaysOneLine) {
    // Whatever the values hold, the file keeps one entry per line and stays UTF-8 text.
    for (const AwkwardText& row : kAwkwardTexts) {
        // All rows go to one key, so the file holds one section with one line per value.
        writeString(Root::CurrentUser, "Key", row.text, row.text);
    }
    const std::string text = readFile(filePath(Root::CurrentUser));
    std::size_t lines = 0;
    // Counts raw newline bytes, so any newline carried unescaped from the "newlines" row would
    // raise the count.
    for (const char c : text) lines += c == '\n';
    // Three lines come before the values: the header, a blank line and the section line, the same
    // layout the malformed cases build; with seventeen rows that makes twenty, each ending in a
    // newline.
    EXPECT_EQ(lines, 3 + std::size(kAwkwardTexts));
    // Non-ASCII text is expected written as is, not escaped.
    EXPECT_NE(text.find("日本語"), std::string::npos) << "non-ASCII text should stay readable";
}

struct DwordCase {
    const char* name;
    std::uint32_t value;
};

TEST_F(RegistryTest, DwordsRoundTrip) {
    // The rows sit on the edges of a 32-bit unsigned number, so a signed parse or a sign extension
    // would change the sign-bit and all-bits rows.
    const DwordCase cases[] = {
        {"zero", 0},
        {"one", 1},
        {"0x1f", 0x1f},
        {"highest positive int", 0x7FFFFFFF},
        {"sign bit only", 0x80000000},
        {"all bits", 0xFFFFFFFF},
    };
    // All writes come before all reads, so a later write that clobbered an earlier value would
    // show up.
    for (const DwordCase& row : cases)
        writeDword(Root::CurrentUser, "Numbers", row.name, row.value);
    for (const DwordCase& row : cases) {
        EXPECT_EQ(readDword(Root::CurrentUser, "Numbers", row.name), row.value) << row.name;
    }
}

struct BinaryCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

TEST_F(RegistryTest, BinaryValuesRoundTrip) {
    // Holds each byte value from 0 to 255 once, in order.
    std::vector<std::uint8_t> everyByte(256);
    for (std::size_t i = 0; i < everyByte.size(); ++i) everyByte[i] = static_cast<std::uint8_t>(i);
    // The empty row must read back as an empty vector, which differs from the absent value
    // readBinary gives for a missing name.
    const BinaryCase cases[] = {
        {"empty", {}},
        {"one zero byte", {0}},
        {"a date as a double", {0x00, 0x00, 0x00, 0x00, 0x40, 0x1C, 0xE6, 0x40}},
        {"every byte", everyByte},
    };
    for (const BinaryCase& row : cases)
        writeBinary(Root::CurrentUser, "Bytes", row.name, row.bytes);
    for (const BinaryCase& row : cases) {
        EXPECT_EQ(readBinary(Root::CurrentUser, "Bytes", row.name), row.bytes) << row.name;
    }
}

// Key and value are checked apart, since a key can be found while one of its value names is not.
struct LookupCase {
    const char* name;
    const char* path;
    const char* valueName;
    bool keyFound;
    bool valueFound;
};

TEST_F(RegistryTest, NamesMatchWithoutRegardToCaseAndKeepTheirCase) {
    // An empty value name writes the key's default value.
    writeString(Root::ClassesRoot, "Lexmon5xml.Languages\\Clsid", "", "{GUID}");
    writeString(Root::ClassesRoot, "CLSID\\{GUID}\\InprocServer32", "ThreadingModel", "Apartment");
    // Non-ASCII key and value names, for the case rules below.
    writeString(Root::ClassesRoot, "Ärger\\Größe", "Straße", "yes");
    // "ss is not sharp s" shows that matching folds letter by letter and never expands one letter
    // into two; "other value" finds the key but not a name with one extra letter.
    const LookupCase cases[] = {
        {"as registered", "Lexmon5xml.Languages\\Clsid", "", true, true},
        {"lower case", "lexmon5xml.languages\\clsid", "", true, true},
        {"upper case", "LEXMON5XML.LANGUAGES\\CLSID", "", true, true},
        {"value name in other case", "clsid\\{guid}\\inprocserver32", "threadingmodel", true, true},
        {"non-ASCII letters in other case", "äRGER\\GRÖßE", "STRAßE", true, true},
        {"ss is not sharp s", "Ärger\\Grösse", "Straße", false, false},
        {"other key", "Lexmon5qpm.Languages\\Clsid", "", false, false},
        {"other value", "CLSID\\{GUID}\\InprocServer32", "ThreadingModels", true, false},
    };
    for (const LookupCase& row : cases) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(exists(Root::ClassesRoot, row.path), row.keyFound);
        // valueType gives an empty optional when the value is absent, so has_value stands for
        // found.
        EXPECT_EQ(valueType(Root::ClassesRoot, row.path, row.valueName).has_value(),
                  row.valueFound);
    }
    // Writing through another case reaches the same key and value and leaves their names alone.
    writeString(Root::ClassesRoot, "LEXMON5XML.languages\\CLSID", "", "{OTHER}");
    writeString(Root::ClassesRoot, "clsid\\{guid}\\inprocserver32", "THREADINGMODEL", "Both");
    // The value changed through the other case, yet it is read back under the name as first
    // written.
    EXPECT_EQ(readString(Root::ClassesRoot, "Lexmon5xml.Languages\\Clsid", ""), "{OTHER}");
    EXPECT_EQ(readString(Root::ClassesRoot, "CLSID\\{GUID}\\InprocServer32", "ThreadingModel"),
              "Both");
    // Listed names keep the case they were first written with, not the case of the later writes.
    EXPECT_EQ(subkeyNames(Root::ClassesRoot, ""),
              (std::vector<std::string>{"CLSID", "Lexmon5xml.Languages", "Ärger"}));
    EXPECT_EQ(subkeyNames(Root::ClassesRoot, "lexmon5xml.languages"),
              std::vector<std::string>{"Clsid"});
    // Only one name: the upper-case write updated ThreadingModel rather than adding a second
    // value.
    EXPECT_EQ(valueNames(Root::ClassesRoot, "CLSID\\{GUID}\\InprocServer32"),
              std::vector<std::string>{"ThreadingModel"});
}

TEST_F(RegistryTest, MissingKeysAnswerEmpty) {
    writeString(Root::ClassesRoot, "Lexmon5xml.Languages\\Clsid", "", "{GUID}");
    // A sibling, a child of a leaf, and a prefix of an existing name, so matching must compare
    // whole names.
    const char* const missing[] = {"Lexmon5qpm.Languages", "Lexmon5xml.Languages\\Clsid\\Deeper",
                                   "Lexmon5xml.Languages\\Cls"};
    for (const char* path : missing) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(exists(Root::ClassesRoot, path));
        EXPECT_TRUE(subkeyNames(Root::ClassesRoot, path).empty());
        EXPECT_TRUE(valueNames(Root::ClassesRoot, path).empty());
        EXPECT_EQ(readString(Root::ClassesRoot, path, ""), std::nullopt);
        // Deleting what is not there answers false rather than throwing.
        EXPECT_FALSE(deleteValue(Root::ClassesRoot, path, ""));
        EXPECT_FALSE(deleteKey(Root::ClassesRoot, path));
    }
    // The other root is a separate file and knows nothing of this one.
    EXPECT_FALSE(exists(Root::CurrentUser, "Lexmon5xml.Languages"));
}

TEST_F(RegistryTest, DefaultValueIsTheValueWithTheEmptyName) {
    // createKey makes the key with no values at all.
    createKey(Root::ClassesRoot, "CLSID\\{GUID}");
    EXPECT_EQ(readString(Root::ClassesRoot, "CLSID\\{GUID}", ""), std::nullopt)
        << "a new key has no default value";
    writeString(Root::ClassesRoot, "CLSID\\{GUID}", "", "Languages Collection Object");
    // In the file the default is written as a bare @ (see the malformed cases), so a value really
    // named "@" has to stay a separate value.
    writeString(Root::ClassesRoot, "CLSID\\{GUID}", "@", "a value named @");
    EXPECT_EQ(readString(Root::ClassesRoot, "CLSID\\{GUID}", ""), "Languages Collection Object");
    EXPECT_EQ(readString(Root::ClassesRoot, "CLSID\\{GUID}", "@"), "a value named @");
    // Listed in writing order: the default first, then "@".
    EXPECT_EQ(valueNames(Root::ClassesRoot, "CLSID\\{GUID}"), (std::vector<std::string>{"", "@"}));
    EXPECT_TRUE(deleteValue(Root::ClassesRoot, "CLSID\\{GUID}", ""));
    EXPECT_EQ(readString(Root::ClassesRoot, "CLSID\\{GUID}", ""), std::nullopt);
    // Deleting the default leaves the value named "@" alone.
    EXPECT_EQ(readString(Root::ClassesRoot, "CLSID\\{GUID}", "@"), "a value named @");
}

TEST_F(RegistryTest, SubkeysEnumerateInCaseBlindOrderAndValuesInWritingOrder) {
    for (const char* name : {"b", "Zeta", "_x", "alpha", "A", "c", "é", "E"}) {
        // Each name gets a child, so the Parent keys are made on the way to their Grandchild.
        createKey(Root::ClassesRoot, std::string("Parent\\") + name + "\\Grandchild");
    }
    // Subkeys are listed by their upper-cased names, which puts "_" after the letters.
    EXPECT_EQ(subkeyNames(Root::ClassesRoot, "Parent"),
              (std::vector<std::string>{"A", "alpha", "b", "c", "E", "Zeta", "_x", "é"}));
    // The intermediate key made by that path holds just its one child.
    EXPECT_EQ(subkeyNames(Root::ClassesRoot, "Parent\\b"), std::vector<std::string>{"Grandchild"});
    // Written in an order that is not sorted, so the list below shows writing order.
    for (const char* name : {"zz", "aa", "mm"}) writeDword(Root::ClassesRoot, "Parent", name, 1);
    writeDword(Root::ClassesRoot, "Parent", "AA", 2);  // an overwrite keeps its place
    EXPECT_EQ(valueNames(Root::ClassesRoot, "Parent"),
              (std::vector<std::string>{"zz", "aa", "mm"}));
    // The overwrite through "AA" did change the value stored under "aa".
    EXPECT_EQ(readDword(Root::ClassesRoot, "Parent", "aa"), 2u);
}

// remaining is the whole key list after the delete, in tree order, the root "" first.
struct DeleteCase {
    const char* name;
    const char* path;
    bool removed;
    std::vector<std::string> remaining;
};

TEST_F(RegistryTest, DeleteKeyTakesItsWholeSubtree) {
    // "AB" is a sibling whose name starts with "A", so deleting "A" must not take it; the
    // "missing" rows answer false and leave every key in place.
    const DeleteCase cases[] = {
        {"leaf", "A\\B\\C", true, {"", "A", "A\\B", "A\\B\\D", "A\\E", "AB"}},
        {"middle, other case", "a\\b", true, {"", "A", "A\\E", "AB"}},
        {"top", "A", true, {"", "AB"}},
        {"missing below a leaf",
         "A\\B\\C\\X",
         false,
         {"", "A", "A\\B", "A\\B\\C", "A\\B\\D", "A\\E", "AB"}},
        {"missing", "Z", false, {"", "A", "A\\B", "A\\B\\C", "A\\B\\D", "A\\E", "AB"}},
    };
    for (const DeleteCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty folder, so the edit below rebuilds the same five-key tree.
        std::filesystem::remove_all(directory());
        // One edit writes all the keys; the intermediate keys A and A\B come into being with no
        // values.
        edit(Root::ClassesRoot, [](Tree& tree) {
            tree.writeString("A\\B\\C", "", "c");
            tree.writeDword("A\\B\\C", "n", 3);
            tree.writeString("A\\B\\D", "", "d");
            tree.writeString("A\\E", "", "e");
            tree.writeString("AB", "", "ab");
        });
        EXPECT_EQ(deleteKey(Root::ClassesRoot, row.path), row.removed);
        // allKeys lists keys without values too, so the list shows whether intermediate keys went
        // with the subtree.
        EXPECT_EQ(allKeys(Root::ClassesRoot), row.remaining);
        // A later key of the same name starts empty: nothing of the old subtree comes back.
        if (row.removed) {
            // Made again under the deleted path, which must come back with no subkeys and no
            // values.
            createKey(Root::ClassesRoot, row.path);
            EXPECT_TRUE(subkeyNames(Root::ClassesRoot, row.path).empty());
            EXPECT_TRUE(valueNames(Root::ClassesRoot, row.path).empty());
        }
    }
}

TEST_F(RegistryTest, DeletingAValueKeepsItsKeyAndTheOtherValues) {
    writeString(Root::CurrentUser, "K", "a", "1");
    writeDword(Root::CurrentUser, "K", "b", 2);
    writeString(Root::CurrentUser, "K", "c", "3");
    // Deleting by "B" removes "b", so a second delete by "b" finds nothing.
    EXPECT_TRUE(deleteValue(Root::CurrentUser, "K", "B"));
    EXPECT_FALSE(deleteValue(Root::CurrentUser, "K", "b"));
    EXPECT_EQ(valueNames(Root::CurrentUser, "K"), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(readString(Root::CurrentUser, "K", "c"), "3");
    EXPECT_TRUE(deleteValue(Root::CurrentUser, "K", "a"));
    EXPECT_TRUE(deleteValue(Root::CurrentUser, "K", "c"));
    // The key outlives its last value.
    EXPECT_TRUE(exists(Root::CurrentUser, "K"));
}

TEST_F(RegistryTest, TheRootCannotBeDeleted) {
    createKey(Root::CurrentUser, "K");
    // A single backslash is stripped like any leading one and so also names the root; both must
    // throw rather than answer false.
    for (const char* path : {"", "\\"}) {
        SCOPED_TRACE(path);
        EXPECT_THROW(deleteKey(Root::CurrentUser, path), RegistryError);
    }
    EXPECT_TRUE(exists(Root::CurrentUser, "K"));
}

// The cast below maps these kinds onto ValueType by number, so the order String, Dword, Binary
// must match ValueType's.
enum class Kind { String, Dword, Binary };

struct MistypedCase {
    const char* name;
    Kind written;
};

TEST_F(RegistryTest, AValueOfAnotherTypeReadsAsAbsent) {
    const MistypedCase cases[] = {
        {"string", Kind::String},
        {"dword", Kind::Dword},
        {"binary", Kind::Binary},
    };
    for (const MistypedCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::vector<std::uint8_t> bytes = {1, 0, 0, 0};
        // Each row writes the same name "v" over the last row's value of another type, so a write
        // replaces the type as well as the data.
        switch (row.written) {
            case Kind::String:
                writeString(Root::CurrentUser, "K", "v", "1");
                break;
            case Kind::Dword:
                writeDword(Root::CurrentUser, "K", "v", 1);
                break;
            case Kind::Binary:
                writeBinary(Root::CurrentUser, "K", "v", bytes);
                break;
        }
        // Exactly one typed read finds the value; the others answer absent instead of converting.
        EXPECT_EQ(readString(Root::CurrentUser, "K", "v").has_value(), row.written == Kind::String);
        EXPECT_EQ(readDword(Root::CurrentUser, "K", "v").has_value(), row.written == Kind::Dword);
        EXPECT_EQ(readBinary(Root::CurrentUser, "K", "v").has_value(), row.written == Kind::Binary);
        // Relies on Kind and ValueType listing their types with the same numbers.
        EXPECT_EQ(valueType(Root::CurrentUser, "K", "v"),
                  static_cast<ValueType>(static_cast<int>(row.written)));
    }
}

struct PathCase {
    const char* name;
    std::string path;
    const char* reaches;  // the key the path names, nullptr when it is refused
};

TEST_F(RegistryTest, KeyPathRules) {
    // kMaxKeyDepth names "k" joined by backslashes: with a depth of 3 this gives "k\\k\\k",
    // exactly the deepest path allowed.
    const std::string deepest = [] {
        std::string path = "k";
        for (std::size_t i = 1; i < kMaxKeyDepth; ++i) path += "\\k";
        return path;
    }();
    // One leading and one trailing backslash are stripped and a blank name is kept, while an empty
    // name between two backslashes, two leading backslashes, control characters, invalid UTF-8 and
    // one level past the limit are refused.
    const PathCase cases[] = {
        {"plain", "Software\\Parlan", "Software\\Parlan"},
        {"leading backslash", "\\Software\\Parlan", "Software\\Parlan"},
        {"trailing backslash", "Software\\Parlan\\", "Software\\Parlan"},
        {"both", "\\Software\\Parlan\\", "Software\\Parlan"},
        {"blank key name", "Software\\ \\Parlan", "Software\\ \\Parlan"},
        {"brackets and quotes", "a]b\\[c\"", "a]b\\[c\""},
        {"deepest allowed", deepest, deepest.c_str()},
        {"empty name inside", "Software\\\\Parlan", nullptr},
        {"two leading backslashes", "\\\\Software", nullptr},
        {"control character", "Soft\x01ware", nullptr},
        {"newline", "Soft\nware", nullptr},
        {"invalid UTF-8", "Soft\xFFware", nullptr},
        {"one level too deep", deepest + "\\k", nullptr},
    };
    for (const PathCase& row : cases) {
        SCOPED_TRACE(row.name);
        // A refused path throws on reads as well as writes.
        if (row.reaches == nullptr) {
            EXPECT_THROW(writeString(Root::CurrentUser, row.path, "v", row.name), RegistryError);
            EXPECT_THROW(exists(Root::CurrentUser, row.path), RegistryError);
            continue;
        }
        writeString(Root::CurrentUser, row.path, "v", row.name);
        // Read back through the path the row says it reaches, so the stripped forms must land on
        // the plain key.
        EXPECT_EQ(readString(Root::CurrentUser, row.reaches, "v"), row.name);
    }
}

TEST_F(RegistryTest, EditAppliesAllChangesOrNone) {
    const auto registration = [](Tree& tree) {
        tree.writeString("CLSID\\{GUID}", "", "Languages Collection Object");
        tree.writeString("CLSID\\{GUID}\\InprocServer32", "", "/opt/parlan/lexmon5xml.so");
        tree.writeString("CLSID\\{GUID}\\InprocServer32", "ThreadingModel", "Apartment");
        tree.writeString("CLSID\\{GUID}\\ProgID", "", "Lexmon5xml.Languages");
        tree.writeString("Lexmon5xml.Languages\\Clsid", "", "{GUID}");
    };
    // Every write in the lambda goes into the same tree and is stored as one change.
    edit(Root::ClassesRoot, registration);
    // The exact bytes, to compare against after the failed edits.
    const std::string registered = readFile(filePath(Root::ClassesRoot));
    EXPECT_EQ(readString(Root::ClassesRoot, "lexmon5xml.languages\\clsid", ""), "{GUID}");

    // A local type, not RegistryError, so edit must let any exception through and still store
    // nothing.
    struct Failure {};
    EXPECT_THROW(edit(Root::ClassesRoot,
                      [](Tree& tree) {
                          tree.deleteKey("CLSID\\{GUID}");
                          tree.writeString("Lexmon5qpm.Languages\\Clsid", "", "{OTHER}");
                          // Thrown after a delete and a write have already changed the tree.
                          throw Failure{};
                      }),
                 Failure);
    // Byte for byte unchanged: neither the delete nor the write reached the file.
    EXPECT_EQ(readFile(filePath(Root::ClassesRoot)), registered);

    EXPECT_THROW(edit(Root::ClassesRoot,
                      [](Tree& tree) {
                          tree.writeString("Lexmon5qpm.Languages\\Clsid", "", "{OTHER}");
                          // The empty name inside this path makes the edit throw RegistryError
                          // after a valid write in the same edit.
                          tree.writeString("Bad\\\\Path", "", "x");
                      }),
                 RegistryError);
    EXPECT_FALSE(exists(Root::ClassesRoot, "Lexmon5qpm.Languages"));
    // Only the lock and the file remain in the folder.
    EXPECT_EQ(entryNames(directory()),
              (std::vector<std::string>{"HKEY_CLASSES_ROOT.lock", "HKEY_CLASSES_ROOT.reg"}))
        << "no temporary file may stay behind";
}

TEST_F(RegistryTest, EditsThatChangeNothingWriteNothing) {
    // Opening a key "with create" on every start must not rewrite the file each time.
    edit(Root::CurrentUser, [](Tree& tree) { EXPECT_FALSE(tree.exists("Software")); });
    EXPECT_FALSE(deleteValue(Root::CurrentUser, "Software", "x"));
    // No file appears when nothing was ever changed.
    EXPECT_FALSE(std::filesystem::exists(filePath(Root::CurrentUser)));

    writeString(Root::CurrentUser, "Software\\Parlan", "v", "same");
    const auto written = std::filesystem::last_write_time(filePath(Root::CurrentUser));
    // The inode shows whether the file was replaced; the write time, whether it was written in
    // place.
    struct stat before {};
    ASSERT_EQ(::stat(filePath(Root::CurrentUser).c_str(), &before), 0);
    // Both calls name an existing key and value in another case and store the same text, so
    // neither is a change.
    createKey(Root::CurrentUser, "software\\parlan");
    writeString(Root::CurrentUser, "Software\\Parlan", "V", "same");
    struct stat after {};
    ASSERT_EQ(::stat(filePath(Root::CurrentUser).c_str(), &after), 0);
    EXPECT_EQ(before.st_ino, after.st_ino) << "the file was replaced";
    EXPECT_EQ(std::filesystem::last_write_time(filePath(Root::CurrentUser)), written);
}

TEST_F(RegistryTest, FolderAndFileAppearOnFirstWrite) {
    EXPECT_FALSE(exists(Root::CurrentUser, "Software"));
    EXPECT_TRUE(subkeyNames(Root::CurrentUser, "").empty());
    // Reading the empty registry leaves the folder absent.
    EXPECT_FALSE(std::filesystem::exists(directory())) << "reading must not create the folder";
    writeDword(Root::CurrentUser, "Software\\Parlan\\FreeParlan\\7.0", "times", 1);
    // The first write makes the folder with the lock file beside the data file.
    EXPECT_EQ(entryNames(directory()),
              (std::vector<std::string>{"HKEY_CURRENT_USER.lock", "HKEY_CURRENT_USER.reg"}));
}

TEST_F(RegistryTest, NewFilesArePrivateAndExistingFilesKeepTheirMode) {
    writeString(Root::CurrentUser, "K", "tm.connectionstring", "secret");
    struct stat info {};
    ASSERT_EQ(::stat(filePath(Root::CurrentUser).c_str(), &info), 0);
    // A new file is readable and writable by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::chmod(filePath(Root::CurrentUser).c_str(), 0640), 0);
    // This write replaces the file and must carry over the 0640 mode set just before.
    writeString(Root::CurrentUser, "K", "other", "x");
    ASSERT_EQ(::stat(filePath(Root::CurrentUser).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);
}

// nullopt leaves a variable unset, while an empty string sets it empty.
struct FolderCase {
    const char* name;
    std::optional<std::string> registryDir;  // relative to the scratch folder
    std::optional<std::string> configHome;   // relative to the scratch folder, or as it is
    std::optional<std::string> home;         // relative to the scratch folder
    const char* expected;                    // relative to the scratch folder; nullptr: error
};

TEST_F(RegistryTest, TheEnvironmentChoosesTheFolderOnEveryCall) {
    // The rows set out the order: a non-empty PARLAN_REGISTRY_DIR is the folder; otherwise an
    // absolute XDG_CONFIG_HOME gets parlan/registry appended; otherwise HOME gets
    // .config/parlan/registry; with none of these the calls throw.
    const FolderCase cases[] = {
        {"own variable wins", "reg", "xdg", "home", "reg"},
        {"own variable empty", "", "xdg", "home", "xdg/parlan/registry"},
        {"own variable unset", std::nullopt, "xdg", "home", "xdg/parlan/registry"},
        {"config home empty", std::nullopt, "", "home", "home/.config/parlan/registry"},
        {"config home relative", std::nullopt, "=relative", "home", "home/.config/parlan/registry"},
        {"config home unset", std::nullopt, std::nullopt, "home", "home/.config/parlan/registry"},
        {"nothing set", std::nullopt, std::nullopt, std::nullopt, nullptr},
    };
    // An absent or empty value is passed as it is, a leading "=" is dropped and the rest passed
    // unchanged, and anything else is joined to scratch_: "=relative" gives "relative", "xdg"
    // gives scratch_/xdg.
    const auto inScratch =
        [&](const std::optional<std::string>& value) -> std::optional<std::string> {
        if (!value || value->empty()) return value;
        if (value->front() == '=') return value->substr(1);
        return (scratch_ / *value).string();
    };
    for (const FolderCase& row : cases) {
        SCOPED_TRACE(row.name);
        environment_.set("PARLAN_REGISTRY_DIR", inScratch(row.registryDir));
        environment_.set("XDG_CONFIG_HOME", inScratch(row.configHome));
        environment_.set("HOME", inScratch(row.home));
        if (row.expected == nullptr) {
            // Both the folder lookup and any write throw when no folder can be chosen.
            EXPECT_THROW(directory(), RegistryError);
            EXPECT_THROW(writeString(Root::CurrentUser, "K", "v", row.name), RegistryError);
            continue;
        }
        EXPECT_EQ(directory(), scratch_ / row.expected);
        writeString(Root::CurrentUser, "K", "folder", row.name);
        EXPECT_EQ(readString(Root::CurrentUser, "K", "folder"), row.name);
        // The write must land in the folder that was chosen for this row.
        EXPECT_TRUE(std::filesystem::exists(scratch_ / row.expected / "HKEY_CURRENT_USER.reg"));
    }
}

// The variable is read on every call, so each switch reaches the other folder's file at once.
TEST_F(RegistryTest, SwitchingTheFolderSwitchesTheRegistry) {
    const std::string first = (scratch_ / "first").string();
    const std::string second = (scratch_ / "second").string();
    environment_.set("PARLAN_REGISTRY_DIR", first);
    writeString(Root::CurrentUser, "K", "v", "first");
    environment_.set("PARLAN_REGISTRY_DIR", second);
    EXPECT_EQ(readString(Root::CurrentUser, "K", "v"), std::nullopt);
    writeString(Root::CurrentUser, "K", "v", "second");
    environment_.set("PARLAN_REGISTRY_DIR", first);
    EXPECT_EQ(readString(Root::CurrentUser, "K", "v"), "first");
    environment_.set("PARLAN_REGISTRY_DIR", second);
    EXPECT_EQ(readString(Root::CurrentUser, "K", "v"), "second");
}

// line is where the error must be reported, counting from 1; says is text the message must
// contain.
struct MalformedCase {
    const char* name;
    std::string text;
    int line;
    const char* says;
};

TEST_F(RegistryTest, AMalformedFileIsReportedAndNeverOverwritten) {
    // The accepted header is kFileHeader alone on the first line.
    const std::string header = std::string(kFileHeader) + "\n";
    const std::string key = header + "\n[HKEY_CURRENT_USER\\K]\n";
    const MalformedCase cases[] = {
        {"no header", "[HKEY_CURRENT_USER\\K]\n", 1, "expected the header"},
        {"other header", "Registry Editor Version 5.00\n", 1, "expected the header"},
        {"binary junk", std::string("\0\x01\x02\xff", 4), 1, "expected the header"},
        {"header after a comment", "; comment\n" + header, 1, "expected the header"},
        {"value before any key", header + "\"a\"=\"b\"\n", 2, "before the first [key]"},
        {"unclosed section", header + "\n[HKEY_CURRENT_USER\\K\n", 3, "closing \"]\""},
        {"other root", header + "[HKEY_CLASSES_ROOT\\K]\n", 2, "outside HKEY_CURRENT_USER"},
        {"no root", header + "[K]\n", 2, "outside HKEY_CURRENT_USER"},
        {"empty key name", header + "[HKEY_CURRENT_USER\\a\\\\b]\n", 2, "empty key name"},
        {"control character in a key name", header + "[HKEY_CURRENT_USER\\a\x01]\n", 2,
         "control character"},
        {"too deep",
         header + "[HKEY_CURRENT_USER" +
             [] {
                 std::string path;
                 // Runs kMaxKeyDepth + 1 times, one level past the limit.
                 for (std::size_t i = 0; i <= kMaxKeyDepth; ++i) path += "\\k";
                 return path;
             }() +
             "]\n",
         2, "levels"},
        {"unterminated text", key + "\"a\"=\"b\n", 4, "closing quote"},
        {"unterminated name", key + "\"a=\"b\"\n", 4, "expected \"=\""},
        {"escape at the end", key + "\"a\"=\"b\\\n", 4, "closing quote"},
        {"unknown escape", key + "\"a\"=\"\\q\"\n", 4, "unknown escape \"\\q\""},
        {"short \\x", key + "\"a\"=\"\\x4\"\n", 4, "two hexadecimal digits"},
        {"no equals sign", key + "\"a\" \"b\"\n", 4, "expected \"=\""},
        {"text after the value", key + "\"a\"=\"b\" c\n", 4, "unexpected text"},
        {"dword too long", key + "\"a\"=dword:123456789\n", 4, "1 to 8 hexadecimal"},
        {"dword empty", key + "\"a\"=dword:\n", 4, "1 to 8 hexadecimal"},
        {"dword not hex", key + "\"a\"=dword:0000001g\n", 4, "1 to 8 hexadecimal"},
        {"dword negative", key + "\"a\"=dword:-1\n", 4, "1 to 8 hexadecimal"},
        {"hex byte too short", key + "\"a\"=hex:1,02\n", 4, "two hexadecimal digits"},
        {"hex trailing comma", key + "\"a\"=hex:01,\n", 4, "two hexadecimal digits"},
        {"unsupported type", key + "\"a\"=qword:0000000000000001\n", 4,
         "unsupported value \"qword\""},
        {"expandable string", key + "\"a\"=hex(2):00,00\n", 4, "unsupported value \"hex(2)\""},
        {"bare word", key + "a=b\n", 4, "expected a [key] section or a value"},
        {"value twice", key + "\"a\"=\"1\"\n\"A\"=dword:2\n", 5, "\"A\" appears twice"},
        {"default twice across sections", key + "@=\"1\"\n[HKEY_CURRENT_USER\\k]\n@=\"2\"\n", 6,
         "@ appears twice"},
        {"counting blank, comment and CRLF lines",
         header + "\r\n; note\r\n\r\n[HKEY_CURRENT_USER\\K]\r\n\"ok\"=\"1\"\r\nbroken\r\n", 7,
         "expected a [key] section"},
    };
    for (const MalformedCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path file = filePath(Root::CurrentUser);
        writeFile(file, row.text);
        // The message must start with the file's path and the line number, as in "path:4: ".
        const std::string where = file.string() + ":" + std::to_string(row.line) + ": ";
        std::string readError;
        try {
            load(Root::CurrentUser);
            ADD_FAILURE() << "the file was accepted";
        } catch (const RegistryError& error) {
            readError = error.what();
        }
        // rfind from position 0 tests that the message starts with the prefix.
        EXPECT_EQ(readError.rfind(where, 0), 0u) << readError;
        EXPECT_NE(readError.find(row.says), std::string::npos) << readError;

        try {
            // The write reads the file first and must fail with the very message the read gave.
            writeString(Root::CurrentUser, "K", "new", "value");
            ADD_FAILURE() << "the write went through";
        } catch (const RegistryError& error) {
            EXPECT_EQ(error.what(), readError);
        }
        EXPECT_THROW(deleteKey(Root::CurrentUser, "K"), RegistryError);
        // The malformed file keeps its exact bytes, and no temporary is left next to it.
        EXPECT_EQ(readFile(file), row.text) << "the file was changed";
        EXPECT_EQ(entryNames(directory()),
                  (std::vector<std::string>{"HKEY_CURRENT_USER.lock", "HKEY_CURRENT_USER.reg"}));
    }
}

TEST_F(RegistryTest, OnlyTheMalformedRootIsBlocked) {
    // Only the current-user file is broken.
    writeFile(filePath(Root::CurrentUser), "garbage\n");
    // The other root has its own file and keeps working.
    writeString(Root::ClassesRoot, "K", "", "fine");
    EXPECT_EQ(readString(Root::ClassesRoot, "K", ""), "fine");
    EXPECT_THROW(readString(Root::CurrentUser, "K", ""), RegistryError);
}

struct UnreadableCase {
    const char* name;
    // Builds, at the registry file's path, something that cannot be read as a registry.
    void (*make)(const std::filesystem::path& file);
    const char* says;
};

TEST_F(RegistryTest, UnreadableFilesAreReportedByNameAndLeftAlone) {
    const UnreadableCase cases[] = {
        {"a folder",
         [](const std::filesystem::path& file) { std::filesystem::create_directories(file); },
         "not a regular file"},
        {"a pipe",
         [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
         "not a regular file"},
        {"too large",
         [](const std::filesystem::path& file) {
             // The body starts with ";", like the comment lines the parser skips, so only the size
             // is at fault; the header and newline push it just past kMaxFileSize.
             writeFile(file, std::string(kFileHeader) + "\n" + std::string(kMaxFileSize, ';'));
         },
         "larger than"},
    };
    for (const UnreadableCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each row starts from an empty folder, so the previous row's folder or pipe is gone.
        std::filesystem::remove_all(directory());
        std::filesystem::create_directories(directory());
        const std::filesystem::path file = filePath(Root::CurrentUser);
        row.make(file);
        const auto status = std::filesystem::status(file);
        // file_size is only asked of regular files.
        const auto size =
            std::filesystem::is_regular_file(status) ? std::filesystem::file_size(file) : 0;
        std::string readError;
        try {
            load(Root::CurrentUser);
            ADD_FAILURE() << "the file was read";
        } catch (const RegistryError& error) {
            readError = error.what();
        }
        // The message names the file and says what is wrong with it.
        EXPECT_NE(readError.find(file.string()), std::string::npos) << readError;
        EXPECT_NE(readError.find(row.says), std::string::npos) << readError;
        EXPECT_THROW(writeString(Root::CurrentUser, "K", "", "x"), RegistryError);
        // The thing at the path keeps its kind, and a regular file keeps its size.
        EXPECT_EQ(std::filesystem::status(file).type(), status.type());
        if (std::filesystem::is_regular_file(status)) {
            EXPECT_EQ(std::filesystem::file_size(file), size);
        }
    }
}

TEST_F(RegistryTest, AWriteThatWouldOutgrowTheReadLimitFailsAndLeavesTheFile) {
    // A file just under the limit: one long value, then a write that pushes the text past it.
    const std::string key = "Software\\Parlan";
    // The value is 200 bytes under the limit, which leaves room for the header, section and
    // quoting around it (checked just below).
    writeString(Root::CurrentUser, key, "big", std::string(kMaxFileSize - 200, 'x'));
    const std::filesystem::path file = filePath(Root::CurrentUser);
    const std::string before = readFile(file);
    ASSERT_LE(before.size(), kMaxFileSize);
    std::string error;
    try {
        // Another 400 bytes push the text past the limit that reads accept.
        writeString(Root::CurrentUser, key, "more", std::string(400, 'y'));
        ADD_FAILURE() << "the write went through";
    } catch (const RegistryError& failure) {
        error = failure.what();
    }
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;
    // The message names the file and the limit's number.
    EXPECT_NE(error.find(std::to_string(kMaxFileSize)), std::string::npos) << error;
    // A plain comparison, so a failure does not print two near-limit strings.
    EXPECT_TRUE(readFile(file) == before) << "the file was changed";
    EXPECT_EQ(entryNames(directory()),
              (std::vector<std::string>{"HKEY_CURRENT_USER.lock", "HKEY_CURRENT_USER.reg"}));
    // The registry keeps working: it reads, and a write that fits still goes through.
    EXPECT_EQ(readString(Root::CurrentUser, key, "more"), std::nullopt);
    writeDword(Root::CurrentUser, key, "small", 7);
    EXPECT_EQ(readDword(Root::CurrentUser, key, "small"), 7u);
}

TEST_F(RegistryTest, AWriteRemovesTemporariesThatAKilledWriterLeft) {
    writeString(Root::CurrentUser, "K", "a", "1");
    const std::filesystem::path file = filePath(Root::CurrentUser);
    // What a writer killed between creating its temporary and renaming it leaves behind, next
    // to files that only look alike and must stay.
    writeFile(directory() / ".HKEY_CURRENT_USER.reg.Ab3dE6gH", "half a registry");
    // Eight characters with an empty body still count as a leftover.
    writeFile(directory() / ".HKEY_CURRENT_USER.reg.0000000z", "");
    // These only look alike: another root's temporary, a suffix too short, a "~" copy and an extra
    // suffix, so each must stay.
    const std::vector<std::string> kept = {".HKEY_CLASSES_ROOT.reg.Ab3dE6gH",
                                           ".HKEY_CURRENT_USER.reg.short", "HKEY_CURRENT_USER.reg~",
                                           ".HKEY_CURRENT_USER.reg.Ab3dE6gH.x"};
    for (const std::string& name : kept) writeFile(directory() / name, "not ours");
    // The write clears the two leftovers and keeps the look-alikes.
    writeString(Root::CurrentUser, "K", "b", "2");
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {"HKEY_CURRENT_USER.lock", "HKEY_CURRENT_USER.reg"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entryNames(directory()), expected);
    EXPECT_EQ(readString(Root::CurrentUser, "K", "b"), "2");
    // A kept file still holds what was written to it.
    EXPECT_EQ(readFile(directory() / kept.front()), "not ours");
    EXPECT_TRUE(std::filesystem::is_regular_file(file));
}

TEST_F(RegistryTest, AFileThatIsALinkStaysALink) {
    // People keep configuration in a folder of their own and link it into place.
    const std::filesystem::path kept = scratch_ / "dotfiles" / "current-user.reg";
    writeString(Root::CurrentUser, "K", "v", "before");
    std::filesystem::create_directories(kept.parent_path());
    std::filesystem::rename(filePath(Root::CurrentUser), kept);
    // The link now stands where the registry file was.
    std::filesystem::create_symlink(kept, filePath(Root::CurrentUser));

    writeString(Root::CurrentUser, "K", "v", "after");
    // The write goes through the link instead of replacing it with a regular file.
    EXPECT_TRUE(std::filesystem::is_symlink(filePath(Root::CurrentUser)));
    EXPECT_EQ(readString(Root::CurrentUser, "K", "v"), "after");
    EXPECT_NE(readFile(kept).find("\"after\""), std::string::npos);
    // Nothing besides the target is left in the link target's folder.
    EXPECT_EQ(entryNames(kept.parent_path()), std::vector<std::string>{"current-user.reg"});
}

// One writer: adds its own keys one edit at a time so that every key is a separate
// read-modify-write racing the other writers.
void addKeys(int writer, int count) {
    for (int i = 0; i < count; ++i) {
        const std::string path =
            "Writers\\Writer" + std::to_string(writer) + "\\Key" + std::to_string(i);
        // Each key gets a value that names its writer and number, unique while count stays under
        // 100000: writer 2, key 5 gives 200005.
        writeDword(Root::ClassesRoot, path, "n", static_cast<std::uint32_t>(writer * 100000 + i));
    }
}

std::size_t countWriterKeys(const Tree& tree) {
    std::size_t keys = 0;
    tree.forEachKey([&](std::string_view path, std::span<const Value> values) {
        // Only keys with values count, so the Writers and Writer<n> keys on the way to each value
        // are skipped; the prefix is compared in the case the writers used.
        keys += !values.empty() && path.starts_with("Writers\\");
    });
    return keys;
}

struct ConcurrencyCase {
    const char* name;
    bool processes;
    int writers;
    int keysEach;
};

TEST_F(RegistryTest, ConcurrentWritersLoseNothingAndReadersSeeWholeFiles) {
    // Forked processes run more keys, as they cannot share anything in memory with each other.
    const ConcurrencyCase cases[] = {
        {"processes", true, 4, 200},
        {"threads", false, 4, 100},
    };
    for (const ConcurrencyCase& row : cases) {
        SCOPED_TRACE(row.name);
        // Each case starts from an empty folder, so the counts below cover that case alone.
        std::filesystem::remove_all(directory());
        // A key written before the race must survive it.
        writeString(Root::ClassesRoot, "Before", "", "kept");

        // Counts threads still at work; the process case ends its loop through waitpid instead.
        std::atomic<int> running = row.writers;
        std::atomic<int> failedThreads = 0;
        std::vector<pid_t> children;
        std::vector<std::thread> threads;
        // Every writer blocks reading the gate; once every write end is closed the reads see end
        // of file and all writers start together.
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        for (int writer = 0; writer < row.writers; ++writer) {
            if (row.processes) {
                const pid_t pid = ::fork();
                if (pid < 0) {
                    // Stops making writers; the gate is still closed below, so those already made
                    // run.
                    ADD_FAILURE() << "fork failed";
                    break;
                }
                if (pid == 0) {
                    // Every writer waits at the gate so that they all start together.
                    ::close(gate[1]);
                    char byte;
                    (void)::read(gate[0], &byte, 1);
                    int status = 0;
                    try {
                        addKeys(writer, row.keysEach);
                    } catch (...) {
                        // An exception becomes exit status 1, which the parent's waitpid check
                        // reports.
                        status = 1;
                    }
                    ::_exit(status);
                }
                // Saved so the loop below can reap it.
                children.push_back(pid);
            } else {
                // Writer is captured by value, since the loop variable changes before the thread
                // runs.
                threads.emplace_back([&, writer] {
                    char byte;
                    (void)::read(gate[0], &byte, 1);
                    try {
                        addKeys(writer, row.keysEach);
                    } catch (...) {
                        ++failedThreads;
                    }
                    // Counted down whether the writer finished or threw, so the reading loop
                    // always ends.
                    --running;
                });
            }
        }
        ::close(gate[1]);

        // Read while they write: each read must find a whole file, never fewer keys than before.
        std::size_t seen = 0;
        std::size_t reads = 0;
        // For threads, true while any is running; for processes, reaps each finished child without
        // blocking, checks it exited 0, and sets its pid to 0 so it is neither waited for nor
        // counted again.
        const auto stillWriting = [&] {
            if (!row.processes) return running.load() > 0;
            for (pid_t& pid : children) {
                if (pid == 0) continue;
                int status = 0;
                if (::waitpid(pid, &status, WNOHANG) == pid) {
                    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
                        << "a writer failed, status " << status;
                    pid = 0;
                }
            }
            for (const pid_t pid : children) {
                if (pid != 0) return true;
            }
            return false;
        };
        while (stillWriting()) {
            // Failures here must not end the test early: the writers still have to be waited for.
            try {
                const std::size_t now = countWriterKeys(load(Root::ClassesRoot));
                EXPECT_GE(now, seen);
                seen = now;
            } catch (const RegistryError& error) {
                ADD_FAILURE() << "a reader met a broken file: " << error.what();
            }
            ++reads;
        }
        // Threads are joined; child processes were already reaped by the loop.
        for (std::thread& thread : threads) thread.join();
        ::close(gate[0]);
        EXPECT_EQ(failedThreads.load(), 0);

        // One read after the race, checked against everything written before and during it.
        const Tree tree = load(Root::ClassesRoot);
        EXPECT_EQ(tree.readString("Before", ""), "kept");
        // Every key of every writer is there, so no racing read-modify-write lost another writer's
        // keys.
        EXPECT_EQ(countWriterKeys(tree), static_cast<std::size_t>(row.writers * row.keysEach));
        for (int writer = 0; writer < row.writers; ++writer) {
            for (int i = 0; i < row.keysEach; ++i) {
                // Built in lower case, so each lookup also goes through the case-blind match.
                const std::string path =
                    "writers\\writer" + std::to_string(writer) + "\\key" + std::to_string(i);
                // ASSERT leaves at the first missing key, instead of reporting hundreds of misses.
                ASSERT_EQ(tree.readDword(path, "n"),
                          static_cast<std::uint32_t>(writer * 100000 + i))
                    << path;
            }
        }
        // Shows that the reader ran at least once.
        EXPECT_GT(reads, 0u);
        // Only the lock and the file remain: no writer left a temporary behind.
        EXPECT_EQ(entryNames(directory()),
                  (std::vector<std::string>{"HKEY_CLASSES_ROOT.lock", "HKEY_CLASSES_ROOT.reg"}));
    }
}

}  // namespace
}  // namespace parlan::registry
