// The reader keeps its file open between reads: what it reads must still be what is on disk now,
// and the open file must cost one descriptor, whatever happens to the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/qpm/reader/qpm.h"
#include "engine/qpm/reader/qpm_writer.h"
#include "platform/text/utf.h"
#include "tests/support/scratch_folder.h"

namespace parlan::qpm {
namespace {

using test::ScratchFolder;

namespace fs = std::filesystem;

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t openDescriptors() {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator("/proc/self/fd"), fs::directory_iterator()));
}

// What a version of the file holds: the page of go for tense 0 and the picture lexmon5qpm0.gif.
struct Version {
    std::u16string page;
    std::vector<std::uint8_t> picture;
};

void writeVersion(const fs::path& path, const Version& v, bool compressed) {
    if (compressed) {
        QpmContent content;
        content.header = {u"NAME=Test"};
        content.tenses = {u"0:t"};
        content.words = {u"go"};
        content.pages = {{u"go", 0, v.page}};
        content.pictures = {{u"lexmon5qpm0.gif", v.picture}};
        WriteQpmFile(path.string(), content);
        return;
    }
    QpmWriter writer;
    writer.AddPicture(u"lexmon5qpm0.gif", v.picture);
    writer.WriteStream(u"", u".header", {u"NAME=Test"}, false);
    writer.WriteStream(u"", u".tenses", {u"0:t"}, false);
    writer.WriteStream(u"", u".index", {u"go"}, false);
    writer.WriteText(u"go", u"0", v.page, false);
    writer.Commit(path.string());
}

// The page and the picture as the reader gives them now.
Version readVersion(const Tqpm& qpm, const ScratchFolder& folder) {
    const fs::path out = folder / "html";
    fs::create_directories(out);
    fs::remove(out / "lexmon5qpm0.gif");
    qpm.ExtractPicture(u"lexmon5qpm0.gif", out.string() + "/");
    std::u16string page = qpm.ReadNumberedText(u"go", 0);
    return {std::move(page), fs::exists(out / "lexmon5qpm0.gif") ? bytesOf(out / "lexmon5qpm0.gif")
                                                                 : std::vector<std::uint8_t>{}};
}

void expectVersion(const Version& got, const Version& want, const std::string& name) {
    EXPECT_EQ(text::toUtf8(got.page), text::toUtf8(want.page + u"\r\n")) << name;
    EXPECT_EQ(got.picture, want.picture) << name;
}

const Version kFirst{u"<p>go</p>", {'G', 'I', 'F', '1'}};

TEST(TqpmOpenFile, ReadsTheFileThatIsThereNow) {
    enum class Change { RenamedOver, WrittenInPlace };
    struct Case {
        std::string name;
        bool compressed;
        Change change;
        Version next;
    };
    // Pages are decoded with the sizes read at creation, so a compressed page keeps its length.
    const std::vector<Case> cases = {
        {"renamed over, compressed, page of the same length",
         true,
         Change::RenamedOver,
         {u"<p>GO</p>", {'G', 'I', 'F', '2', '2'}}},
        {"renamed over, uncompressed, longer page",
         false,
         Change::RenamedOver,
         {u"<p>went on</p>", {'G', 'I', 'F', '3'}}},
        {"written in place, uncompressed, longer page",
         false,
         Change::WrittenInPlace,
         {u"<p>gone on and on</p>", {'G', 'I', 'F', '4', '4', '4'}}},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const fs::path path = folder / "lang.qpm";
        writeVersion(path, kFirst, c.compressed);
        const Tqpm qpm(path.string());
        expectVersion(readVersion(qpm, folder), kFirst, c.name + ", before");

        struct stat before {};
        ASSERT_EQ(::stat(path.c_str(), &before), 0);
        const fs::path next = folder / "next.qpm";
        writeVersion(next, c.next, c.compressed);
        if (c.change == Change::RenamedOver) {
            fs::rename(next, path);
        } else {
            const std::vector<std::uint8_t> bytes = bytesOf(next);
            std::ofstream(path, std::ios::binary | std::ios::trunc)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            struct stat after {};
            ASSERT_EQ(::stat(path.c_str(), &after), 0);
            ASSERT_EQ(after.st_ino, before.st_ino) << c.name << ": not the same file";
        }
        expectVersion(readVersion(qpm, folder), c.next, c.name);
        // The lists read at creation stay as they were.
        EXPECT_EQ(qpm.WordCount(), 1) << c.name;
    }
}

TEST(TqpmOpenFile, FileThatIsGoneReadsAsAMissingFile) {
    struct Case {
        std::string name;
        std::function<void(const fs::path&)> remove;
    };
    const std::vector<Case> cases = {
        {"deleted", [](const fs::path& p) { fs::remove(p); }},
        {"renamed away", [](const fs::path& p) { fs::rename(p, p.string() + ".old"); }},
        {"replaced by a file that is no compound file",
         [](const fs::path& p) {
             test::writeFile(p.string() + ".txt", std::string(2000, 'x'));
             fs::rename(p.string() + ".txt", p);
         }},
    };
    for (const Case& c : cases) {
        ScratchFolder folder;
        const fs::path path = folder / "lang.qpm";
        writeVersion(path, kFirst, true);
        const std::size_t descriptors = openDescriptors();
        {
            const Tqpm qpm(path.string());
            expectVersion(readVersion(qpm, folder), kFirst, c.name + ", before");
            c.remove(path);

            // Quiet wherever a missing file was quiet: empty page and text, the list as it was,
            // no picture and no error.
            EXPECT_EQ(readVersion(qpm, folder).page, u"") << c.name;
            EXPECT_FALSE(fs::exists(folder / "html" / "lexmon5qpm0.gif")) << c.name;
            EXPECT_EQ(qpm.ReadText(u"", u".header"), u"") << c.name;
            std::vector<std::u16string> list = {u"as it was"};
            qpm.ReadStream(u"", u".index", list);
            EXPECT_EQ(list, std::vector<std::u16string>{u"as it was"}) << c.name;
            EXPECT_EQ(qpm.WordCount(), 1) << c.name;
            // The file it had open is let go, so a deleted file's space is not held.
            EXPECT_EQ(openDescriptors(), descriptors) << c.name;

            // Once a file is back, it reads again.
            const Version back{u"<p>ba</p>", {'B', 'A', 'C', 'K'}};
            writeVersion(path, back, true);
            expectVersion(readVersion(qpm, folder), back, c.name + ", back");
        }
        EXPECT_EQ(openDescriptors(), descriptors) << c.name;
    }
}

TEST(TqpmOpenFile, OneDescriptorPerReaderHoweverManyReads) {
    ScratchFolder folder;
    const fs::path path = folder / "lang.qpm";
    writeVersion(path, kFirst, true);
    const std::size_t descriptors = openDescriptors();
    {
        const Tqpm missing((folder / "absent.qpm").string());
        EXPECT_EQ(missing.ReadNumberedText(u"go", 0), u"");
        EXPECT_EQ(openDescriptors(), descriptors);
    }
    {
        const Tqpm qpm(path.string());
        EXPECT_EQ(openDescriptors(), descriptors + 1);
        for (int i = 0; i < 200; ++i) {
            // Now and then a new file takes the name: the old one must be closed, not leaked.
            if (i % 40 == 39) writeVersion(path, kFirst, true);
            expectVersion(readVersion(qpm, folder), kFirst, "read " + std::to_string(i));
            EXPECT_EQ(qpm.ReadText(u"", u".header"), u"NAME=Test");
        }
        EXPECT_EQ(openDescriptors(), descriptors + 1);
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(TqpmOpenFile, ReopensOnceItsCachesPassTheirCap) {
    // Uncompressed pages just below the mini-stream cutoff: each read keeps the page's directory
    // entry and the owners of its sixty-odd mini sectors, about 3 KB, so some thousands of
    // pages take the open file's caches well past the cap.
    constexpr int kWords = 9000;
    const auto wordOf = [](int w) { return u"w" + text::toUtf16(std::to_string(w)); };
    const auto pageOf = [](const std::u16string& word) {
        std::u16string page = u"<p>" + word + u"</p>";
        page.resize(1900, static_cast<char16_t>(u'a' + word.size() % 26));
        return page + word;
    };
    ScratchFolder folder;
    const fs::path path = folder / "big.qpm";
    {
        QpmWriter writer;
        std::vector<std::u16string> words;
        for (int w = 0; w < kWords; ++w) {
            words.push_back(wordOf(w));
            writer.WriteText(words.back(), u"0", pageOf(words.back()), false);
        }
        writer.WriteStream(u"", u".header", {u"NAME=Test"}, false);
        writer.WriteStream(u"", u".tenses", {u"0:t"}, false);
        writer.WriteStream(u"", u".index", words, false);
        writer.Commit(path.string());
    }
    const std::size_t descriptors = openDescriptors();
    {
        const Tqpm qpm(path.string());
        std::size_t highest = 0;
        std::size_t reopened = 0;
        std::size_t previous = qpm.OpenFileCacheBytes();
        // Twice round: the second round reads every page again through a file opened anew.
        for (int round = 0; round < 2; ++round) {
            for (int w = 0; w < kWords; ++w) {
                const std::u16string word = wordOf(w);
                ASSERT_EQ(qpm.ReadNumberedText(word, 0), pageOf(word) + u"\r\n")
                    << "round " << round << ", word " << w;
                const std::size_t now = qpm.OpenFileCacheBytes();
                if (now < previous) {
                    ++reopened;
                    EXPECT_EQ(openDescriptors(), descriptors + 1) << "after the reopen at " << w;
                }
                highest = std::max(highest, now);
                previous = now;
            }
        }
        EXPECT_GE(reopened, 1u);
        // The cap is checked before each read, so one read's growth may lie beyond it.
        EXPECT_LE(highest, kMaxOpenFileCacheBytes + (std::size_t{1} << 20));
        EXPECT_EQ(openDescriptors(), descriptors + 1);
        EXPECT_EQ(qpm.ReadText(u"", u".header"), u"NAME=Test");
    }
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST(TqpmOpenFile, ReadsFromSeveralThreadsAtOnce) {
    QpmContent content;
    content.header = {u"NAME=Test"};
    content.tenses = {u"0:a", u"1:b"};
    for (int w = 0; w < 300; ++w) {
        const std::u16string word = u"w" + text::toUtf16(std::to_string(w));
        content.words.push_back(word);
        for (int t = 0; t < 2; ++t)
            content.pages.push_back(
                {word, t, u"<p>" + word + u" " + text::toUtf16(std::to_string(t)) + u"</p>"});
    }
    ScratchFolder folder;
    const std::string path = (folder / "many.qpm").string();
    WriteQpmFile(path, content);
    const Tqpm qpm(path);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            // Each thread starts elsewhere, so they fill the open file's caches side by side.
            for (std::size_t k = 0; k < 3 * content.pages.size(); ++k) {
                const QpmPage& page = content.pages[(k + t * 31) % content.pages.size()];
                if (qpm.ReadNumberedText(page.word, page.tense) != page.html + u"\r\n") ++wrong;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace parlan::qpm
