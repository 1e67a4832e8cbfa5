// The user templates in the conjugation view of a started main window, over the registered XML
// engine and the Spanish sample: the tense selector in template mode, the filled page, and the
// template menu (add, delete, get tense list).

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/WordFrame.h"
#include "desktop/dialogs/AddTemplateForm.h"
#include "desktop/pages/CustomTemplates.h"
#include "desktop/pages/WideToHtml.h"
#include "tests/desktop/desktop_fixture.h"
#include "tests/desktop/dialog_fixture.h"
#include "tests/e2e/engine_fixture.h"

namespace parlan::desktop {
namespace {

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;

using parlan::testing::sample;

class WordFrameTemplatesTest : public parlan::testing::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        ASSERT_EQ(registerEngines(), 0);
        window_ = std::make_unique<Tmainform>();
        window_->TntFormCreate();
        ASSERT_NE(window_->WordFrame1->Templates, nullptr);
    }
    void TearDown() override {
        window_.reset();
        EngineTest::TearDown();
    }

    void templateMode(bool on) { window_->State().Settings().verbTableCustomization = on; }

    TWordFrame& openSpanish() {
        window_->FileOpen1Accept(sample("spanish.xml"));
        return *window_->WordFrame1;
    }
    void enter(TWordFrame& frame, const QString& word) {
        frame.WordEdit->setText(word);
        QTest::keyClick(frame.WordEdit, Qt::Key_Return);
    }

    /// The file-name start of the Spanish verbs' templates.
    QString prefix() const {
        return u"lexmon5xml.languages[spanish.xml]"_s + window_->WordFrame1->SilCode() + u"[0]"_s;
    }
    fs::path templateFolder() const {
        return fs::path(window_->State().Templates()->Folder().toStdString());
    }
    void putTemplate(const QString& name, std::string_view text) {
        test::writeFile(templateFolder() / name.toStdString(), text);
    }
    bool hasTemplate(const QString& name) const {
        return fs::exists(templateFolder() / name.toStdString());
    }

    QByteArray page() const {
        QFile file(window_->WordFrame1->HTMLFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static QStringList entries(const TWordFrame& frame) {
        QStringList texts;
        for (int i = 0; i < frame.TenseCombo->count(); ++i) texts << frame.TenseCombo->itemText(i);
        return texts;
    }
    /// Runs "Add template..." and answers its dialog with a file and a description, or cancels.
    void addTemplate(TWordFrame& frame, const QString& file, const QString& description,
                     bool ok = true) {
        parlan::testing::ModalAnswerer user([&](QWidget* modal) {
            auto* dialog = qobject_cast<TAddTemplate*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->Edit1->setText(file);
            dialog->Edit2->setText(description);
            (ok ? dialog->BitBtn1 : dialog->BitBtn2)->click();
        });
        ASSERT_TRUE(frame.Addtemplate1->isEnabled());
        frame.Addtemplate1->trigger();
        ASSERT_TRUE(user.answered());
    }

    std::unique_ptr<Tmainform> window_;
};

TEST_F(WordFrameTemplatesTest, TemplateModeListsTheContextsTemplatesAndFillsThePickedOne) {
    templateMode(true);
    TWordFrame& frame = openSpanish();
    putTemplate(prefix() + u"Present.html"_s,
                "<html><h1>Mine</h1>\n<parlan:{1-0}>\n<p><parlan:{sametypes}></p></html>");
    putTemplate(prefix() + u"future.html"_s, "<PARLAN:{4-0}><parlan:{4-0}>");
    // Templates of other contexts, and one of no context at all.
    putTemplate(u"lexmon5xml.languages[spanish.xml]"_s + frame.SilCode() + u"[1]Nouns.html"_s, "x");
    putTemplate(u"lexmon5qpm.languages[spanish.xml]"_s + frame.SilCode() + u"[0]Qpm.html"_s, "x");
    putTemplate(u"lexmon5xml.languages[korean.xml]"_s + frame.SilCode() + u"[0]Korean.html"_s, "x");
    putTemplate(u"[][-1]Nowhere.html"_s, "x");

    enter(frame, u"hablar"_s);
    EXPECT_EQ(entries(frame), (QStringList{u"future"_s, u"Present"_s}));
    EXPECT_EQ(frame.TenseCombo->currentIndex(), 0);
    EXPECT_TRUE(frame.Deletetemplate1->isEnabled());
    QByteArray html = page();
    // Both spellings of the tag filled: the future table twice.
    EXPECT_EQ(html.count(WideToHtml(u"hablar\u00e1n"_s)), 2) << html.toStdString();
    EXPECT_FALSE(html.contains("parlan:")) << html.toStdString();
    EXPECT_EQ(frame.browserframe1->CurrentFile(), frame.HTMLFile());

    frame.TenseCombo->setCurrentIndex(1);
    frame.TenseComboChange();
    html = page();
    EXPECT_TRUE(html.startsWith("<html><h1>Mine</h1>\r\n")) << html.toStdString();
    EXPECT_TRUE(html.contains("hablo")) << html.toStdString();
    EXPECT_FALSE(html.contains("hablar&eacute;")) << "the future is in the other template";
    EXPECT_FALSE(html.contains("parlan:")) << html.toStdString();
    EXPECT_TRUE(html.endsWith("</p></html>\r\n"));

    // The next word keeps the template picked.
    enter(frame, u"vivir"_s);
    EXPECT_EQ(frame.TenseCombo->currentIndex(), 1);
    EXPECT_TRUE(page().contains("vivo"));
}

TEST_F(WordFrameTemplatesTest, TemplateModeWithoutTemplatesKeepsThePreviousPage) {
    templateMode(true);
    TWordFrame& frame = openSpanish();
    const QByteArray before = page();
    ASSERT_TRUE(before.contains("Select word"));
    enter(frame, u"hablar"_s);
    EXPECT_EQ(frame.TenseCombo->count(), 0);
    EXPECT_EQ(page(), before);
    EXPECT_TRUE(frame.ToolButton2->isEnabled());
    EXPECT_TRUE(frame.Addtemplate1->isEnabled());
    EXPECT_FALSE(frame.Deletetemplate1->isEnabled());
}

TEST_F(WordFrameTemplatesTest, AddedTemplatesBelongToTheLanguageShownInEitherMode) {
    const fs::path file = scratch_ / "my page.html";
    test::writeFile(file, "<parlan:{1-0}>");
    const QString path = QString::fromStdString(file.string());

    // Tense mode: the selector keeps its tenses, but the template still goes where template
    // mode will list it.
    TWordFrame& frame = openSpanish();
    enter(frame, u"hablar"_s);
    addTemplate(frame, path, u"From tense mode"_s);
    EXPECT_TRUE(hasTemplate(prefix() + u"From tense mode.html"_s));
    EXPECT_EQ(entries(frame).value(0), "<Complete info>");
    EXPECT_FALSE(frame.Deletetemplate1->isEnabled());
    addTemplate(frame, path, u"Cancelled"_s, false);
    EXPECT_FALSE(hasTemplate(prefix() + u"Cancelled.html"_s));

    templateMode(true);
    enter(frame, u"hablar"_s);
    EXPECT_EQ(entries(frame), QStringList{u"From tense mode"_s});
    addTemplate(frame, path, u"Added here"_s);
    EXPECT_EQ(entries(frame), (QStringList{u"Added here"_s, u"From tense mode"_s}));
    EXPECT_TRUE(frame.Deletetemplate1->isEnabled());
    EXPECT_EQ(entries(frame).size(), 2);
}

// A file that is not there, or a description that would leave the templates folder, adds
// nothing, and the user is told so instead of being left to look for the template.
TEST_F(WordFrameTemplatesTest, ATemplateThatCannotBeAddedIsReported) {
    const fs::path file = scratch_ / "page.html";
    test::writeFile(file, "<parlan:{1-0}>");
    const QString path = QString::fromStdString(file.string());
    TWordFrame& frame = openSpanish();
    templateMode(true);
    enter(frame, u"hablar"_s);
    const fs::path pipe = scratch_ / "pipe.html";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        const char* name;
        QString file;
        QString description;
        const char* reason;  ///< what the message says of the cause
    };
    const Case cases[] = {
        {"missing file", path + u".missing"_s, u"Missing"_s, "No such file"},
        {"description with a slash", path, u"../outside"_s, "cannot hold \"/\""},
        {"pipe", QString::fromStdString(pipe.string()), u"Pipe"_s, "is not a regular file"},
    };
    for (const Case& c : cases) {
        QString said;
        std::unique_ptr<parlan::testing::ModalAnswerer> message;
        parlan::testing::ModalAnswerer user([&](QWidget* modal) {
            auto* dialog = qobject_cast<TAddTemplate*>(modal);
            ASSERT_NE(dialog, nullptr);
            dialog->Edit1->setText(c.file);
            dialog->Edit2->setText(c.description);
            message = std::make_unique<parlan::testing::ModalAnswerer>([&](QWidget* box) {
                auto* warning = qobject_cast<QMessageBox*>(box);
                ASSERT_NE(warning, nullptr);
                said = warning->text();
                warning->button(QMessageBox::Ok)->click();
            });
            dialog->BitBtn1->click();
        });
        frame.Addtemplate1->trigger();
        ASSERT_TRUE(user.answered()) << c.name;
        ASSERT_TRUE(message && message->answered()) << c.name;
        EXPECT_TRUE(said.contains(c.file)) << c.name << ": " << said.toStdString();
        EXPECT_TRUE(said.contains(QLatin1String(c.reason))) << c.name << ": " << said.toStdString();
        EXPECT_EQ(entries(frame), QStringList()) << c.name;
    }
}

TEST_F(WordFrameTemplatesTest, DeleteRemovesTheSelectedTemplateOnlyInTemplateMode) {
    TWordFrame& frame = openSpanish();
    putTemplate(prefix() + u"A.html"_s, "<parlan:{1-0}>");
    putTemplate(prefix() + u"B.html"_s, "<parlan:{4-0}>");
    enter(frame, u"hablar"_s);
    // In tense mode the selector lists tenses: no entry of it is a template.
    frame.TenseCombo->setCurrentIndex(1);
    frame.Deletetemplate1Click();
    EXPECT_TRUE(hasTemplate(prefix() + u"A.html"_s));
    EXPECT_TRUE(hasTemplate(prefix() + u"B.html"_s));

    templateMode(true);
    enter(frame, u"hablar"_s);
    ASSERT_EQ(entries(frame), (QStringList{u"A"_s, u"B"_s}));
    frame.TenseCombo->setCurrentIndex(1);
    frame.Deletetemplate1->trigger();
    EXPECT_FALSE(hasTemplate(prefix() + u"B.html"_s));
    EXPECT_TRUE(hasTemplate(prefix() + u"A.html"_s));
    EXPECT_EQ(entries(frame), QStringList{u"A"_s});
    frame.Deletetemplate1->trigger();
    EXPECT_EQ(entries(frame), QStringList());
    EXPECT_FALSE(frame.Deletetemplate1->isEnabled());
}

TEST_F(WordFrameTemplatesTest, GetTenseListCopiesTheWordsTagsAndSaysSo) {
    TWordFrame& frame = openSpanish();
    QGuiApplication::clipboard()->setText(u"before"_s);
    frame.Gettenselist1Click();  // no word yet: nothing to copy, nothing said
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

    enter(frame, u"hablar"_s);
    QString message;
    parlan::testing::ModalAnswerer user(parlan::testing::AcknowledgeMessage(message));
    ASSERT_TRUE(frame.Gettenselist1->isEnabled());
    frame.Gettenselist1->trigger();
    EXPECT_TRUE(user.answered());
    EXPECT_EQ(message, "Parlan template tags copied to clipboard");
    const QString tags = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(tags.startsWith(u"Indicativo\r\nPresente\r\n<parlan:{1-0}>\r\n"_s))
        << tags.toStdString();
    EXPECT_TRUE(tags.contains(u"Futuro\r\n<parlan:{4-0}>\r\n"_s)) << tags.toStdString();
    EXPECT_TRUE(
        tags.endsWith(u"Other tags\r\n<parlan:{synonyms}>\r\n<parlan:{antonyms}>\r\n"
                      u"<parlan:{translations}>\r\n<parlan:{sametypes}>\r\n"_s))
        << tags.toStdString();

    // Every tense tag of the list, filled, gives a page with every tense and no tag left.
    putTemplate(prefix() + u"All.html"_s, tags.toStdString());
    templateMode(true);
    enter(frame, u"hablar"_s);
    const QByteArray html = page();
    EXPECT_FALSE(html.contains("parlan:{")) << html.toStdString();
    for (const char* form : {"hablo", "hablaba", "hablemos", "hablando"})
        EXPECT_TRUE(html.contains(form)) << form;
}

// The captions of the menu entries a screen reader finds walking down from `root`.
QStringList menuItemsUnder(QAccessibleInterface* root) {
    QStringList items;
    std::vector<QAccessibleInterface*> pending{root};
    // A bound against a tree that leads back into itself.
    for (int visited = 0; !pending.empty() && visited < 100000; ++visited) {
        QAccessibleInterface* face = pending.back();
        pending.pop_back();
        if (face == nullptr || !face->isValid()) continue;
        if (face->role() == QAccessible::MenuItem) items << face->text(QAccessible::Name);
        // A page's own tree holds no menu of the program, and the web engine builds its nodes
        // without the type information a sanitizer checks member calls against.
        if (face->object() != nullptr && face->object()->inherits("QWebEngineView")) continue;
        for (int i = face->childCount() - 1; i >= 0; --i) pending.push_back(face->child(i));
    }
    return items;
}

// Runs `act` and answers whether the template menu opened; `items` gets the captions of its
// entries as the accessibility interface of the open menu names them, `fromApplication` those
// a screen reader finds from the application down. The menu is closed again.
bool menuOpenedBy(const TWordFrame& frame, const std::function<void()>& act,
                  QStringList* items = nullptr, QStringList* fromApplication = nullptr) {
    bool opened = false;
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr || menu != frame.ToolButton2->menu()) return;
        poll.stop();
        opened = true;
        if (items != nullptr) {
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
            for (int i = 0; face != nullptr && i < face->childCount(); ++i) {
                QAccessibleInterface* item = face->child(i);
                if (item->role() == QAccessible::MenuItem) *items << item->text(QAccessible::Name);
            }
        }
        if (fromApplication != nullptr)
            *fromApplication = menuItemsUnder(QAccessible::queryAccessibleInterface(qApp));
        menu->close();
        loop.quit();
    });
    poll.start();
    act();
    if (!opened) {
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    poll.stop();
    return opened;
}

TEST_F(WordFrameTemplatesTest, TheTemplateMenuOpensFromTheKeyboardAndForAssistiveTools) {
    TWordFrame& frame = openSpanish();
    enter(frame, u"hablar"_s);
    ASSERT_TRUE(frame.ToolButton2->isEnabled());
    window_->show();
    QApplication::setActiveWindow(window_.get());

    // The keyboard reaches the button from the tense selector before it.
    frame.TenseCombo->setFocus();
    QTest::keyClick(frame.TenseCombo, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), frame.ToolButton2);
    struct Key {
        const char* name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    const Key keys[] = {
        {"Space", Qt::Key_Space, Qt::NoModifier},
        {"Enter", Qt::Key_Return, Qt::NoModifier},
        {"Alt+Down", Qt::Key_Down, Qt::AltModifier},
        {"F4", Qt::Key_F4, Qt::NoModifier},
    };
    for (const Key& k : keys) {
        EXPECT_TRUE(menuOpenedBy(frame, [&] {
            QTest::keyClick(frame.ToolButton2, k.key, k.modifiers);
        })) << k.name;
    }

    // An assistive tool finds a menu button and opens its menu with the button's action.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(frame.ToolButton2);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::ButtonMenu);
    EXPECT_EQ(face->text(QAccessible::Name), "Customize verbtable templates");
    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::showMenuAction()))
        << actions->actionNames().join(u',').toStdString();
    QStringList items;
    QStringList fromApplication;
    EXPECT_TRUE(menuOpenedBy(
        frame, [&] { actions->doAction(QAccessibleActionInterface::showMenuAction()); }, &items,
        &fromApplication))
        << "actions: " << actions->actionNames().join(u", "_s).toStdString();
    const QStringList entries{u"Add template..."_s, u"Delete template"_s, u"Get tense list"_s};
    EXPECT_EQ(items, entries);
    // While open, the entries are in the tree a screen reader walks; closed, they are not.
    const QStringList closed = menuItemsUnder(QAccessible::queryAccessibleInterface(qApp));
    for (const QString& entry : entries) {
        EXPECT_EQ(fromApplication.count(entry), 1) << entry.toStdString();
        EXPECT_FALSE(closed.contains(entry)) << entry.toStdString();
    }
}

TEST_F(WordFrameTemplatesTest, TheTensePopupShowsEveryCaptionClearOfItsEdge) {
    TWordFrame& frame = openSpanish();
    enter(frame, u"hablar"_s);
    ASSERT_GT(frame.TenseCombo->count(), 3);
    window_->show();
    frame.TenseCombo->showPopup();
    QAbstractItemView* list = frame.TenseCombo->view();
    ASSERT_TRUE(list->isVisible());
    // The highlight of the current entry has edges of its own; without it every row's end
    // shows only what the caption paints.
    list->selectionModel()->clear();
    QCoreApplication::processEvents();
    const QImage shown = list->viewport()->grab().toImage();
    // A caption that comes closer to the edge than a few pixels paints into the last columns of
    // its row and reads as touching it; a clear row has nothing there but its background.
    constexpr int kClear = 8;
    QStringList touching;
    for (int row = 0; row < frame.TenseCombo->count(); ++row) {
        const QRect cell = list->visualRect(list->model()->index(row, 0));
        if (!shown.rect().contains(cell.center())) continue;  // scrolled out of view
        const int right = std::min(cell.right(), shown.width() - 1);
        const QRgb background = shown.pixel(right, cell.top() + 1);
        bool clear = true;
        for (int x = right - kClear + 1; x <= right && clear; ++x)
            for (int y = cell.top(); y <= cell.bottom() && clear; ++y)
                clear = shown.pixel(x, y) == background;
        if (!clear) touching << frame.TenseCombo->itemText(row);
    }
    frame.TenseCombo->hidePopup();
    EXPECT_TRUE(touching.isEmpty()) << touching.join(u", "_s).toStdString();
}

}  // namespace
}  // namespace parlan::desktop
