// The snippets as the author uses them: pasted into a language definition that the XML engine,
// registered and created by its ProgID, then reads through the object model. The flag must come
// back as the same picture, the pictures and the extra information must reach the language's
// page with the texts the author typed.

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <filesystem>
#include <string>

#include "constructor/xmlsnippets/XmlSnippets.h"
#include "platform/automation/client.h"
#include "platform/text/utf.h"
#include "tests/constructor/snippet_files.h"
#include "tests/e2e/engine_fixture.h"

namespace parlan::constructor {
namespace {

namespace fs = std::filesystem;
using ole::Arg;
using ole::Object;

// A 2 by 2 grey JPEG file.
const QByteArray kJpegFile = QByteArray::fromHex(
    "ffd8ffe000104a46494600010100000100010000ffdb004300100b0c0e0c0a100e0d0e1211101318281a18161618"
    "3123251d283a333d3c3933383740485c4e404457453738506d51575f626768673e4d71797064785c656763ffc000"
    "0b080002000201011100ffc40014000100000000000000000000000000000000ffc4001410010000000000000000"
    "0000000000000000ffda0008010100003f003fffd9");

class SnippetsInTheEngine : public testing::EngineTest {
protected:
    // `registerEngines()` must return 0 before any test can create the engine by its ProgID, and
    // the `html` folder is where the engine writes the page's pictures.
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(registerEngines(), 0);
        html_ = scratch_ / "html";
        fs::create_directories(html_);
    }

    QString file(const std::string& name, std::string_view bytes) const {
        test::writeFile(scratch_ / name, bytes);
        // Writes the bytes into the scratch folder and returns the path as a `QString` decoded the
        // way `QFile` decodes file names.
        return QFile::decodeName((scratch_ / name).c_str());
    }

    /// The first language of a definition whose info holds these pictures and entries.
    Object language(const QString& pictures, const QString& extrainfo) {
        // Puts the snippets inside `<picture>` and `<extrainfo>`, each after a "\r\n", in the same
        // way the author pastes them.
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<languages><language><info>"
            "<name>Alpha</name><picture>\r\n" +
            pictures.toStdString() + "</picture><extrainfo>\r\n" + extrainfo.toStdString() +
            "</extrainfo></info></language></languages>\r\n";
        test::writeFile(scratch_ / "pasted.xml", xml);
        root_ = ole::createObject(u"lexmon5xml.languages");
        // The HTML folder is given with a trailing '/', and `stringdata` receives the path of the
        // written definition file.
        root_.put(u"htmldir", Arg(text::toUtf16(html_.string() + "/")));
        root_.put(u"stringdata", Arg(text::toUtf16((scratch_ / "pasted.xml").string())));
        // Item 0 is the single language "Alpha".
        return root_.getObject(u"Item", {Arg(int32_t{0})});
    }

    fs::path html_;
    Object root_;
};

QString pictureItem(const QString& path, bool flag, const QString& description) {
    // The trailing "\r\n" separates items when several are joined.
    return PictureSnippet(path, FileToHex(path), flag, description) + QStringLiteral("\r\n");
}

TEST_F(SnippetsInTheEngine, TheFlagItemIsTheLanguagesFlag) {
    const QString flag = file("flag.bmp", test::bitmapFile(20, 14));
    ASSERT_TRUE(IsFlagPicture(QSize(20, 14), flag));
    const Object lang = language(pictureItem(flag, true, QString()), QString());

    const std::string written = text::toUtf8(lang.get(u"flagimage").toString());
    ASSERT_FALSE(written.empty()) << "the engine found no flag";
    const QImage image(QString::fromStdString(written), "BMP");
    ASSERT_EQ(image.size(), QSize(20, 14));
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 20; ++x) {
            // The mask drops the alpha byte that `QImage::pixel` returns, so that only the RGB
            // value is compared with `bitmapPixel`.
            ASSERT_EQ(image.pixel(x, y) & 0xFFFFFFu, test::bitmapPixel(x, y)) << x << "," << y;
        }
    }
    // The flag is not listed among the page's pictures, so the page stays empty.
    EXPECT_EQ(lang.get(u"HTML").toString(), u"") << "a flag is no picture of the page";
}

TEST_F(SnippetsInTheEngine, PicturesReachTheInformationPageWithTheirDescriptions) {
    const std::string jpeg(kJpegFile.constData(), static_cast<std::size_t>(kJpegFile.size()));
    const QString map = file("map.Gif", test::kGifFile);
    const QString photo = file("PHOTO.JPG", jpeg);
    const Object lang = language(
        pictureItem(file("flag.bmp", test::bitmapFile(20, 14)), true, QString()) +
            pictureItem(map, false, QStringLiteral("Map of the region")) +
            pictureItem(photo, false, QStringLiteral("Tom & \"Jerry\" <i>\r\nat home</i>")),
        QString());

    // The flag takes no number, so the two pictures become xmlverb0 and xmlverb1, with the
    // extension in lower case. In a description, "\r\n" turns into a space while '&', quotes and
    // tags are passed through as written.
    EXPECT_EQ(text::toUtf8(lang.get(u"HTML").toString()),
              "<h2>Images</h2><p><img src=\"xmlverb0.gif\"><br>Map of the region</p>"
              "<p><img src=\"xmlverb1.jpg\"><br>Tom & \"Jerry\" <i> at home</i></p><hr>");
    // The copied pictures must match their source files byte for byte.
    EXPECT_EQ(test::readFile(html_ / "xmlverb0.gif"), test::kGifFile);
    EXPECT_EQ(test::readFile(html_ / "xmlverb1.jpg"), jpeg);
}

TEST_F(SnippetsInTheEngine, ExtraInformationAppearsUnderItsHeading) {
    const Object lang = language(
        QString(), ExtraInfoSnippet(QStringLiteral("Summary"), QStringLiteral("One\r\nline")) +
                       QStringLiteral("\r\n") +
                       ExtraInfoSnippet(QStringLiteral("Notes"), QStringLiteral("a\r\nb")) +
                       QStringLiteral("\r\n") +
                       ExtraInfoSnippet(QStringLiteral("R&D <\"x\">"),
                                        QStringLiteral("1 < 2  &\r\n\r\n3 > 0")));

    // The "Summary" entry becomes the `summary` property, with its line break turned into a space,
    // and it is not shown on the page. Under the other headings, doubled spaces and blank lines
    // collapse into a single space.
    EXPECT_EQ(lang.get(u"summary").toString(), u"One line");
    EXPECT_EQ(text::toUtf8(lang.get(u"HTML").toString()),
              "<h2>Additional information</h2>"
              "\r\n<h3>Notes</h3><p>a b</p>"
              "\r\n<h3>R&D <\"x\"></h3><p>1 < 2 & 3 > 0</p><hr>");
}

}  // namespace
}  // namespace parlan::constructor
