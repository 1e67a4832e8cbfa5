// The user's template list over a scratch data folder: the file names of a context, which files
// a context lists and in which order, the descriptions, adding and deleting templates.

#include "desktop/pages/CustomTemplates.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <string>

#include "tests/support/scratch_folder.h"

namespace parlan::desktop {
namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

// This is the ProgID every test selects. kPrefix is the file name start it gives together with
// spanish.xml, SPN and part of speech 0, which is the context spanishVerbs selects.
const QString kProgId = u"lexmon5xml.languages"_s;
const QString kPrefix = u"lexmon5xml.languages[spanish.xml]SPN[0]"_s;

// Passes the path's narrow string to QString, which reads it as UTF-8.
QString qpath(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// Each test gets a fresh scratch folder; its data subfolder is the list's data folder, and
// templates live in data/templates.
class CustomTemplatesTest : public ::testing::Test {
protected:
    /// A template file in the template folder, by its file name.
    void put(const QString& name, std::string_view bytes = "<html></html>") {
        folder_.write(fs::path("data") / "templates" / name.toStdString(), bytes);
    }
    fs::path templates() const { return folder_ / "data" / "templates"; }
    // Ends with a slash; Folder() is this plus "templates/".
    QString dataFolder() const { return qpath(folder_ / "data") + u'/'; }
    // Selects from a full path, but only its file name enters the context, so kPrefix names these
    // templates. The folder is read at SelectContext, so each call sees the files written so far.
    TCustomTemplates spanishVerbs() const {
        TCustomTemplates list(dataFolder());
        list.SelectContext(kProgId, u"/home/user/samples/spanish.xml"_s, u"SPN"_s, 0);
        return list;
    }

    test::ScratchFolder folder_{"parlan-templates"};
};

// A file name is the ProgID, "[", the file name of the path, "]", the code, "[", the part of
// speech, "]", the description and ".html". The mask puts "*" in place of the description, and
// empty strings and -1 still keep their brackets.
TEST_F(CustomTemplatesTest, FileNameAndMaskSpellTheContext) {
    struct Case {
        const char* name;
        QString progId, filePath, code;
        int partOfSpeech;
        QString fileName, mask;
    } cases[] = {
        {"a context", kProgId, u"/data/ext/spanish.xml"_s, u"SPN"_s, 0,
         u"lexmon5xml.languages[spanish.xml]SPN[0]Verbs.html"_s,
         u"lexmon5xml.languages[spanish.xml]SPN[0]*.html"_s},
        {"only the file name of the path counts", u"lexmon5qpm.languages"_s,
         u"relative/dir/Spanish Verbs.qpm"_s, u"ES"_s, 12,
         u"lexmon5qpm.languages[Spanish Verbs.qpm]ES[12]Verbs.html"_s,
         u"lexmon5qpm.languages[Spanish Verbs.qpm]ES[12]*.html"_s},
        {"the empty context", QString(), QString(), QString(), -1, u"[][-1]Verbs.html"_s,
         u"[][-1]*.html"_s},
    };
    for (const Case& c : cases) {
        TCustomTemplates list(dataFolder());
        list.SelectContext(c.progId, c.filePath, c.code, c.partOfSpeech);
        EXPECT_EQ(list.TemplateFileName(u"Verbs"_s), c.fileName) << c.name;
        EXPECT_EQ(list.TemplateMask(), c.mask) << c.name;
    }
}

// Before any SelectContext, the list holds the empty context, the same as the third case above,
// and lists nothing.
TEST_F(CustomTemplatesTest, ANewListHasTheEmptyContextAndTheTemplateFolder) {
    const TCustomTemplates list(dataFolder());
    EXPECT_EQ(list.TemplateMask(), u"[][-1]*.html"_s);
    EXPECT_EQ(list.TemplateCount(), 0);
    EXPECT_EQ(list.Folder(), qpath(templates()) + u'/');
    // A data folder given without its closing slash names the same folder.
    EXPECT_EQ(TCustomTemplates(qpath(folder_ / "data")).Folder(), list.Folder());
}

// Five names fit the context: four descriptions, and one with nothing before ".html" that gives
// the empty description. Each other name differs in one part, some only in the letter case of the
// ProgID or of ".html", so matching is exact in case.
TEST_F(CustomTemplatesTest, AContextListsOnlyItsOwnTemplatesInLocaleOrder) {
    for (const QString& description : {u"Gamma"_s, u"beta"_s, u"\u00e9bauche"_s, u"Alpha"_s})
        put(kPrefix + description + u".html"_s);
    put(kPrefix + u".html"_s);  // nothing between the context and ".html"
    const QString others[] = {
        u"lexmon5xml.languages[spanish.xml]SPN[1]Other part of speech.html"_s,
        u"lexmon5xml.languages[spanish.xml]ES[0]Other language.html"_s,
        u"lexmon5xml.languages[korean.xml]SPN[0]Other file.html"_s,
        u"lexmon5qpm.languages[spanish.xml]SPN[0]Other engine.html"_s,
        u"LEXMON5XML.LANGUAGES[spanish.xml]SPN[0]Other spelling.html"_s,
        u"lexmon5xml.languages[spanish.xml]SPN[0]Short extension.htm"_s,
        u"lexmon5xml.languages[spanish.xml]SPN[0]Backup.html.bak"_s,
        u"lexmon5xml.languages[spanish.xml]SPN[0]Upper extension.HTML"_s,
        // A glob would read the brackets as character classes and let this one in.
        u"lexmon5xml.languagessSPN0Glob.html"_s,
    };
    for (const QString& name : others) put(name);
    // A directory whose name fits the context is left out of the list.
    fs::create_directories(templates() / (kPrefix + u"Folder.html"_s).toStdString());
    // A read-only file is still listed, which makes the sixth entry.
    put(kPrefix + u"Read only.html"_s);
    fs::permissions(templates() / (kPrefix + u"Read only.html"_s).toStdString(),
                    fs::perms::owner_read, fs::perm_options::replace);

    const TCustomTemplates list = spanishVerbs();
    ASSERT_EQ(list.TemplateCount(), 6) << list.Names().join(u'|').toStdString();
    QStringList descriptions;
    for (int i = 0; i < list.TemplateCount(); ++i) {
        descriptions << list.TemplateDescription(i);
        // Each name comes back whole: its path is the folder plus the name, and TemplateFileName
        // of its description gives the name again.
        EXPECT_EQ(list.TemplatePath(i), list.Folder() + list.Names()[i]);
        EXPECT_EQ(list.Names()[i], list.TemplateFileName(descriptions.last()));
    }
    // Without regard to case, accents after their letter, the empty description first.
    EXPECT_EQ(descriptions, (QStringList{QString(), u"Alpha"_s, u"beta"_s, u"\u00e9bauche"_s,
                                         u"Gamma"_s, u"Read only"_s}));
}

// Index 1 is already one past the end of this one-entry list.
TEST_F(CustomTemplatesTest, OutsideTheListPathAndDescriptionAreEmpty) {
    put(kPrefix + u"Only.html"_s);
    const TCustomTemplates list = spanishVerbs();
    ASSERT_EQ(list.TemplateCount(), 1);
    for (const int index : {-1, 1, 1000}) {
        EXPECT_EQ(list.TemplatePath(index), QString()) << index;
        EXPECT_EQ(list.TemplateDescription(index), QString()) << index;
    }
}

// Selecting a context with no template folder lists nothing and does not create the folder.
TEST_F(CustomTemplatesTest, AContextWithoutAFolderListsNothing) {
    const TCustomTemplates list = spanishVerbs();
    EXPECT_EQ(list.TemplateCount(), 0);
    EXPECT_FALSE(fs::exists(templates()));
}

TEST_F(CustomTemplatesTest, SelectingAnotherContextForgetsTheFormerNames) {
    put(kPrefix + u"Spanish.html"_s);
    put(u"lexmon5xml.languages[spanish.xml]SPN[1]Nouns.html"_s);
    TCustomTemplates list = spanishVerbs();
    ASSERT_EQ(list.TemplateCount(), 1);
    // A bare file name selects the same templates as a full path ending in that name; the verbs
    // entry is dropped.
    list.SelectContext(kProgId, u"spanish.xml"_s, u"SPN"_s, 1);
    ASSERT_EQ(list.TemplateCount(), 1);
    EXPECT_EQ(list.TemplateDescription(0), u"Nouns"_s);
    // Renaming the extension file hides its templates.
    list.SelectContext(kProgId, u"spanish-old.xml"_s, u"SPN"_s, 0);
    EXPECT_EQ(list.TemplateCount(), 0);
}

// The data folder under "new" does not exist yet, so AddTemplate has to create data and templates
// before it copies.
TEST_F(CustomTemplatesTest, AddCopiesTheFileUnderTheContextAndCreatesTheFolders) {
    // The content mixes a lone 0xF1 byte with UTF-8, so any text conversion during the copy would
    // change it.
    const fs::path source = folder_.write("mine/layout.html", "<p>\xf1 \xc3\xb1<parlan:{0-0}></p>");
    TCustomTemplates list(qpath(folder_ / "new" / "data"));
    list.SelectContext(kProgId, u"spanish.xml"_s, u"SPN"_s, 0);
    ASSERT_TRUE(list.AddTemplate(qpath(source), u"My layout"_s));
    const fs::path added =
        folder_ / "new" / "data" / "templates" / (kPrefix + u"My layout.html"_s).toStdString();
    EXPECT_EQ(test::readFile(added), "<p>\xf1 \xc3\xb1<parlan:{0-0}></p>") << "bytes unchanged";
    EXPECT_EQ(test::readFile(source), "<p>\xf1 \xc3\xb1<parlan:{0-0}></p>") << "the source stays";
    EXPECT_EQ(list.TemplateCount(), 0) << "the list is read again only by SelectContext";
    list.SelectContext(kProgId, u"spanish.xml"_s, u"SPN"_s, 0);
    ASSERT_EQ(list.TemplateCount(), 1);
    EXPECT_EQ(list.TemplateDescription(0), u"My layout"_s);
}

// A description already in use makes the new content overwrite that file; Layout sorts before
// Other, so index 0 is the replaced one.
TEST_F(CustomTemplatesTest, AddingAnExistingDescriptionReplacesThatTemplate) {
    put(kPrefix + u"Layout.html"_s, "old");
    put(kPrefix + u"Other.html"_s, "other");
    const fs::path source = folder_.write("layout.html", "new");
    TCustomTemplates list = spanishVerbs();
    ASSERT_TRUE(list.AddTemplate(qpath(source), u"Layout"_s));
    list.SelectContext(kProgId, u"spanish.xml"_s, u"SPN"_s, 0);
    ASSERT_EQ(list.TemplateCount(), 2);
    EXPECT_EQ(test::readFile(list.TemplatePath(0).toStdString()), "new");
    EXPECT_EQ(test::readFile(list.TemplatePath(1).toStdString()), "other");
    EXPECT_EQ(test::entryNames(templates()).size(), 2u) << "no temporary left behind";
}

// Every case must fail before any folder is made, which is why the templates folder must still be
// missing afterwards.
TEST_F(CustomTemplatesTest, AddWithoutASourceOrWithABadDescriptionWritesNothing) {
    fs::create_directories(folder_ / "a folder.html");
    const fs::path source = folder_.write("layout.html", "x");
    struct Case {
        const char* name;
        QString source;
        QString description;
    } cases[] = {
        {"missing source", qpath(folder_ / "missing.html"), u"Missing"_s},
        {"empty source", QString(), u"Empty"_s},
        {"a folder as source", qpath(folder_ / "a folder.html"), u"Folder"_s},
        {"a description reaching into a folder", qpath(source), u"../../escaped"_s},
    };
    for (const Case& c : cases) {
        TCustomTemplates list = spanishVerbs();
        EXPECT_FALSE(list.AddTemplate(c.source, c.description)) << c.name;
        EXPECT_FALSE(fs::exists(templates())) << c.name << ": not even the folder";
    }
    // No file named after the description's last part appears at the scratch folder's top.
    EXPECT_FALSE(fs::exists(folder_ / "escaped.html"));
}

// A template is one page of HTML: what is not a plain file of a bounded size is not copied in,
// and trying costs neither the program's memory nor its time.
TEST_F(CustomTemplatesTest, OnlyARegularSourceOfBoundedSizeIsCopied) {
    // A reader of the /dev/zero link never reaches an end, and opening a pipe with no writer
    // blocks. Both must be refused by file type before any read, and the links show that the type
    // check follows them.
    const fs::path pipe = folder_ / "pipe.html";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder_ / "zero.html");
    fs::create_symlink(pipe, folder_ / "to-pipe.html");
    const fs::path large = folder_.write("large.html", "");
    // resize_file makes this file one byte over kMaxTemplateBytes without writing it; the next
    // file sits exactly at the limit and is accepted, so the bound is inclusive.
    fs::resize_file(large, static_cast<std::uintmax_t>(kMaxTemplateBytes) + 1);
    const fs::path limit = folder_.write("limit.html", "");
    fs::resize_file(limit, static_cast<std::uintmax_t>(kMaxTemplateBytes));
    struct Case {
        const char* name;
        fs::path source;
        bool added;
        const char* why;  ///< what the reason given says
    } cases[] = {
        {"link to a device", folder_ / "zero.html", false, "is not a regular file"},
        {"pipe", pipe, false, "is not a regular file"},
        {"link to a pipe", folder_ / "to-pipe.html", false, "is not a regular file"},
        {"larger than the limit", large, false, "is larger than 4 MB"},
        {"as large as the limit", limit, true, ""},
    };
    for (const Case& c : cases) {
        TCustomTemplates list = spanishVerbs();
        QString why;
        // AddTemplate fills why with its reason; for the accepted case the expected text is empty,
        // which any reason contains.
        EXPECT_EQ(list.AddTemplate(qpath(c.source), u"T"_s, &why), c.added) << c.name;
        EXPECT_TRUE(why.contains(QLatin1String(c.why))) << c.name << ": " << why.toStdString();
        // A refusal also names the source path.
        if (!c.added) {
            EXPECT_TRUE(why.contains(qpath(c.source))) << c.name << ": " << why.toStdString();
        }
        const fs::path added = templates() / (kPrefix + u"T.html"_s).toStdString();
        EXPECT_EQ(fs::exists(added), c.added) << c.name;
        if (c.added) {
            // A copy of the same size shows that the whole file was taken.
            EXPECT_EQ(fs::file_size(added), fs::file_size(c.source)) << c.name;
        }
        // Removed so each case starts without a T template.
        fs::remove(added);
    }
}

TEST_F(CustomTemplatesTest, AnUnreadableSourceIsNotCopied) {
    // Root ignores file permissions, so an unreadable file cannot be made here.
    if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const fs::path source = folder_.write("secret.html", "x");
    fs::permissions(source, fs::perms::none, fs::perm_options::replace);
    TCustomTemplates list = spanishVerbs();
    EXPECT_FALSE(list.AddTemplate(qpath(source), u"Secret"_s));
    list.SelectContext(kProgId, u"spanish.xml"_s, u"SPN"_s, 0);
    EXPECT_EQ(list.TemplateCount(), 0);
}

TEST_F(CustomTemplatesTest, DeleteRemovesTheFileOfThatIndexOnly) {
    for (const char* description : {"A", "B", "C"})
        put(kPrefix + QString::fromLatin1(description) + u".html"_s);
    TCustomTemplates list = spanishVerbs();
    ASSERT_EQ(list.TemplateCount(), 3);
    // The file goes at once, but the names in memory stay, so index 1 still names the removed
    // file.
    list.DeleteTemplate(1);
    EXPECT_EQ(list.TemplateCount(), 3) << "the list is read again only by SelectContext";
    EXPECT_FALSE(fs::exists(list.TemplatePath(1).toStdString()));
    EXPECT_TRUE(fs::exists(list.TemplatePath(0).toStdString()));
    EXPECT_TRUE(fs::exists(list.TemplatePath(2).toStdString()));
    // A file already gone and indexes outside the list do nothing.
    for (const int index : {1, -1, 3}) EXPECT_NO_THROW(list.DeleteTemplate(index)) << index;
    // After a fresh read, A and C remain, in that order.
    list.SelectContext(kProgId, u"spanish.xml"_s, u"SPN"_s, 0);
    ASSERT_EQ(list.TemplateCount(), 2);
    EXPECT_EQ(list.TemplateDescription(0), u"A"_s);
    EXPECT_EQ(list.TemplateDescription(1), u"C"_s);
}

}  // namespace
}  // namespace parlan::desktop
