// Cross-checks with independent implementations: olefile and libgsf read what our writer makes,
// and our reader reads what libgsf makes.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include "platform/storage/compound_file.h"
#include "platform/storage/compound_file_writer.h"
#include "platform/text/utf.h"
#include "storage_test_support.h"

namespace parlan::storage::test {
namespace {

// Appends the decimal digits of n to prefix, e.g. numbered(u"s", 63) gives u"s63". The digits are
// ASCII, so each char converts straight to a char16_t.
std::u16string numbered(const char16_t* prefix, int n) {
    std::u16string out(prefix);
    for (const char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
    return out;
}

// One writer scenario. fill builds the tree under the writer's root, and version is the major
// version handed to WriteOptions: 3 unless the row sets 4.
struct WrittenCase {
    std::string name;
    std::function<void(StorageBuilder)> fill;
    int version = 3;
};

// Parameterised failures name the row instead of dumping its bytes.
void PrintTo(const WrittenCase& c, std::ostream* os) {
    *os << c.name;
}

// The rows live in a function-local static, so ValuesIn and every test instance share one vector
// built on first use.
const std::vector<WrittenCase>& writtenCases() {
    static const std::vector<WrittenCase> cases = {
        {"tiny, empty and nested",
         [](StorageBuilder r) {
             r.writeStream(u"one", patternBytes(1, 1));
             // A zero-length stream and a childless storage; both must still appear in every
             // reader's listing.
             r.writeStream(u"empty", {});
             r.openOrCreateStorage(u"nothing");
             StorageBuilder a = r.openOrCreateStorage(u"Outer");
             a.openOrCreateStorage(u"inner").writeStream(u"deep", patternBytes(700, 2));
             a.writeStream(u"\u00c4rger", patternBytes(64, 3));
         }},
        {"around the mini cutoff and sector boundaries",
         [](StorageBuilder r) {
             int seed = 0;
             // The sizes straddle the 64-byte mini sector, the 512-byte sector and the 4096-byte
             // mini-stream cutoff of the compound file format. Seeds 1 to 10 give each stream
             // different bytes.
             for (const std::size_t size : {63, 64, 65, 511, 512, 513, 4095, 4096, 4097, 9000})
                 r.writeStream(numbered(u"s", static_cast<int>(size)), patternBytes(size, ++seed));
         }},
        {"many entries",
         [](StorageBuilder r) {
             // Makes 300 streams of 7 times their index in bytes (0 to 2093, all below the mini
             // cutoff) plus 40 storages of four streams each. That is 500 entries, which spreads
             // the directory over many sectors.
             for (int i = 0; i < 300; ++i)
                 r.writeStream(numbered(u"Stream", i),
                               patternBytes(static_cast<std::size_t>(i) * 7, i));
             for (int i = 0; i < 40; ++i) {
                 StorageBuilder w = r.openOrCreateStorage(numbered(u"word", i));
                 for (int t = 0; t < 4; ++t)
                     w.writeStream(numbered(u"", t),
                                   patternBytes(300 * static_cast<std::size_t>(t), i));
             }
         }},
        {"version 4",
         [](StorageBuilder r) {
             r.writeStream(u"small", patternBytes(100, 1));
             r.writeStream(u"large", patternBytes(50000, 2));
             // openOrCreateStorage returns the same "dir" on every pass, so all 70 streams collect
             // in one storage.
             for (int i = 0; i < 70; ++i)
                 r.openOrCreateStorage(u"dir").writeStream(numbered(u"x", i), patternBytes(40, i));
         },
         4},
        {"stream that needs a DIFAT sector",
         [](StorageBuilder r) {
             // At 512-byte sectors, 7,400,000 bytes need 14454 sectors and therefore 113 FAT
             // sectors. That is more than the 109 the header can list, which forces a DIFAT
             // sector.
             r.writeStream(u"huge", patternBytes(7'400'000, 5));
             r.writeStream(u"small", patternBytes(10, 6));
         }},
    };
    return cases;
}

class WrittenByUs : public ::testing::TestWithParam<WrittenCase> {};

// Writes the row to a scratch file and compares olefile's dump of it, made by the helper script,
// with the listing of the builder that produced it. The test skips when no python with olefile is
// found.
TEST_P(WrittenByUs, OlefileReadsIt) {
    const std::string python = pythonWithOlefile();
    if (python.empty()) GTEST_SKIP() << "python3 with olefile is not installed";
    const WrittenCase& c = GetParam();
    CompoundFileWriter writer;
    c.fill(writer.root());
    ScratchFolder folder;
    writer.commit(folder / "ours.cfb", WriteOptions{c.version});
    const std::string script = std::string(PARLAN_STORAGE_TEST_DIR) + "/olefile_dump.py";
    const CommandResult result = runProgram({python, script, (folder / "ours.cfb").string()});
    ASSERT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(sortedLines(result.output), listing(writer.root())) << c.name;
}

// Runs the same check through gsf_peer dump. PARLAN_GSF_PEER is empty when the peer was not built,
// which skips the test.
TEST_P(WrittenByUs, LibgsfReadsIt) {
    const std::string peer = PARLAN_GSF_PEER;
    if (peer.empty()) GTEST_SKIP() << "libgsf development files are not installed";
    const WrittenCase& c = GetParam();
    CompoundFileWriter writer;
    c.fill(writer.root());
    ScratchFolder folder;
    writer.commit(folder / "ours.cfb", WriteOptions{c.version});
    const CommandResult result = runProgram({peer, "dump", (folder / "ours.cfb").string()});
    ASSERT_EQ(result.status, 0) << c.name;
    EXPECT_EQ(sortedLines(result.output), listing(writer.root())) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Storage, WrittenByUs, ::testing::ValuesIn(writtenCases()),
                         [](const auto& row) {
                             // Parameter names may hold only letters, digits and underscores, so
                             // every other character becomes '_', e.g. "version 4" gives
                             // "version_4".
                             std::string n = row.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

// Mirrors the tree into a folder (for libgsf to pack) and into our writer (for the expectation).
struct Tree {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;  // "a/b/c" -> bytes
    std::vector<std::string> folders;
};

// Builds file sizes from 0 to 100000 around the sector and mini-cutoff boundaries, 150 files in
// one folder, a nested folder, an empty folder and a folder with a non-ASCII UTF-8 name.
Tree sampleTree() {
    Tree t;
    int seed = 0;
    for (const std::size_t size : {0, 1, 63, 64, 65, 4095, 4096, 5000, 100000})
        t.files.emplace_back("s" + std::to_string(size), patternBytes(size, ++seed));
    t.folders = {"Words", "Words/Inner", "Empty", "\xc3\x84rger"};
    for (int i = 0; i < 150; ++i)
        t.files.emplace_back("Words/w" + std::to_string(i),
                             patternBytes(static_cast<std::size_t>(i) * 11, i));
    t.files.emplace_back("Words/Inner/deep", patternBytes(3000, 99));
    t.files.emplace_back("\xc3\x84rger/page", patternBytes(10, 98));
    return t;
}

TEST(WrittenByLibgsf, OurReaderReadsIt) {
    const std::string peer = PARLAN_GSF_PEER;
    if (peer.empty()) GTEST_SKIP() << "libgsf development files are not installed";
    const Tree tree = sampleTree();
    ScratchFolder folder;
    const auto source = folder / "tree";
    std::filesystem::create_directories(source);
    CompoundFileWriter expected;
    for (const std::string& f : tree.folders) {
        std::filesystem::create_directories(source / f);
        StorageBuilder s = expected.root();
        std::size_t at = 0;
        // Opens each path component in turn. For "Words/Inner", the first pass finds slash 5 and
        // opens "Words", and the next pass gets npos clamped to 11 and opens "Inner". at then
        // becomes 12, which ends the loop.
        while (at <= f.size()) {
            const std::size_t slash = std::min(f.find('/', at), f.size());
            s = s.openOrCreateStorage(text::toUtf16(f.substr(at, slash - at)));
            at = slash + 1;
        }
    }
    for (const auto& [name, bytes] : tree.files) {
        std::ofstream(source / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        StorageBuilder s = expected.root();
        std::size_t at = 0;
        // Finds each folder component of name; the folder loop above must already have made them,
        // since findStorage's result is dereferenced. For "Words/Inner/deep", the walk finds
        // Words, then Inner, and the stream "deep" is written there.
        for (std::size_t slash; (slash = name.find('/', at)) != std::string::npos; at = slash + 1)
            s = *s.findStorage(text::toUtf16(name.substr(at, slash - at)));
        s.writeStream(text::toUtf16(name.substr(at)), bytes);
    }
    struct Case {
        std::string name;
        std::string sectorSize;
        int version;
    };
    for (const Case& c :
         std::vector<Case>{{"512-byte sectors", "512", 3}, {"4096-byte sectors", "4096", 4}}) {
        const auto file = folder / ("gsf-" + c.sectorSize + ".cfb");
        ASSERT_EQ(runProgram({peer, "make", file.string(), source.string(), c.sectorSize}).status,
                  0)
            << c.name;
        const CompoundFile read = CompoundFile::open(file);
        EXPECT_EQ(read.majorVersion(), c.version) << c.name;
        EXPECT_EQ(listing(read), listing(expected.root())) << c.name;
        // These names differ in case from "Words" and "w149", so this check passes only if lookup
        // ignores case. The stream holds 149 * 11 = 1639 bytes with seed 149.
        EXPECT_EQ(read.root().storage(u"words").readStream(u"W149"), patternBytes(149 * 11, 149))
            << c.name;
        // Loading for a change and writing again keeps everything.
        const CompoundFileWriter rewritten = CompoundFileWriter::load(read);
        // Loads libgsf's file into our writer, serialises it again and reads it back; the listing
        // must stay unchanged.
        EXPECT_EQ(listing(CompoundFile::fromBytes(rewritten.toBytes())), listing(expected.root()))
            << c.name;
    }
}

}  // namespace
}  // namespace parlan::storage::test
