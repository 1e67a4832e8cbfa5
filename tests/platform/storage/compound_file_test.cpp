/*
 * Tests the compound file reader and writer from outside. Files are built with CompoundFileWriter,
 * turned into bytes or committed to disk, read back with CompoundFile, and compared by listing.
 * CfbProbe reads the raw layout to check tree shape and to rewrite chosen bytes. Round-trip cases
 * cover sizes near the mini stream, mini sector and sector limits, both major versions,
 * DIFAT-sized files and scattered chains. Other groups cover case-insensitive names, changing and
 * committing files, and opening. Damaged files must fail only with a StorageError that names the
 * file and the damaged part.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>

#include "cfb_probe.h"
#include "platform/storage/compound_file.h"
#include "platform/storage/compound_file_writer.h"
#include "platform/storage/element_name.h"
#include "platform/text/utf.h"
#include "storage_test_support.h"

namespace parlan::storage::test {
namespace {

// A path that cannot be opened yields an empty vector, because both iterators then compare equal
// at once.
std::vector<std::uint8_t> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// numbered(u"s", 42) gives u"s42". The digits are ASCII, so each char maps directly to one UTF-16
// unit.
std::u16string numbered(const char16_t* prefix, int n) {
    std::u16string out(prefix);
    for (const char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
    return out;
}

// ---------------------------------------------------------------------------------------------
// Round trips

struct RoundTripCase {
    std::string name;
    // Receives the root builder of a fresh writer and fills it.
    std::function<void(StorageBuilder)> fill;
    // Major version written through WriteOptions; it also sets the expected sector size below.
    int version = 3;
};

// Parameterised failures name the row instead of dumping its bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os) {
    *os << c.name;
}

// Each stream is named after its size, e.g. 4096 becomes "s4096". Seeds count up from 1, so
// contents differ. A size repeated in one call names the same stream again.
void streamsOfSizes(StorageBuilder root, std::initializer_list<std::size_t> sizes) {
    std::uint32_t seed = 1;
    for (const std::size_t size : sizes)
        root.writeStream(numbered(u"s", static_cast<int>(size)), patternBytes(size, seed++));
}

// Adds 300 streams of 100 bytes and 50 storages, each holding streams of 0, 700 and 1400 bytes.
// That makes 500 entries below the root; with 512-byte sectors and four entries per sector, the
// directory alone needs over 125 sectors.
void manyEntries(StorageBuilder root) {
    for (int i = 0; i < 300; ++i) root.writeStream(numbered(u"stream", i), patternBytes(100, i));
    for (int i = 0; i < 50; ++i) {
        StorageBuilder inner = root.openOrCreateStorage(numbered(u"word", i));
        for (int t = 0; t < 3; ++t)
            inner.writeStream(numbered(u"", t), patternBytes(static_cast<std::size_t>(t) * 700, i));
    }
}

// Built once. Each row's name also becomes its test name after sanitising.
const std::vector<RoundTripCase>& roundTripCases() {
    static const std::vector<RoundTripCase> cases = {
        {"empty file", [](StorageBuilder) {}},
        {"one tiny stream", [](StorageBuilder r) { r.writeStream(u"a", patternBytes(1, 7)); }},
        {"empty stream and empty storage",
         [](StorageBuilder r) {
             r.writeStream(u"empty", {});
             r.openOrCreateStorage(u"nothing");
             // The zero-length stream sits one level down, inside a storage that is otherwise
             // empty.
             r.openOrCreateStorage(u"holder").writeStream(u"zero", {});
         }},
        {"around the mini stream cutoff",
         [](StorageBuilder r) {
             // Per the chain handling in scatterSectors, 4095 bytes stays in the mini stream,
             // while 4096 and up go to regular sectors.
             streamsOfSizes(r, {4095, 4096, 4097});
         }},
        {"around mini sector boundaries",
         [](StorageBuilder r) {
             // With 64-byte mini sectors these sizes need one, one, two, two, two and three mini
             // sectors.
             streamsOfSizes(r, {63, 64, 65, 127, 128, 129});
         }},
        {"around sector boundaries",
         [](StorageBuilder r) {
             // 4608 is exactly nine 512-byte sectors and 8192 sixteen, so each size sits just
             // below, at or just above a sector boundary.
             streamsOfSizes(r, {4607, 4608, 4609, 8192, 8193});
         }},
        {"nested storages",
         [](StorageBuilder r) {
             StorageBuilder a = r.openOrCreateStorage(u"a");
             StorageBuilder b = a.openOrCreateStorage(u"b");
             // Three storages deep. At 5000 bytes the deepest stream needs regular sectors rather
             // than the mini stream.
             b.openOrCreateStorage(u"c").writeStream(u"deep", patternBytes(5000, 3));
             b.writeStream(u"mid", patternBytes(300, 4));
             a.writeStream(u"top", patternBytes(10, 5));
         }},
        {"directory, mini FAT and mini stream span many sectors", manyEntries},
        {"version 4 with mixed sizes",
         [](StorageBuilder r) {
             // In version 4 a 40000-byte stream fills ten 4096-byte sectors. The size 0 case
             // checks an empty stream there.
             streamsOfSizes(r, {0, 1, 4095, 4096, 40000});
             manyEntries(r.openOrCreateStorage(u"many"));
         },
         4},
    };
    return cases;
}

class RoundTrip : public ::testing::TestWithParam<RoundTripCase> {};

// Listings alone are compared first; the loop below then also checks sibling order at the root.
void expectSameFile(CompoundFileWriter& writer, const CompoundFile& file, const std::string& row) {
    EXPECT_EQ(listing(file), listing(writer.root())) << row;
    // Children come back in directory order.
    std::vector<std::u16string> written;
    std::vector<std::u16string> read;
    for (const auto& e : writer.root().children()) written.push_back(e.name);
    for (const auto& e : file.root().children()) read.push_back(e.name);
    EXPECT_EQ(read, written) << row;
}

TEST_P(RoundTrip, ReadsBackWhatWasWritten) {
    const RoundTripCase& c = GetParam();
    CompoundFileWriter writer;
    c.fill(writer.root());
    const WriteOptions options{c.version};
    const std::vector<std::uint8_t> bytes = writer.toBytes(options);
    // The file must be a whole number of sectors: 512 bytes for version 3, 4096 for version 4.
    ASSERT_EQ(bytes.size() % (c.version == 3 ? 512 : 4096), 0u) << c.name;

    const CompoundFile inMemory = CompoundFile::fromBytes(bytes, c.name);
    EXPECT_EQ(inMemory.majorVersion(), c.version) << c.name;
    expectSameFile(writer, inMemory, c.name);
    // Checks the directory trees on the raw bytes, independently of the reader.
    EXPECT_EQ(CfbProbe(bytes).checkTrees(), "") << c.name;

    ScratchFolder folder;
    writer.commit(folder / "file.cfb", options);
    // Committing with the same options must put exactly the bytes toBytes produced onto disk.
    EXPECT_EQ(readFile(folder / "file.cfb"), bytes) << c.name;
    expectSameFile(writer, CompoundFile::open(folder / "file.cfb"), c.name);
}

// Test names allow only letters, digits and '_', so "empty file" becomes "empty_file".
INSTANTIATE_TEST_SUITE_P(Storage, RoundTrip, ::testing::ValuesIn(roundTripCases()),
                         [](const auto& row) {
                             std::string n = row.param.name;
                             std::replace_if(
                                 n.begin(), n.end(), [](char ch) { return !std::isalnum(ch); },
                                 '_');
                             return n;
                         });

// Large enough that the FAT outgrows the 109 slots of the header: one and then two DIFAT sectors.
TEST(RoundTripLarge, StreamsThatNeedDifatSectors) {
    struct Case {
        std::string name;
        std::size_t size;
        std::uint32_t difatSectors;
    };
    // With 512-byte sectors one FAT sector maps 128 sectors, so the header's 109 slots cover
    // 7,143,424 bytes. 7,400,000 bytes needs about 114 FAT sectors, which fits in one 127-slot
    // DIFAT sector. 16,300,000 bytes needs about 250, which overflows into a second.
    const std::vector<Case> cases = {
        {"one DIFAT sector", 7'400'000, 1},
        {"two DIFAT sectors", 16'300'000, 2},
    };
    for (const Case& c : cases) {
        CompoundFileWriter writer;
        writer.root().writeStream(u"big", patternBytes(c.size, 9));
        writer.root().writeStream(u"small", patternBytes(300, 10));
        writer.root().openOrCreateStorage(u"sub").writeStream(u"x", patternBytes(6000, 11));
        const std::vector<std::uint8_t> bytes = writer.toBytes();
        // The header field at 0x48 counts DIFAT sectors and the one at 0x2C counts FAT sectors.
        EXPECT_EQ(get32At(bytes, 0x48), c.difatSectors) << c.name;
        EXPECT_GT(get32At(bytes, 0x2C), 109u) << c.name;
        const CompoundFile file = CompoundFile::fromBytes(bytes, c.name);
        EXPECT_EQ(file.root().streamSize(u"big"), c.size) << c.name;
        EXPECT_EQ(file.root().readStream(u"big"), writer.root().streamData(u"big")) << c.name;
        EXPECT_EQ(listing(file), listing(writer.root())) << c.name;
    }
}

// Writers may scatter a chain over the file. Moving every sector but the FAT to a random place
// (and following the links) must not change what the file holds.
std::vector<std::uint8_t> scatterSectors(const std::vector<std::uint8_t>& bytes,
                                         std::uint32_t seed) {
    const CfbProbe probe(bytes);
    const std::uint32_t ss = probe.sectorSize();
    // Counts sectors after the header: a 64,512-byte file of 512-byte sectors has 125.
    const auto count = static_cast<std::uint32_t>(bytes.size() / ss - 1);
    std::vector<std::uint32_t> movable;
    std::vector<std::uint32_t> place(count);
    for (std::uint32_t s = 0; s < count; ++s) {
        place[s] = s;
        const std::uint32_t link = probe.fatEntry(s);
        // 0xFFFFFFFD and 0xFFFFFFFC mark FAT and DIFAT sectors in the format. Leaving them in
        // place keeps the header's FAT list, and the probe's FAT offsets, valid for the scattered
        // file.
        if (link != 0xFFFFFFFD && link != 0xFFFFFFFC) movable.push_back(s);
    }
    std::vector<std::uint32_t> shuffled = movable;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(seed));
    // place stays a permutation: each movable sector gets a distinct movable slot, so no sector
    // overwrites another.
    for (std::size_t i = 0; i < movable.size(); ++i) place[movable[i]] = shuffled[i];
    // Numbers at or above count, such as 0xFFFFFFFE (end of chain) or 0xFFFFFFFF (free), pass
    // through unchanged.
    const auto moved = [&](std::uint32_t v) { return v < count ? place[v] : v; };

    std::vector<std::uint8_t> out = bytes;
    // Links that name sectors: header fields, chain starts in the directory, the FAT itself.
    put32At(out, 0x30, moved(get32At(bytes, 0x30)));
    put32At(out, 0x3C, moved(get32At(bytes, 0x3C)));
    for (std::uint32_t id = 0; id < probe.entryCount(); ++id) {
        const RawEntry e = probe.entry(id);
        // Only chains in regular sectors are remapped: the mini stream of the type 5 entry, and
        // type 2 streams of 4096 bytes or more. Smaller streams start at a mini sector number,
        // which refers to a place inside the mini stream and must not change.
        if (e.type == 5 || (e.type == 2 && e.size >= 4096))
            put32At(out, probe.entryOffset(id) + 0x74, moved(e.start));
    }
    std::vector<std::uint8_t> scattered = out;
    // Copies from out rather than bytes, so directory sectors carry their rewritten start fields
    // to their new place.
    for (const std::uint32_t s : movable)
        std::copy_n(out.begin() + static_cast<std::ptrdiff_t>(probe.sectorOffset(s)), ss,
                    scattered.begin() + static_cast<std::ptrdiff_t>(probe.sectorOffset(place[s])));
    // Each link is read from the untouched base through the probe. It is then written to the FAT
    // slot for sector s's new place, pointing at the new place of its successor.
    for (std::uint32_t s = 0; s < count; ++s) {
        const std::uint32_t link = probe.fatEntry(s);
        put32At(scattered, probe.fatEntryOffset(place[s]), moved(link));
    }
    return scattered;
}

TEST(RoundTripScattered, ChainsThatJumpAroundReadTheSame) {
    struct Case {
        std::string name;
        std::function<void(StorageBuilder)> fill;
        int version;
    };
    const std::vector<Case> cases = {
        {"many entries", manyEntries, 3},
        {"large streams",
         [](StorageBuilder r) {
             streamsOfSizes(r, {4096, 70000, 300000});
             manyEntries(r.openOrCreateStorage(u"many"));
         },
         3},
        {"version 4", manyEntries, 4},
    };
    for (const Case& c : cases) {
        CompoundFileWriter writer;
        c.fill(writer.root());
        const std::vector<std::uint8_t> bytes = writer.toBytes(WriteOptions{c.version});
        for (std::uint32_t seed = 1; seed <= 3; ++seed) {
            const std::vector<std::uint8_t> scattered = scatterSectors(bytes, seed);
            // A shuffle that left every sector in place would prove nothing.
            ASSERT_NE(scattered, bytes) << c.name;
            // The reader must follow the remapped links and find the same elements and contents.
            EXPECT_EQ(listing(CompoundFile::fromBytes(scattered)), listing(writer.root()))
                << c.name << ", seed " << seed;
            // Loading and writing again lays the chains out in order once more.
            EXPECT_EQ(CompoundFileWriter::load(CompoundFile::fromBytes(scattered))
                          .toBytes(WriteOptions{c.version}),
                      bytes)
                << c.name << ", seed " << seed;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Element names

TEST(ElementNames, DirectoryOrder) {
    struct Case {
        std::string name;
        std::u16string a, b;
        int sign;
    };
    // "_" (0x5F) against "b" upper-cased to "B" (0x42) gives a positive sign. Lower-casing would
    // compare 0x5F with 0x62 and give a negative one.
    const std::vector<Case> cases = {
        {"shorter name first", u"zz", u"AAA", -1},
        {"case ignored", u"abc", u"ABC", 0},
        {"compared upper-cased, not lower-cased", u"_", u"b", 1},
        {"letters outside ASCII ignore case", u"\u00e4rger", u"\u00c4RGER", 0},
        {"Greek sigma", u"\u03c3", u"\u03a3", 0},
        {"different letters", u"abd", u"ABC", 1},
    };
    for (const Case& c : cases) {
        const int got = compareElementNames(c.a, c.b);
        // Reduces any comparison result to -1, 0 or 1 before matching the expected sign.
        EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.name;
        EXPECT_EQ(sameElementName(c.a, c.b), c.sign == 0) << c.name;
    }
}

TEST(ElementNames, LookupsIgnoreCase) {
    CompoundFileWriter writer;
    StorageBuilder root = writer.root();
    // Names run from Word0 to Word199, so "word200" below must be missing.
    for (int i = 0; i < 200; ++i) root.writeStream(numbered(u"Word", i), patternBytes(5, i));
    root.openOrCreateStorage(u"\u00c4rger").writeStream(u"Page", patternBytes(50, 1));
    const CompoundFile file = CompoundFile::fromBytes(writer.toBytes());
    const Storage r = file.root();

    struct Case {
        std::string name;
        std::u16string query;
        bool stream, storage;
    };
    const std::vector<Case> cases = {
        {"exact", u"Word17", true, false},
        {"upper case", u"WORD17", true, false},
        {"lower case", u"word199", true, false},
        {"storage in other case", u"\u00e4RGER", false, true},
        {"missing", u"word200", false, false},
        {"empty name", u"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(r.hasStream(c.query), c.stream) << c.name;
        EXPECT_EQ(r.hasStorage(c.query), c.storage) << c.name;
        // The writer's builder must answer lookups with the same case rules as the file read back.
        EXPECT_EQ(root.hasStream(c.query), c.stream) << c.name;
        EXPECT_EQ(root.findStorage(c.query).has_value(), c.storage) << c.name;
    }
    EXPECT_EQ(r.readStream(u"WORD5"), patternBytes(5, 5));
    EXPECT_EQ(r.storage(u"\u00e4rger").readStream(u"page"), patternBytes(50, 1));
    // find returns the stored spelling, not the spelling of the query.
    EXPECT_EQ(r.find(u"word5")->name, u"Word5");
}

TEST(ElementNames, InvalidNamesAreRefused) {
    struct Case {
        std::string name;
        std::u16string element;
    };
    const std::vector<Case> cases = {
        {"empty", u""},
        {"32 characters", std::u16string(32, u'x')},
        {"backslash", u"a\\b"},
        {"slash", u"a/b"},
        {"colon", u"a:b"},
        {"exclamation mark", u"a!b"},
        {"NUL", std::u16string(u"a\0b", 3)},
    };
    for (const Case& c : cases) {
        CompoundFileWriter writer;
        EXPECT_FALSE(elementNameProblem(c.element).empty()) << c.name;
        EXPECT_THROW(writer.root().writeStream(c.element, {1}), StorageError) << c.name;
        EXPECT_THROW(writer.root().openOrCreateStorage(c.element), StorageError) << c.name;
        // A refused name must leave the builder without any new child.
        EXPECT_TRUE(writer.root().children().empty()) << c.name;
    }
    CompoundFileWriter writer;
    // 31 characters is the longest accepted name: the 64-byte field before offset 0x40 holds 32
    // UTF-16 units, one of them the terminator.
    writer.root().writeStream(std::u16string(31, u'x'), {1});
    const CompoundFile file = CompoundFile::fromBytes(writer.toBytes());
    EXPECT_TRUE(file.root().hasStream(std::u16string(31, u'X')));
}

TEST(ElementNames, ErrorNamesFileAndElement) {
    CompoundFileWriter writer;
    try {
        writer.root().writeStream(u"a/b", {});
        FAIL() << "no error";
    } catch (const StorageError& e) {
        // A writer that was never loaded from or committed to a path reports this placeholder as
        // its file.
        EXPECT_EQ(e.file(), "<new compound file>");
        EXPECT_NE(e.part().find("a/b"), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------------------------------------
// Changing an existing file

TEST(Modify, LoadReplaceAddRemoveAndCommit) {
    ScratchFolder folder;
    const auto path = folder / "file.cfb";
    {
        CompoundFileWriter writer;
        writer.root().writeStream(u"Keep", patternBytes(100, 1));
        writer.root().writeStream(u"Change", patternBytes(5000, 2));
        StorageBuilder sub = writer.root().openOrCreateStorage(u"Sub");
        sub.writeStream(u"inner", patternBytes(10, 3));
        writer.root().openOrCreateStorage(u"Gone").writeStream(u"x", patternBytes(10, 4));
        writer.commit(path);
    }
    {
        CompoundFileWriter writer = CompoundFileWriter::load(path);
        StorageBuilder root = writer.root();
        root.writeStream(u"CHANGE", patternBytes(20, 5));  // same element, other spelling
        root.writeStream(u"Added", patternBytes(4096, 6));
        // remove reports whether something went away. Case is ignored, so "gone" removes "Gone".
        EXPECT_TRUE(root.remove(u"gone"));
        EXPECT_FALSE(root.remove(u"never there"));
        // Opens the existing "Sub" in another spelling and keeps its stream "inner".
        root.openOrCreateStorage(u"sub").writeStream(u"second", patternBytes(30, 7));
        writer.commit(path);
    }
    const CompoundFile file = CompoundFile::open(path);
    const Storage root = file.root();
    std::vector<std::u16string> names;
    for (const auto& e : root.children()) names.push_back(e.name);
    // Directory order puts shorter names first: Sub (3), Keep (4), Added (5), CHANGE (6). CHANGE
    // keeps the spelling of its latest write.
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Sub", u"Keep", u"Added", u"CHANGE"}));
    EXPECT_EQ(root.readStream(u"keep"), patternBytes(100, 1));
    EXPECT_EQ(root.readStream(u"change"), patternBytes(20, 5));
    EXPECT_EQ(root.readStream(u"added"), patternBytes(4096, 6));
    EXPECT_FALSE(root.find(u"Gone"));
    EXPECT_EQ(root.storage(u"SUB").readStream(u"inner"), patternBytes(10, 3));
    EXPECT_EQ(root.storage(u"SUB").readStream(u"second"), patternBytes(30, 7));
    // The four root children plus Sub's two streams.
    EXPECT_EQ(listing(file).size(), 6u);
}

TEST(Modify, CreateReplacesAnElementOfTheOtherKind) {
    CompoundFileWriter writer;
    StorageBuilder root = writer.root();
    root.openOrCreateStorage(u"x").writeStream(u"inner", {1, 2});
    root.writeStream(u"X", {3});  // a stream replaces the storage
    EXPECT_TRUE(root.hasStream(u"x"));
    EXPECT_FALSE(root.findStorage(u"x"));
    root.openOrCreateStorage(u"x");  // and a storage replaces the stream
    EXPECT_FALSE(root.hasStream(u"x"));
    ASSERT_TRUE(root.findStorage(u"x"));
    EXPECT_TRUE(root.findStorage(u"x")->children().empty());
    // Opening an existing storage keeps what it holds.
    root.openOrCreateStorage(u"x").writeStream(u"kept", {4});
    EXPECT_TRUE(root.openOrCreateStorage(u"X").hasStream(u"kept"));
    EXPECT_EQ(root.children().size(), 1u);
}

TEST(Modify, CommitIsAtomicAndKeepsTheFileMode) {
    ScratchFolder folder;
    const auto path = folder / "file.cfb";
    CompoundFileWriter writer;
    writer.root().writeStream(u"a", patternBytes(10, 1));
    writer.commit(path);
    // Sets a mode that the second commit must carry over to the file that replaces this one.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    writer.root().writeStream(u"b", patternBytes(10, 2));
    writer.commit(path);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // Only the file itself is left: the temporary file was renamed onto it.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()),
                            std::filesystem::directory_iterator()),
              1);
    EXPECT_TRUE(CompoundFile::open(path).root().hasStream(u"b"));

    // A commit into a folder that does not exist must throw without creating the folder.
    EXPECT_THROW(writer.commit(folder / "missing" / "file.cfb"), StorageError);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(Modify, LoadingSomethingElseFails) {
    ScratchFolder folder;
    // The text is longer than a 512-byte header, so the refusal must come from the content, not
    // from the length.
    std::ofstream(folder / "text.txt")
        << "not a compound file, but longer than a header. " + std::string(600, 'x');
    EXPECT_THROW(CompoundFileWriter::load(folder / "text.txt"), StorageError);
    EXPECT_THROW(CompoundFileWriter::load(folder / "absent.cfb"), StorageError);
    // A path naming a directory must also be refused.
    EXPECT_THROW(CompoundFile::open(folder.path()), StorageError);
}

TEST(Open, ReadOnlyFileReadsFully) {
    ScratchFolder folder;
    const auto path = folder / "file.cfb";
    CompoundFileWriter writer;
    manyEntries(writer.root());
    writer.commit(path);
    // Removing write permission shows that opening and reading need only read access.
    ASSERT_EQ(::chmod(path.c_str(), 0444), 0);
    const CompoundFile file = CompoundFile::open(path);
    EXPECT_EQ(listing(file), listing(writer.root()));
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
}

TEST(Open, StampTellsWhetherThePathStillNamesTheOpenedFile) {
    ScratchFolder folder;
    const auto path = folder / "file.cfb";
    CompoundFileWriter writer;
    writer.root().writeStream(u"a", {1});
    writer.commit(path);
    const CompoundFile file = CompoundFile::open(path);
    ASSERT_TRUE(file.stamp().has_value());
    // Right after opening, the file's stamp equals the stamp of its path.
    EXPECT_EQ(file.stamp(), stampOf(path));
    // A commit renames a new file over the name.
    writer.root().writeStream(u"a", {2});
    writer.commit(path);
    ASSERT_TRUE(stampOf(path).has_value());
    // The path now names the renamed new file, so its stamp differs from the one the open file
    // holds.
    EXPECT_NE(file.stamp(), stampOf(path));
    std::filesystem::remove(path);
    EXPECT_EQ(stampOf(path), std::nullopt);
    // A file built from bytes has no path and hence no stamp.
    EXPECT_EQ(CompoundFile::fromBytes(writer.toBytes()).stamp(), std::nullopt);
}

TEST(Open, CacheGrowsOnlyWithWhatIsReadForTheFirstTime) {
    CompoundFileWriter writer;
    for (int i = 0; i < 40; ++i) {
        StorageBuilder storage = writer.root().openOrCreateStorage(numbered(u"s", i));
        // Each storage holds one mini-stream-sized stream and one regular-sector stream, so both
        // kinds of reads fill the cache.
        storage.writeStream(u"small", patternBytes(100, static_cast<std::uint32_t>(i)));
        storage.writeStream(u"large", patternBytes(5000, static_cast<std::uint32_t>(i)));
    }
    const CompoundFile file = CompoundFile::fromBytes(writer.toBytes());
    const auto readAll = [&file](int first, int last) {
        for (int i = first; i < last; ++i) {
            const Storage storage = file.root().storage(numbered(u"s", i));
            storage.readStream(u"small");
            storage.readStream(u"large");
        }
    };
    const std::size_t opened = file.cacheBytes();
    readAll(0, 1);
    const std::size_t one = file.cacheBytes();
    EXPECT_GT(one, opened);
    readAll(0, 1);
    // Reading the same streams again must not grow the cache.
    EXPECT_EQ(file.cacheBytes(), one);
    readAll(0, 40);
    const std::size_t all = file.cacheBytes();
    EXPECT_GT(all, one);
    readAll(0, 40);
    EXPECT_EQ(file.cacheBytes(), all);
}

TEST(Open, HandlesOutliveTheFileObject) {
    std::optional<Storage> inner;
    {
        CompoundFileWriter writer;
        writer.root().openOrCreateStorage(u"s").writeStream(u"t", {9, 8, 7});
        const CompoundFile file = CompoundFile::fromBytes(writer.toBytes());
        // The handle is copied out before the writer and the file are destroyed at the end of the
        // block.
        inner = file.root().storage(u"s");
    }
    EXPECT_EQ(inner->readStream(u"t"), (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_EQ(inner->path(), std::vector<std::u16string>{u"s"});
    EXPECT_THROW(inner->readStream(u"missing"), StorageError);
    // "t" is a stream, so asking for it as a storage throws.
    EXPECT_THROW(inner->storage(u"t"), StorageError);
}

// A storage whose tree is one long chain, each entry the right child of the one before (a valid
// if unbalanced tree): every name is still found, in either case, and a missing one is not.
TEST(Open, NamesInALongUnbalancedTreeAreFound) {
    CompoundFileWriter writer;
    StorageBuilder root = writer.root();
    std::vector<std::u16string> names;
    for (int i = 0; i < 300; ++i) {
        // Names run from pic0 to pic299, with lengths 4 to 6, so directory order differs from
        // plain text order.
        names.push_back(u"pic" + text::toUtf16(std::to_string(i)));
        root.writeStream(names.back(), patternBytes(static_cast<std::size_t>(i % 7 + 1), i));
    }
    std::vector<std::uint8_t> bytes = writer.toBytes();
    const CfbProbe probe(bytes);
    std::vector<std::uint32_t> ids;
    ids.reserve(names.size());
    for (const std::u16string& name : names) ids.push_back(probe.findEntry(name));
    // Orders entry ids by directory order, e.g. pic9 before pic10 because shorter names come
    // first.
    std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
        return compareElementNames(probe.entry(a).name, probe.entry(b).name) < 0;
    });
    // Writes little-endian into bytes, which the probe also reads by reference. The edits touch
    // only link fields, so entry offsets and names the probe reports stay the same.
    const auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<std::uint8_t>(v >> (8 * k));
    };
    // The root's child becomes the entry with the smallest name.
    put32(probe.entryOffset(0) + 0x4C, ids.front());
    for (std::size_t k = 0; k < ids.size(); ++k) {
        put32(probe.entryOffset(ids[k]) + 0x44, 0xFFFFFFFF);
        // Each entry loses its left child and takes the next larger name as its right child; the
        // last entry gets 0xFFFFFFFF. Colors are left as written.
        put32(probe.entryOffset(ids[k]) + 0x48, k + 1 < ids.size() ? ids[k + 1] : 0xFFFFFFFF);
    }
    const CompoundFile file = CompoundFile::fromBytes(bytes);
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::u16string upper = upperElementName(names[i]);
            EXPECT_EQ(file.root().readStream(round == 0 ? names[i] : upper),
                      patternBytes(i % 7 + 1, static_cast<std::uint32_t>(i)))
                << text::toUtf8(names[i]);
        }
        // pic300 is one past the last name. "pic" is a prefix of every name but not itself a name.
        EXPECT_FALSE(file.root().find(u"pic300").has_value());
        EXPECT_FALSE(file.root().hasStream(u"pic"));
    }
    // All 300 rewired entries must still be visible as children.
    EXPECT_EQ(file.root().children().size(), names.size());
}

// ---------------------------------------------------------------------------------------------
// Damaged files

std::vector<std::uint8_t> damageBase() {
    CompoundFileWriter writer;
    StorageBuilder root = writer.root();
    // Three mini streams, one 60000-byte stream in regular sectors, and a storage holding one
    // stream of each kind: seven elements below the root.
    root.writeStream(u"mini", patternBytes(100, 1));
    root.writeStream(u"mini2", patternBytes(200, 2));
    root.writeStream(u"mini3", patternBytes(1000, 3));
    root.writeStream(u"big", patternBytes(60000, 4));
    StorageBuilder sub = root.openOrCreateStorage(u"sub");
    sub.writeStream(u"inner", patternBytes(10, 5));
    sub.writeStream(u"inner2", patternBytes(5000, 6));
    return writer.toBytes();
}

void put16At(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

// A damage is applied to a copy of the intact base, using the probe of that base. part is text the
// error's part must contain; an empty part matches any part.
struct DamageCase {
    std::string name;
    std::function<void(std::vector<std::uint8_t>&, const CfbProbe&)> damage;
    std::string part;  // expected in the error's part
};

std::vector<DamageCase> damageCases() {
    using B = std::vector<std::uint8_t>;
    // Looks names up with the probe's exact, case-sensitive match.
    const auto id = [](const CfbProbe& p, const char16_t* n) { return p.findEntry(n); };
    const auto entryField = [](const CfbProbe& p, std::uint32_t e, std::size_t field) {
        return p.entryOffset(e) + field;
    };
    return {
        {"bad signature", [](B& b, const CfbProbe&) { b[0] = 0; }, "header"},
        {"truncated header", [](B& b, const CfbProbe&) { b.resize(100); }, "header"},
        {"unknown version", [](B& b, const CfbProbe&) { put16At(b, 0x1A, 5); }, "header"},
        {"byte order", [](B& b, const CfbProbe&) { put16At(b, 0x1C, 0xFFFF); }, "header"},
        {"sector shift of the other version", [](B& b, const CfbProbe&) { put16At(b, 0x1E, 12); },
         "header"},
        {"mini sector shift", [](B& b, const CfbProbe&) { put16At(b, 0x20, 7); }, "header"},
        {"FAT count past the file", [](B& b, const CfbProbe&) { put32At(b, 0x2C, 0x10000000); },
         "header"},
        {"FAT sector outside the file", [](B& b, const CfbProbe&) { put32At(b, 0x4C, 0x00FFFFFF); },
         "DIFAT"},
        {"FAT sector listed twice",
         [](B& b, const CfbProbe&) {
             // Claims two FAT sectors and fills the second header slot with the first's number.
             put32At(b, 0x2C, 2);
             put32At(b, 0x50, get32At(b, 0x4C));
         },
         "DIFAT"},
        {"DIFAT ends before the FAT does", [](B& b, const CfbProbe&) { put32At(b, 0x2C, 110); },
         "DIFAT"},
        {"DIFAT sector outside the file",
         [](B& b, const CfbProbe&) {
             // 110 FAT sectors is one more than the header's 109 slots, so the reader must go to
             // the DIFAT sector named at 0x44.
             put32At(b, 0x2C, 110);
             put32At(b, 0x44, 0x00FFFFFF);
         },
         "DIFAT sector"},
        {"directory outside the file", [](B& b, const CfbProbe&) { put32At(b, 0x30, 0x00FFFFFF); },
         "directory"},
        {"directory chain loops",
         [](B& b, const CfbProbe& p) {
             const std::uint32_t first = get32At(b, 0x30);
             // The first directory sector's FAT link points back to itself.
             put32At(b, p.fatEntryOffset(first), first);
         },
         "directory"},
        {"root entry of the wrong type",
         [=](B& b, const CfbProbe& p) { b[entryField(p, 0, 0x42)] = 1; }, "directory entry 0"},
        {"second root entry",
         [=](B& b, const CfbProbe& p) { b[entryField(p, id(p, u"big"), 0x42)] = 5; },
         "directory entry"},
        {"unknown entry type",
         [=](B& b, const CfbProbe& p) { b[entryField(p, id(p, u"mini"), 0x42)] = 7; },
         "directory entry"},
        {"bad name length",
         [=](B& b, const CfbProbe& p) { put16At(b, entryField(p, id(p, u"mini2"), 0x40), 70); },
         "directory entry"},
        {"child outside the directory",
         [=](B& b, const CfbProbe& p) { put32At(b, entryField(p, 0, 0x4C), 5000); },
         "directory entry 5000"},
        {"invalid child number",
         [=](B& b, const CfbProbe& p) { put32At(b, entryField(p, 0, 0x4C), 0xFFFFFFFB); },
         "directory tree"},
        {"cycle in a tree",
         [=](B& b, const CfbProbe& p) {
             const std::uint32_t top = p.entry(0).child;
             // The right link of the root's top entry points back to that same entry.
             put32At(b, entryField(p, top, 0x48), top);
         },
         "directory tree"},
        {"storage contains itself",
         [=](B& b, const CfbProbe& p) {
             const std::uint32_t sub = id(p, u"sub");
             // sub's child field names sub itself.
             put32At(b, entryField(p, sub, 0x4C), sub);
         },
         "directory"},
        {"unused entry linked",
         [=](B& b, const CfbProbe& p) {
             const auto unused = static_cast<std::uint32_t>(p.entryCount() - 1);
             // Links the last slot of the directory as the left child of inner.
             put32At(b, entryField(p, id(p, u"inner"), 0x44), unused);
         },
         "directory tree"},
        {"two elements of one name",
         [=](B& b, const CfbProbe& p) {
             const std::size_t at = p.entryOffset(id(p, u"mini2"));
             const char16_t name[] = u"MINI";
             // Writes "MINI" with its NUL terminator over mini2's name and sets the length to 10
             // bytes. The result equals "mini" when case is ignored.
             for (std::size_t i = 0; i < 5; ++i) put16At(b, at + 2 * i, name[i]);
             put16At(b, at + 0x40, 10);
         },
         "directory tree"},
        {"stream size past the end",
         [=](B& b, const CfbProbe& p) {
             // A size far beyond the sectors that big's chain holds.
             put32At(b, entryField(p, id(p, u"big"), 0x78), 0x7FFFFFFF);
         },
         "stream \"big\""},
        {"stream chain loops",
         [=](B& b, const CfbProbe& p) {
             const std::uint32_t start = p.entry(id(p, u"big")).start;
             // Points the second sector's FAT link back to the first, relying on the writer laying
             // big's chain out in order.
             put32At(b, p.fatEntryOffset(start + 1), start);
         },
         "stream \"big\""},
        {"stream chain runs into a free sector",
         [=](B& b, const CfbProbe& p) {
             put32At(b, p.fatEntryOffset(p.entry(id(p, u"big")).start), 0xFFFFFFFF);
         },
         "stream \"big\""},
        {"stream chain ends early",
         [=](B& b, const CfbProbe& p) {
             // 60000 bytes need well over three 512-byte sectors, so ending the chain after three
             // leaves it short.
             put32At(b, p.fatEntryOffset(p.entry(id(p, u"big")).start + 2), 0xFFFFFFFE);
         },
         "stream \"big\""},
        {"stream chain leaves the file",
         [=](B& b, const CfbProbe& p) {
             put32At(b, p.fatEntryOffset(p.entry(id(p, u"big")).start), 0x00FFFFFF);
         },
         "stream \"big\""},
        {"two streams share sectors",
         [=](B& b, const CfbProbe& p) {
             // inner2's chain now starts on big's first sector.
             put32At(b, entryField(p, id(p, u"inner2"), 0x74), p.entry(id(p, u"big")).start);
         },
         "stream \"inner2\""},
        {"two streams share mini sectors",
         [=](B& b, const CfbProbe& p) {
             // mini2 now starts on mini's first mini sector.
             put32At(b, entryField(p, id(p, u"mini2"), 0x74), p.entry(id(p, u"mini")).start);
         },
         "stream \"mini2\""},
        {"mini sector outside the mini stream",
         [=](B& b, const CfbProbe& p) { put32At(b, entryField(p, id(p, u"mini"), 0x74), 100000); },
         "stream \"mini\""},
        {"mini FAT chain loops",
         [=](B& b, const CfbProbe& p) {
             const std::uint32_t start = p.entry(id(p, u"mini")).start;
             // The mini FAT entry of mini's first mini sector points back to itself, located in
             // the mini FAT sector named at 0x3C.
             put32At(b, p.sectorOffset(get32At(b, 0x3C)) + 4 * start, start);
         },
         "stream \"mini\""},
        {"mini FAT outside the file", [](B& b, const CfbProbe&) { put32At(b, 0x3C, 0x00FFFFFF); },
         "mini FAT"},
        {"mini stream size past the end",
         [=](B& b, const CfbProbe& p) { put32At(b, entryField(p, 0, 0x78), 0x7FFFFFF0); },
         "root entry"},
        {"mini stream chain loops",
         [=](B& b, const CfbProbe& p) {
             const std::uint32_t start = p.entry(0).start;
             // The FAT link of the mini stream's first sector points back to itself.
             put32At(b, p.fatEntryOffset(start), start);
         },
         "mini stream"},
        {"file cut in the middle of a stream",
         [=](B& b, const CfbProbe& p) {
             // Keeps only the first 1000 bytes from big's first sector on, cutting big and
             // everything after it.
             b.resize(p.sectorOffset(p.entry(id(p, u"big")).start) + 1000);
         },
         ""},
    };
}

TEST(Damage, EveryDamagedFileGivesAStorageError) {
    const std::vector<std::uint8_t> base = damageBase();
    // The intact base must list all seven elements without error.
    ASSERT_EQ(listing(CompoundFile::fromBytes(base)).size(), 7u);
    for (const DamageCase& c : damageCases()) {
        std::vector<std::uint8_t> bytes = base;
        // The probe reads the intact base, not the copy being damaged, so offsets stay right even
        // after a resize.
        c.damage(bytes, CfbProbe(base));
        try {
            // The error may come while opening or while listing; either satisfies the case.
            listing(CompoundFile::fromBytes(bytes, "damaged.cfb"));
            ADD_FAILURE() << c.name << ": no error";
        } catch (const StorageError& e) {
            EXPECT_EQ(e.file(), "damaged.cfb") << c.name;
            // rfind at position 0 tests only for a prefix: the message must begin with the file
            // name.
            EXPECT_EQ(std::string(e.what()).rfind("damaged.cfb: ", 0), 0u) << c.name;
            EXPECT_NE(e.part().find(c.part), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// A file stays open for many reads: a read that fails must leave the file as it found it, so
// asking again fails the same way rather than following what the failure left half done.
TEST(Damage, AFailedReadLeavesTheFileAsItWas) {
    const std::vector<std::uint8_t> base = damageBase();
    int failedAfterOpening = 0;
    for (const DamageCase& c : damageCases()) {
        std::vector<std::uint8_t> bytes = base;
        c.damage(bytes, CfbProbe(base));
        std::optional<CompoundFile> file;
        try {
            file.emplace(CompoundFile::fromBytes(bytes));
        } catch (const StorageError&) {
            continue;  // refused at opening: there is nothing to ask again
        }
        const auto errorOfListing = [&file]() -> std::string {
            try {
                listing(*file);
            } catch (const StorageError& e) {
                return e.what();
            }
            return "no error";
        };
        const std::string first = errorOfListing();
        EXPECT_NE(first, "no error") << c.name;
        // A second attempt must fail with the identical message, not a different error or none.
        EXPECT_EQ(errorOfListing(), first) << c.name;
        ++failedAfterOpening;
    }
    // More than ten cases must open and then fail later, or this test checks too little.
    EXPECT_GT(failedAfterOpening, 10);
}

// Every single-byte change in the header, FAT and directory either still reads or gives a
// StorageError; nothing else escapes.
TEST(Damage, SingleByteChangesInTheMetadata) {
    const std::vector<std::uint8_t> base = damageBase();
    const CfbProbe probe(base);
    std::vector<std::size_t> offsets;
    // The 512 header bytes, then the first 512 bytes of sector 0, then bytes 0x40 to 0x7F of each
    // directory entry: length, type, color, links, start and size, but not the name text.
    for (std::size_t i = 0; i < 512; ++i) offsets.push_back(i);
    for (std::size_t i = 0; i < 512; ++i) offsets.push_back(probe.sectorOffset(0) + i);
    for (std::uint32_t e = 0; e < probe.entryCount(); ++e)
        for (std::size_t i = 0x40; i < 128; ++i) offsets.push_back(probe.entryOffset(e) + i);
    for (const std::size_t at : offsets) {
        for (const std::uint8_t value :
             {std::uint8_t{0x00}, std::uint8_t{0x7F}, std::uint8_t{0xFF}}) {
            std::vector<std::uint8_t> bytes = base;
            // Each offset is tried with three values in turn, each on a fresh copy of the base.
            bytes[at] = value;
            try {
                listing(CompoundFile::fromBytes(bytes));
            } catch (const StorageError&) {
            } catch (const std::exception& e) {
                ADD_FAILURE() << "byte " << at << " = " << int{value} << ": " << e.what();
            }
        }
    }
}

}  // namespace
}  // namespace parlan::storage::test
