// A QPM file written by an independent compound-file implementation (libgsf) reads through Tqpm.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/qpm/reader/qpm.h"
#include "engine/qpm/reader/qpm_writer.h"
#include "platform/text/utf.h"
#include "storage_test_support.h"
#include "tests/support/scratch_folder.h"

namespace parlan::qpm {
namespace {

using test::ScratchFolder;

// Writes the bytes as they are, replacing any earlier content of the file.
void putFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> bytesOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(QpmByLibgsf, TqpmReadsIt) {
    // The path of the peer program that uses libgsf; an empty value means it could not be built,
    // and the test is skipped.
    const std::string peer = PARLAN_GSF_PEER;
    if (peer.empty()) GTEST_SKIP() << "libgsf development files are not installed";
    ScratchFolder folder;
    // A folder laid out as the storages and streams the file should hold: tree/storage/stream for
    // each stream, "_images" for pictures.
    const auto tree = folder / "tree";
    std::filesystem::create_directories(tree / "_images");
    std::filesystem::create_directories(tree / "go");
    std::filesystem::create_directories(tree / "Run");

    // Each compressed text stream as the format has it, with its size line.
    std::vector<std::u16string> sizes;
    // Deflates the encoded lines into the stream's place in the tree. The size line records the
    // inflated byte count in the "storage;stream=size" form; for the root, storage is empty and
    // the line begins with ";".
    const auto text = [&](const std::string& storageName, const std::string& stream,
                          const std::vector<std::u16string>& lines) {
        const std::vector<std::uint8_t> plain = EncodeTextStream(lines);
        putFile(tree / storageName / stream, Deflate(plain));
        sizes.push_back(
            text::toUtf16(storageName + ";" + stream + "=" + std::to_string(plain.size())));
    };
    const std::u16string goPast = u"<HTML><BODY>went<IMG SRC=\"lexmon5qpm0.png\"></BODY></HTML>";
    text("", ".header",
         {u"AUTHOR=A", u"SIL=tst", u"NAME=Test \u00e9", u"DESCRIPTION=<HTML></HTML>"});
    // The tense number is written as "07" but must read back as 7.
    text("", ".tenses", {u"0:Present", u"07:Past"});
    // The index is written as Run, go, but the checks below expect go at 0 and Run at 1.
    text("", ".index", {u"Run", u"go"});
    text("go", "0", {u"<p>go</p>"});
    text("go", "7", {goPast});
    text("Run", "0", {u"<p>run</p>"});
    putFile(tree / ".sizes", EncodeTextStream(sizes));
    // A ".compress" stream of "YES" is what Compressed() must report as true.
    putFile(tree / ".compress", EncodeTextStream({u"YES"}));
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', 1, 2, 3};
    putFile(tree / "_images" / "lexmon5qpm0.png", png);

    // Each tree is packed with 512-byte and 4096-byte sectors, the two sizes the compound file
    // format allows.
    for (const std::string bb : {"512", "4096"}) {
        const auto file = folder / ("gsf-" + bb + ".qpm");
        ASSERT_EQ(
            storage::test::runProgram({peer, "make", file.string(), tree.string(), bb}).status, 0);
        const Tqpm qpm(file.string());
        EXPECT_TRUE(qpm.Compressed()) << bb;
        EXPECT_EQ(qpm.HeaderValue(u"name"), u"Test \u00e9") << bb;
        ASSERT_EQ(qpm.WordCount(), 2) << bb;
        EXPECT_EQ(qpm.WordAt(0), u"go") << bb;
        EXPECT_EQ(qpm.WordAt(1), u"Run") << bb;
        EXPECT_EQ(qpm.TenseNumber(1), 7) << bb;
        EXPECT_EQ(qpm.TenseName(1), u"Past") << bb;
        // The page is found through the tense number 7 read from the list, not through its index
        // 1.
        EXPECT_EQ(qpm.ReadNumberedText(u"go", qpm.TenseNumber(1)), goPast + u"\r\n") << bb;
        // The page lies under the storage "Run", yet it is read as "run".
        EXPECT_EQ(qpm.ReadNumberedText(u"run", 0), u"<p>run</p>\r\n") << bb;
        const auto html = folder / ("html" + bb);
        std::filesystem::create_directories(html);
        // The picture named in the page's IMG tag must be copied out of "_images" into the folder,
        // byte for byte.
        qpm.ExtractPictures(goPast, html.string() + "/");
        EXPECT_EQ(bytesOf(html / "lexmon5qpm0.png"), png) << bb;
    }
}

}  // namespace
}  // namespace parlan::qpm
