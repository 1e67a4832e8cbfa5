// The streaming writer against the in-memory one: the same sequence of writes, replacements
// included, must give the same tree of storages and streams, read back by our reader and by the
// independent peers.

#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>

#include "cfb_probe.h"
#include "platform/storage/compound_file.h"
#include "platform/storage/compound_file_stream_writer.h"
#include "platform/storage/compound_file_writer.h"
#include "storage_test_support.h"

namespace parlan::storage::test {
namespace {

// One step of a write script, replayed on both writers: the parent is reached by opening or
// creating each storage of path in turn, then name is either opened or created as a storage or
// written as a stream holding bytes, which generatedOps leaves empty for storage steps.
struct Op {
    std::vector<std::u16string> path;  // storages from the root down to the parent
    std::u16string name;
    bool storage = false;
    std::vector<std::uint8_t> bytes;
};

// Replays the script on the in-memory tree; each op begins its walk again at root, so ops depend
// on one another only through what earlier ops left in the tree.
void apply(StorageBuilder root, const std::vector<Op>& ops) {
    for (const Op& op : ops) {
        StorageBuilder at = root;
        for (const std::u16string& step : op.path) at = at.openOrCreateStorage(step);
        if (op.storage) {
            at.openOrCreateStorage(op.name);
        } else {
            at.writeStream(op.name, op.bytes);
        }
    }
}

// Same replay on the streaming writer, which names storages by StorageId values instead of builder
// objects; each op starts again from kRoot and takes the id returned for each step of its path.
void apply(CompoundFileStreamWriter& writer, const std::vector<Op>& ops) {
    for (const Op& op : ops) {
        CompoundFileStreamWriter::StorageId at = CompoundFileStreamWriter::kRoot;
        for (const std::u16string& step : op.path) at = writer.openOrCreateStorage(at, step);
        if (op.storage) {
            writer.openOrCreateStorage(at, op.name);
        } else {
            writer.writeStream(at, op.name, op.bytes);
        }
    }
}

// Names from a small pool in changing letter case, so elements are replaced often: streams by
// streams, storages by streams and streams by storages, with whatever lay below them.
std::vector<Op> generatedOps(std::uint32_t seed, int count, std::size_t largest) {
    // Seeded, so a given seed yields the same script on every run and a failing row can be rerun
    // as it was.
    std::mt19937 random(seed);
    // Gives 0 to n-1 from the next draw, e.g. pick(6) == 0 on about one draw in six.
    const auto pick = [&random](int n) { return static_cast<int>(random() % n); };
    const std::vector<std::u16string> pool = {u"alpha", u"Beta", u"gamma", u"d",   u"\u00e9t\u00e9",
                                              u"0",     u"12",   u"x y",   u"word"};
    // Upper-cases each ASCII unit with a chance of one half and leaves the others, so u"alpha" may
    // come out as u"AlPhA"; as the last test in this file shows, names that differ only in ASCII
    // case address the same element, so these respellings replace elements instead of adding new
    // ones.
    const auto spelled = [&](const std::u16string& name) {
        std::u16string out = name;
        for (char16_t& c : out)
            if (c < 0x80 && pick(2) == 0) c = static_cast<char16_t>(std::toupper(c));
        return out;
    };
    const std::vector<std::size_t> sizes = {0, 1, 63, 64, 65, 511, 512, 513, 4095, 4096, 4097};
    std::vector<Op> ops;
    for (int i = 0; i < count; ++i) {
        Op op;
        // Parents are zero to two storages deep and drawn only from the first four pool names, so
        // paths collide and earlier storages are reopened or replaced.
        const int depth = pick(3);
        for (int d = 0; d < depth; ++d) op.path.push_back(spelled(pool[pick(4)]));
        op.name = spelled(pool[pick(static_cast<int>(pool.size()))]);
        // About one op in six makes a storage; the rest write streams.
        op.storage = pick(6) == 0;
        if (!op.storage) {
            // One stream in three takes a size from the list above, which sits on and one beside
            // 64, 512 and 4096; the others are uniform from 0 to largest inclusive.
            const std::size_t size = pick(3) == 0 ? sizes[pick(static_cast<int>(sizes.size()))]
                                                  : random() % (largest + 1);
            // The content seed comes from the same generator, so the bytes too follow from the
            // case seed alone.
            op.bytes = patternBytes(size, random());
        }
        ops.push_back(std::move(op));
    }
    return ops;
}

// One parameter row: a readable name, the script, and the major version handed to WriteOptions, 3
// unless a row says otherwise.
struct StreamCase {
    std::string name;
    std::vector<Op> ops;
    int version = 3;
};

// Lets googletest print a row by its name instead of dumping the whole script when a test fails.
void PrintTo(const StreamCase& c, std::ostream* os) {
    *os << c.name;
}

// Appends the decimal digits of n to prefix; the digits are ASCII, so widening each char is exact,
// e.g. (u"w", 42) gives u"w42".
std::u16string numbered(const char16_t* prefix, int n) {
    std::u16string out(prefix);
    for (const char c : std::to_string(n)) out.push_back(static_cast<char16_t>(c));
    return out;
}

std::vector<Op> manyWords() {
    // Enough small streams that the mini stream reaches the file in several runs.
    std::vector<Op> ops;
    // 300 storages w0 to w299 with five streams 0 to 4 each, 1500 streams in all, sized 100 + 37t
    // + w, so from 100 bytes (w0/0) to 547 bytes (w299/4); the seed 7w + t differs for every
    // stream because t stays below 7.
    for (int w = 0; w < 300; ++w)
        for (int t = 0; t < 5; ++t)
            ops.push_back(Op{
                {numbered(u"w", w)},
                numbered(u"", t),
                false,
                patternBytes(100 + 37 * static_cast<std::size_t>(t) + static_cast<std::size_t>(w),
                             static_cast<std::uint32_t>(w * 7 + t))});
    return ops;
}

const std::vector<StreamCase>& streamCases() {
    // Built once on the first call; ValuesIn reads the rows from it when the suite is
    // instantiated.
    static const std::vector<StreamCase> cases = {
        {"nothing written", {}},
        {"small streams with replacements", generatedOps(1, 200, 3000)},
        {"mixed sizes with replacements", generatedOps(2, 300, 20000)},
        {"large streams only", generatedOps(3, 60, 60000)},
        {"version 4", generatedOps(4, 200, 20000), 4},
        {"many words", manyWords()},
        {"stream that needs a DIFAT sector",
         {Op{{}, u"huge", false, patternBytes(7'400'000, 5)},
          Op{{u"after"}, u"small", false, patternBytes(10, 6)}}},
    };
    return cases;
}

class StreamWriter : public ::testing::TestWithParam<StreamCase> {
protected:
    // Writes the case with both writers; answers the streamed file and the in-memory tree.
    std::filesystem::path writeBoth(CompoundFileWriter& inMemory) {
        const StreamCase& c = GetParam();
        // The in-memory tree is built first; the streamed file is written independently from the
        // same script, so neither writer sees the other's result.
        apply(inMemory.root(), c.ops);
        std::filesystem::path path = folder_ / "streamed.cfb";
        // The row's version goes to the streaming writer here; the in-memory writer only gets one
        // when it is serialised, as in the table-mark test.
        CompoundFileStreamWriter streamed(path, WriteOptions{c.version});
        apply(streamed, c.ops);
        // Without commit nothing reaches path, as NothingReachesTheTargetBeforeCommit shows.
        streamed.commit();
        return path;
    }

    // googletest makes a fresh fixture for every test, and with it a fresh ScratchFolder, so
    // streamed.cfb is written anew for each row.
    ScratchFolder folder_;
};

// Reads the streamed file back with our own reader and requires the requested major version and
// the same listing as the in-memory tree.
TEST_P(StreamWriter, GivesTheTreeOfTheInMemoryWriter) {
    CompoundFileWriter inMemory;
    const std::filesystem::path path = writeBoth(inMemory);
    const CompoundFile file = CompoundFile::open(path);
    EXPECT_EQ(file.majorVersion(), GetParam().version) << GetParam().name;
    EXPECT_EQ(listing(file), listing(inMemory.root())) << GetParam().name;
}

TEST_P(StreamWriter, OlefileReadsIt) {
    // An empty result means no python with olefile was found, and the test is skipped rather than
    // failed.
    const std::string python = pythonWithOlefile();
    if (python.empty()) GTEST_SKIP() << "python3 with olefile is not installed";
    CompoundFileWriter inMemory;
    const std::filesystem::path path = writeBoth(inMemory);
    const std::string script = std::string(PARLAN_STORAGE_TEST_DIR) + "/olefile_dump.py";
    // The peer dumps the tree of the file; its output, once sorted, must equal the listing of the
    // in-memory tree.
    const CommandResult result = runProgram({python, script, path.string()});
    // ASSERT stops here, since the output of a failed run is not a listing worth comparing.
    ASSERT_EQ(result.status, 0) << GetParam().name;
    EXPECT_EQ(sortedLines(result.output), listing(inMemory.root())) << GetParam().name;
}

TEST_P(StreamWriter, LibgsfReadsIt) {
    // Empty when no libgsf peer program was configured for the build.
    const std::string peer = PARLAN_GSF_PEER;
    if (peer.empty()) GTEST_SKIP() << "libgsf development files are not installed";
    CompoundFileWriter inMemory;
    const std::filesystem::path path = writeBoth(inMemory);
    const CommandResult result = runProgram({peer, "dump", path.string()});
    ASSERT_EQ(result.status, 0) << GetParam().name;
    EXPECT_EQ(sortedLines(result.output), listing(inMemory.root())) << GetParam().name;
}

// Where the FAT marks a sector as the FAT's own or the DIFAT's when it is not, or fails to mark
// one that is; empty when every mark is right. Lenient readers, ours and the peers among them,
// read a file whose marks are wrong all the same, so only this looks at them.
std::string tableMarkFault(const std::vector<std::uint8_t>& bytes) {
    constexpr std::uint32_t kFatMark = 0xFFFFFFFD;
    constexpr std::uint32_t kDifatMark = 0xFFFFFFFC;
    const CfbProbe probe(bytes);
    std::map<std::uint32_t, std::uint32_t> marks;
    // Every sector the probe reports as holding the FAT must carry the FAT mark.
    for (const std::uint32_t sector : probe.fatSectors()) marks[sector] = kFatMark;
    // The header word at 0x44 is taken as the first DIFAT sector and the word at 0x48 as the
    // number of DIFAT sectors.
    std::uint32_t difat = get32At(bytes, 0x44);
    // Walks that many DIFAT sectors, each naming the next in its last four bytes; a sector already
    // entered as a FAT sector is overwritten with the DIFAT mark.
    for (std::uint32_t n = get32At(bytes, 0x48); n > 0; --n) {
        marks[difat] = kDifatMark;
        difat = get32At(bytes, probe.sectorOffset(difat) + probe.sectorSize() - 4);
    }
    // Counts the sectors after the header, which takes one sector's worth of bytes: a 5120-byte
    // file with 512-byte sectors has 10 - 1 = 9 sectors, numbered 0 to 8.
    const auto sectors = static_cast<std::uint32_t>(bytes.size() / probe.sectorSize() - 1);
    for (std::uint32_t sector = 0; sector < sectors; ++sector) {
        const std::uint32_t entry = probe.fatEntry(sector);
        const auto wanted = marks.find(sector);
        const bool marked = entry == kFatMark || entry == kDifatMark;
        // A sector outside the map is at fault if it carries either mark; a sector in the map is
        // at fault unless it carries exactly its own mark, so a FAT sector marked as DIFAT fails
        // too.
        if (wanted == marks.end() ? marked : entry != wanted->second)
            return "sector " + std::to_string(sector) + " has FAT entry " + std::to_string(entry);
    }
    return {};
}

TEST_P(StreamWriter, BothWritersMarkTheTablesOwnSectors) {
    CompoundFileWriter inMemory;
    const std::filesystem::path path = writeBoth(inMemory);
    std::ifstream in(path, std::ios::binary);
    // Reads the whole streamed file with istreambuf_iterator, so no byte is skipped as whitespace.
    const std::vector<std::uint8_t> streamed{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(tableMarkFault(streamed), "") << GetParam().name << " (streamed)";
    // The in-memory writer serialises with the row's version, so both files are checked under the
    // same version.
    EXPECT_EQ(tableMarkFault(inMemory.toBytes(WriteOptions{GetParam().version})), "")
        << GetParam().name << " (in memory)";
}

INSTANTIATE_TEST_SUITE_P(Storage, StreamWriter, ::testing::ValuesIn(streamCases()),
                         [](const auto& row) {
                             std::string n = row.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

TEST(StreamWriterFile, NothingReachesTheTargetBeforeCommit) {
    ScratchFolder folder;
    const std::filesystem::path path = folder / "file.cfb";
    {
        // No commit in this scope: the writer is destroyed with its work abandoned.
        CompoundFileStreamWriter writer(path);
        writer.writeStream(CompoundFileStreamWriter::kRoot, u"data", patternBytes(9000, 1));
        // Even after 9000 bytes have been written, the target does not exist yet.
        EXPECT_FALSE(std::filesystem::exists(path));
    }
    // Abandoned: neither the target nor the temporary is left.
    EXPECT_TRUE(std::filesystem::is_empty(folder.path()));
}

TEST(StreamWriterFile, CommitReplacesAnOlderFile) {
    ScratchFolder folder;
    const std::filesystem::path path = folder / "file.cfb";
    CompoundFileWriter old;
    old.root().writeStream(u"old", patternBytes(10, 1));
    // The old file comes from the in-memory writer, so the file being replaced was made by the
    // other implementation.
    old.commit(path);
    CompoundFileStreamWriter writer(path);
    writer.writeStream(CompoundFileStreamWriter::kRoot, u"new", patternBytes(20, 2));
    // commit replaces the whole older file instead of merging into it, so its stream old is gone.
    writer.commit();
    const CompoundFile file = CompoundFile::open(path);
    EXPECT_FALSE(file.root().hasStream(u"old"));
    EXPECT_EQ(file.root().readStream(u"new"), patternBytes(20, 2));
    // Once committed, the writer refuses further writes with StorageError.
    EXPECT_THROW(writer.writeStream(CompoundFileStreamWriter::kRoot, u"late", {}), StorageError);
}

TEST(StreamWriterFile, RefusesNamesTheDirectoryCannotHold) {
    struct Row {
        const char* name;
        std::u16string element;
    };
    const Row rows[] = {
        {"empty", u""},         {"32 units", std::u16string(32, u'a')},
        {"backslash", u"a\\b"}, {"slash", u"a/b"},
        {"colon", u"a:b"},      {"exclamation mark", u"a!b"},
    };
    ScratchFolder folder;
    CompoundFileStreamWriter writer(folder / "file.cfb");
    for (const Row& row : rows) {
        // Each name is refused both as a storage and as a stream.
        EXPECT_THROW(writer.openOrCreateStorage(CompoundFileStreamWriter::kRoot, row.element),
                     StorageError)
            << row.name;
        EXPECT_THROW(writer.writeStream(CompoundFileStreamWriter::kRoot, row.element, {}),
                     StorageError)
            << row.name;
    }
    // A refused name leaves the writer usable.
    writer.writeStream(CompoundFileStreamWriter::kRoot, std::u16string(31, u'a'), {});
    writer.commit();
    // Exactly one child: none of the twelve refused calls left an element behind.
    EXPECT_EQ(CompoundFile::open(folder / "file.cfb").root().children().size(), 1u);
}

TEST(StreamWriterFile, AStorageReplacedByAStreamCannotBeWrittenInto) {
    ScratchFolder folder;
    CompoundFileStreamWriter writer(folder / "file.cfb");
    // The storage gets a child before it is replaced, so the element being replaced is not empty.
    const auto storage = writer.openOrCreateStorage(CompoundFileStreamWriter::kRoot, u"Word");
    writer.writeStream(storage, u"0", patternBytes(100, 1));
    // WORD differs from Word only in ASCII case, so it replaces the storage with a stream.
    writer.writeStream(CompoundFileStreamWriter::kRoot, u"WORD", patternBytes(5000, 2));
    // The id of the replaced storage no longer names a storage, so writing through it throws.
    EXPECT_THROW(writer.writeStream(storage, u"1", {}), StorageError);
    // Lookup also ignores ASCII case, and finds no storage under a third spelling either.
    EXPECT_FALSE(writer.findStorage(CompoundFileStreamWriter::kRoot, u"word"));
    writer.commit();
    const CompoundFile file = CompoundFile::open(folder / "file.cfb");
    // The stream is read back under yet another spelling.
    EXPECT_EQ(file.root().readStream(u"word"), patternBytes(5000, 2));
}

}  // namespace
}  // namespace parlan::storage::test
