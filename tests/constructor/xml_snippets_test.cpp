// The snippets as text: the hexadecimal form of a file, the escaping, the two kinds of item,
// and that whatever an author types gives an element an XML parser reads back unchanged.

#include "constructor/xmlsnippets/XmlSnippets.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <QFile>
#include <QString>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "platform/xml/dom.h"
#include "tests/constructor/snippet_files.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

namespace fs = std::filesystem;

// Converts a filesystem path with Qt's file name decoding, so the code under test gets a path as
// Qt would hand it over.
QString qstr(const fs::path& path) {
    return QFile::decodeName(path.c_str());
}

// ---------------------------------------------------------------- FileToHex

TEST(XmlSnippets, FileToHexWritesTwoUpperCaseDigitsPerByte) {
    test::ScratchFolder folder("parlan-snippets");
    // More than one read's worth, so the pieces must join without a gap or an overlap.
    std::string large;
    // The pattern (i * 7 + i / 256) & 0xFF shifts every 256 bytes (byte 256 is 1793 & 0xFF = 0x01,
    // not 0x00), so a repeated or dropped block would change the hex.
    for (int i = 0; i < 70000; ++i) large += static_cast<char>((i * 7 + i / 256) & 0xFF);
    std::string every;
    // All 256 values, NUL included, so a zero byte must not end the conversion early.
    for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"three bytes", std::string("\x00\xAB\xFF", 3)},
        {"every byte value", every},
        {"a flag bitmap", test::bitmapFile(20, 14)},
        {"larger than one read", large},
    };
    for (const auto& c : cases) {
        const fs::path file = folder.write("file.bin", c.bytes);
        const QString hex = FileToHex(qstr(file));
        // Two characters per byte, so a three-byte file gives six.
        EXPECT_EQ(hex.size(), static_cast<qsizetype>(c.bytes.size()) * 2) << c.name;
        EXPECT_EQ(hex.toStdString(), test::upperHex(c.bytes)) << c.name;
    }
}

TEST(XmlSnippets, FileToHexIsEmptyWithoutAFileOfBytes) {
    test::ScratchFolder folder("parlan-snippets");
    // A folder with a picture's name, which must not be read as a file.
    fs::create_directories(folder / "folder.bmp");
    const struct {
        const char* name;
        QString path;
    } cases[] = {
        {"no path", QString()},
        {"missing file", qstr(folder / "missing.bmp")},
        {"empty file", qstr(folder.write("empty.bmp", ""))},
        {"a folder", qstr(folder / "folder.bmp")},
    };
    // Each of these gives an empty string and no exception.
    for (const auto& c : cases) EXPECT_EQ(FileToHex(c.path), QString()) << c.name;
}

TEST(XmlSnippets, FileToHexNamesAFileItCannotRead) {
    // The memory file of a process opens but refuses to be read at its start, for every user.
    const QString memory = QStringLiteral("/proc/self/mem");
    // Must throw std::runtime_error, and its message must name the path in double quotes.
    try {
        FileToHex(memory);
        ADD_FAILURE() << "no error reading " << memory.toStdString();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("\"/proc/self/mem\""), std::string::npos) << e.what();
    }
}

TEST(XmlSnippets, FileToHexNamesAFileItCannotOpen) {
    // The test relies on a refused open, which root does not get.
    if (geteuid() == 0) GTEST_SKIP() << "root opens a file without read permission";
    test::ScratchFolder folder("parlan-snippets");
    const fs::path locked = folder.write("locked.bmp", "BM");
    // Removing all permissions makes the open itself fail.
    fs::permissions(locked, fs::perms::none);
    try {
        FileToHex(qstr(locked));
        ADD_FAILURE() << "no error opening " << locked;
    } catch (const std::runtime_error& e) {
        // The message must contain the path; quotes are not required here.
        EXPECT_NE(std::string(e.what()).find(locked.string()), std::string::npos) << e.what();
    }
}

// ---------------------------------------------------------------- escaping

TEST(XmlSnippets, EscapingReplacesTheAmpersandFirst) {
    // Text content escapes &, < and >, and attributes also escape the double quote; neither
    // escapes the apostrophe. The reference case shows & goes first: "&lt;" becomes "&amp;lt;",
    // with no reference left unescaped.
    const struct {
        const char* name;
        QString text;
        QString content;
        QString attribute;
    } cases[] = {
        {"nothing to escape", QStringLiteral("plain 'text'"), QStringLiteral("plain 'text'"),
         QStringLiteral("plain 'text'")},
        {"every special character", QStringLiteral("a&b<c>d\"e"),
         QStringLiteral("a&amp;b&lt;c&gt;d\"e"), QStringLiteral("a&amp;b&lt;c&gt;d&quot;e")},
        {"a reference is escaped, not kept", QStringLiteral("&lt;&quot;"),
         QStringLiteral("&amp;lt;&amp;quot;"), QStringLiteral("&amp;lt;&amp;quot;")},
        {"line breaks stay", QStringLiteral("a\r\nb"), QStringLiteral("a\r\nb"),
         QStringLiteral("a\r\nb")},
        {"empty", QString(), QString(), QString()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(XmlEscapeText(c.text), c.content) << c.name;
        EXPECT_EQ(XmlEscapeAttribute(c.text), c.attribute) << c.name;
    }
}

// ---------------------------------------------------------------- picture items

TEST(XmlSnippets, FileExtensionFollowsTheLastSeparator) {
    // The extension runs from the last dot after the last '/', '\\' or ':', and includes that dot.
    // A name ending in a dot gives ".", and ".bmp" gives the whole name.
    const struct {
        const char* path;
        const char* extension;
    } cases[] = {
        {"PHOTO.JPG", ".JPG"},
        {"/home/a/map.Gif", ".Gif"},
        {"archive.tar.gz", ".gz"},
        {"/pictures.d/flag", ""},
        {"back\\slash.d\\flag", ""},
        {"drive:flag", ""},
        {"drive:flag.bmp", ".bmp"},
        {"trailing.", "."},
        {".bmp", ".bmp"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FileExtension(QString::fromUtf8(c.path)), QString::fromUtf8(c.extension))
            << c.path;
    }
}

TEST(XmlSnippets, OnlyA20By14BitmapFileIsAFlag) {
    // Only exactly 20 wide and 14 high counts; 14 by 20 fails. The extension after the last
    // separator must be .bmp in any case, so "x.bmp/flag" fails.
    const struct {
        int width;
        int height;
        const char* path;
        bool flag;
    } cases[] = {
        {20, 14, "/a/flag.bmp", true},   {20, 14, "FLAG.BMP", true},
        {20, 14, "flag.bMp", true},      {20, 14, "flag.png", false},
        {20, 14, "flag.bmp.png", false}, {20, 14, "x.bmp/flag", false},
        {14, 20, "flag.bmp", false},     {21, 14, "flag.bmp", false},
        {20, 13, "flag.bmp", false},     {0, 0, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsFlagPicture(QSize(c.width, c.height), QString::fromUtf8(c.path)), c.flag)
            << c.width << "x" << c.height << " " << c.path;
    }
}

TEST(XmlSnippets, PictureItems) {
    const struct {
        const char* name;
        QString path;
        bool flag;
        QString description;
        QString item;
    } cases[] = {
        {"flag: type only", QStringLiteral("/p/flag.bmp"), true, QStringLiteral("ignored"),
         QStringLiteral("<item type=\"flag\">00ABFF</item>")},
        {"format as cased", QStringLiteral("/p/map.Gif"), false,
         QStringLiteral("Map of the region"),
         QStringLiteral("<item format=\"Gif\" description=\"Map of the region\">00ABFF</item>")},
        {"upper-case extension", QStringLiteral("PHOTO.JPG"), false, QString(),
         QStringLiteral("<item format=\"JPG\" description=\"\">00ABFF</item>")},
        {"no extension", QStringLiteral("/p.d/picture"), false, QStringLiteral("P"),
         QStringLiteral("<item format=\"\" description=\"P\">00ABFF</item>")},
        {"description escaped", QStringLiteral("a.bmp"), false,
         QStringLiteral("Tom & \"Jerry\" <1>"),
         QStringLiteral("<item format=\"bmp\" description=\"Tom &amp; &quot;Jerry&quot; "
                        "&lt;1&gt;\">00ABFF</item>")},
        {"line breaks of the description kept", QStringLiteral("a.gif"), false,
         QStringLiteral("one\r\ntwo"),
         QStringLiteral("<item format=\"gif\" description=\"one\r\ntwo\">00ABFF</item>")},
        {"a file name cannot break the element", QStringLiteral("odd.g\"i&f"), false,
         QStringLiteral("D"),
         QStringLiteral("<item format=\"g&quot;i&amp;f\" description=\"D\">00ABFF</item>")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PictureSnippet(c.path, QStringLiteral("00ABFF"), c.flag, c.description), c.item)
            << c.name;
    }
}

// ---------------------------------------------------------------- extra-information items

TEST(XmlSnippets, ExtraInformationStaysOnOneLine) {
    // Each CR LF, lone LF or lone CR becomes one blank. Then each pair of blanks becomes one in a
    // single pass from the left: 3 blanks give 1 + 1 = 2, 4 give 2, and 5 give 3. So "a \r\nb"
    // becomes "a  b", then "a b".
    const struct {
        const char* name;
        QString text;
        QString oneLine;
    } cases[] = {
        {"two lines", QStringLiteral("a\r\nb"), QStringLiteral("a b")},
        {"two blanks become one", QStringLiteral("a  b"), QStringLiteral("a b")},
        {"three blanks become two", QStringLiteral("a   b"), QStringLiteral("a  b")},
        {"four blanks become two", QStringLiteral("a    b"), QStringLiteral("a  b")},
        {"five blanks become three", QStringLiteral("a     b"), QStringLiteral("a   b")},
        {"a line break beside a blank", QStringLiteral("a \r\nb"), QStringLiteral("a b")},
        {"an empty line between", QStringLiteral("a\r\n\r\nb"), QStringLiteral("a b")},
        {"lone LF and CR break lines too", QStringLiteral("a\nb\rc"), QStringLiteral("a b c")},
        {"trailing line break", QStringLiteral("a\r\n"), QStringLiteral("a ")},
        {"tabs stay", QStringLiteral("a\t\tb"), QStringLiteral("a\t\tb")},
        {"empty", QString(), QString()},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtraInfoText(c.text), c.oneLine) << c.name;
}

TEST(XmlSnippets, ExtraInformationItems) {
    // The header is escaped as an attribute and the text as content. Blanks are joined before
    // escaping, so "&  &" becomes "& &" and then "&amp; &amp;".
    const struct {
        const char* name;
        QString header;
        QString text;
        QString item;
    } cases[] = {
        {"two lines under a heading", QStringLiteral("Notes"), QStringLiteral("a\r\nb"),
         QStringLiteral("<item name=\"Notes\">a b</item>")},
        {"header escaped as an attribute", QStringLiteral("R&D \"<x>\""), QStringLiteral("t"),
         QStringLiteral("<item name=\"R&amp;D &quot;&lt;x&gt;&quot;\">t</item>")},
        {"text escaped as content", QStringLiteral("H"), QStringLiteral("1 < 2 & \"3\" > 0"),
         QStringLiteral("<item name=\"H\">1 &lt; 2 &amp; \"3\" &gt; 0</item>")},
        {"blanks joined before escaping", QStringLiteral("H"), QStringLiteral("&  &"),
         QStringLiteral("<item name=\"H\">&amp; &amp;</item>")},
        {"nothing typed", QString(), QString(), QStringLiteral("<item name=\"\"></item>")},
    };
    for (const auto& c : cases) EXPECT_EQ(ExtraInfoSnippet(c.header, c.text), c.item) << c.name;
}

// ---------------------------------------------------------------- what a parser reads

dom::Node parsed(const QString& snippet) {
    // Parses the snippet as a whole document, whose root element is the item itself.
    return dom::Document::parse(snippet.toStdString(), "snippet").root();
}

TEST(XmlSnippets, AParserReadsBackWhatTheAuthorTyped) {
    // Markup characters, text that looks like a reference, a CDATA end, a comment and non-ASCII
    // text must all read back from the parser exactly as typed.
    const QString texts[] = {
        QStringLiteral("<"),
        QStringLiteral("&"),
        QStringLiteral("\""),
        QStringLiteral("a < b & c > \"d\" 'e'"),
        QStringLiteral("&amp; &#60; ]]> <!-- x -->"),
        QStringLiteral("caf\u00e9 \u4e2d\u6587"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const dom::Node picture = parsed(
            PictureSnippet(QStringLiteral("m.a\"<&"), QStringLiteral("00ABFF"), false, text));
        EXPECT_EQ(picture.attribute("description"), text.toStdU16String());
        EXPECT_EQ(picture.attribute("format"), std::u16string(u"a\"<&"));
        EXPECT_EQ(picture.text(), u"00ABFF");

        const dom::Node extra = parsed(ExtraInfoSnippet(text, text));
        EXPECT_EQ(extra.attribute("name"), text.toStdU16String());
        EXPECT_EQ(extra.text(), text.toStdU16String());
    }
    // A flag item parses with type="flag" even with a description full of markup characters, since
    // that description is left out.
    EXPECT_EQ(parsed(PictureSnippet(QStringLiteral("flag.bmp"), QStringLiteral("42"), true,
                                    QStringLiteral("<&\"")))
                  .attribute("type"),
              std::u16string(u"flag"));
}

}  // namespace
}  // namespace parlan::constructor
