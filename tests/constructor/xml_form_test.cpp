// The snippet aid's window on real widgets: the image it loads, the flag check with its message,
// and the two outputs, driven through the buttons, the check box and the dialogs a user meets.

#include "constructor/snippets/XmlForm.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "gui/Application.h"
#include "tests/constructor/snippet_files.h"
#include "tests/support/scratch_folder.h"

namespace parlan::constructor {
namespace {

namespace fs = std::filesystem;

// The picture output a new form holds. Tests compare Memo2 with it to show that a Create XML click
// left the output untouched, whether there was no image, an empty file, a removed file or an
// unreadable one.
const QString kInitialPictureCode =
    QStringLiteral("<item format=\"\" type=\"\" description=\"\"></item>");

/// Handles every window of type W that shows while it lives, once each: a modal dialog opened
/// by a click is answered from inside its own event loop, so the click returns.
template <typename W>
class WhenShown {
public:
    // The timer checks every top-level widget every 10 ms. Qt timers also fire inside the nested
    // event loop of a modal dialog, so the check runs while the click that opened the dialog is
    // still blocked in it.
    explicit WhenShown(std::function<void(W*)> answer) : answer_(std::move(answer)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                auto* window = qobject_cast<W*>(widget);
                // Skips widgets of other types, hidden widgets and the window answered last, so a
                // window that is still visible on a later tick is not answered twice.
                if (window == nullptr || !window->isVisible() || window == handled_) continue;
                // Recorded before the answer runs, so a tick that fires while the answer is still
                // working, with the window still showing, skips it.
                handled_ = window;
                ++count_;
                answer_(window);
            }
        });
        // The timer starts at construction, so only windows that show while this object lives are
        // answered.
        timer_.start(10);
    }
    /// How many windows were answered.
    int count() const { return count_; }

private:
    std::function<void(W*)> answer_;
    // Owned by the object, so checking stops when the WhenShown goes out of scope; the block
    // scopes in the dialog test depend on this to end one answerer before the next begins.
    QTimer timer_;
    // A guarded pointer: it turns null when the answered window is destroyed, so a new window made
    // at the same address is not mistaken for it.
    QPointer<W> handled_;
    int count_ = 0;
};

// Every test starts with a shown form; table-driven tests replace form_ with a new one per row so
// no image or tick carries over.
class XmlFormTest : public ::testing::Test {
protected:
    void SetUp() override {
        form_ = std::make_unique<TXMLform>();
        form_->show();
    }

    // Writes the bytes into the scratch folder and returns the path decoded with Qt's file name
    // encoding, the form a path has when it comes from a Qt dialog.
    QString file(const std::string& name, std::string_view bytes) const {
        return QFile::decodeName(folder_.write(name, bytes).c_str());
    }

    /// Clicks the check box as a user does (or toggles it as assistive technology does) and
    /// answers the message it may show; the texts of the messages shown.
    QStringList clickFlag(bool accessible = false) const {
        QStringList messages;
        // Lives only for this call: it records each message box's text and presses Ok, which ends
        // the box's event loop so the click or toggle can return.
        WhenShown<QMessageBox> box([&messages](QMessageBox* b) {
            messages << b->text();
            b->button(QMessageBox::Ok)->click();
        });
        // The accessible route toggles the box through its accessibility action rather than a
        // mouse event, so the flag check must run for both routes.
        if (accessible)
            QAccessible::queryAccessibleInterface(form_->isflag)
                ->actionInterface()
                ->doAction(QAccessibleActionInterface::toggleAction());
        else
            QTest::mouseClick(form_->isflag, Qt::LeftButton);
        // Empty when no message was shown, which is how callers tell a kept tick from a refused
        // one.
        return messages;
    }

    // Declared before form_, so members are destroyed in reverse order: the form goes first and
    // the files it refers to outlive it.
    test::ScratchFolder folder_{"parlan-xmlform"};
    std::unique_ptr<TXMLform> form_;
};

TEST_F(XmlFormTest, ShowsTheFormsCaptionsAndEveryControlIsLabelled) {
    EXPECT_EQ(form_->windowTitle(), QStringLiteral("XMLform"));
    ASSERT_EQ(form_->PageControl1->count(), 2);
    EXPECT_EQ(form_->PageControl1->tabText(0), QStringLiteral("Image converter"));
    EXPECT_EQ(form_->PageControl1->tabText(1), QStringLiteral("Text converter"));
    EXPECT_EQ(form_->Memo2->toPlainText(), kInitialPictureCode);
    EXPECT_EQ(form_->Memo2->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form_->Memo4->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(form_->LoadImageButton->text(), QStringLiteral("Load image"));
    EXPECT_EQ(form_->CreateXmlButton->text(), QStringLiteral("Create XML"));
    EXPECT_EQ(form_->ConvertButton->text(), QStringLiteral("Convert"));
    EXPECT_EQ(form_->isflag->text(), QStringLiteral("Picture is flag"));
    // The preview stays hidden until an image is loaded that Qt can read.
    EXPECT_FALSE(form_->Image1->isVisible());

    // Every editor is named by the label in front of it or by an accessible name.
    const auto labelOf = [this](const QWidget* editor) {
        // A label whose buddy is the editor takes precedence; the accessible name counts only when
        // no label points at the editor.
        for (const QLabel* label : form_->PageControl1->findChildren<QLabel*>()) {
            if (label->buddy() == editor) return label->text();
        }
        return editor->accessibleName();
    };
    EXPECT_EQ(labelOf(form_->Memo1), QStringLiteral("Description:"));
    EXPECT_EQ(labelOf(form_->Edit1), QStringLiteral("Header:"));
    // Any non-empty name will do for this editor.
    EXPECT_FALSE(labelOf(form_->Memo3).isEmpty());
    EXPECT_EQ(labelOf(form_->Memo2),
              QStringLiteral(
                  "Insert the following code under <languages><language><info><picture> element:"));
    EXPECT_EQ(
        labelOf(form_->Memo4),
        QStringLiteral(
            "Insert the following code under <languages><language><info><extrainfo> element:"));
    // Every label but the picture label must be plain text, so the texts with <languages> and
    // similar tags show literally instead of being read as markup.
    for (const QLabel* label : form_->PageControl1->findChildren<QLabel*>()) {
        if (label == form_->Image1) continue;
        EXPECT_NE(label->textFormat(), Qt::RichText) << label->text().toStdString();
        // AutoText is refused too, because Qt guesses rich text from a text that looks like
        // markup, which these captions do.
        EXPECT_NE(label->textFormat(), Qt::AutoText) << label->text().toStdString();
    }
}

TEST_F(XmlFormTest, LoadingAnImageNamesItAndPreviewsItWhenItsFormatReadsIt) {
    const std::string bitmap = test::bitmapFile(20, 14);
    const struct {
        const char* name;
        std::string file;
        std::string bytes;
        bool preview;
    } cases[] = {
        {"a bitmap", "flag.bmp", bitmap, true},
        {"upper-case extension", "FLAG.BMP", bitmap, true},
        {"a gif", "map.Gif", std::string(test::kGifFile), true},
        {"not a picture", "broken.bmp", "BM not really", false},
        {"content of another format than the name says", "flag.gif", bitmap, false},
        {"no extension", "flag", bitmap, false},
    };
    for (const auto& c : cases) {
        const QString path = file(c.file, c.bytes);
        form_->LoadImage(path);
        // The path and its caption are set for every load, including loads that give no preview.
        EXPECT_EQ(form_->ImagePath(), path) << c.name;
        EXPECT_EQ(form_->ImageLabel->text(), QStringLiteral("image: ") + path) << c.name;
        // A preview needs the name's extension and the content to agree. A bitmap named .gif, and
        // a bitmap with no extension, both fail to preview.
        EXPECT_EQ(form_->Image1->isVisible(), c.preview) << c.name;
        EXPECT_EQ(!form_->Picture().isNull(), c.preview) << c.name;
        if (c.preview) {
            // The preview label takes exactly the picture's size.
            EXPECT_EQ(form_->Image1->size(), form_->Picture().size()) << c.name;
        }
    }
}

TEST_F(XmlFormTest, LoadImageTakesTheFileChosenInTheDialog) {
    const QString flag = file("flag.bmp", test::bitmapFile(20, 14));
    {
        WhenShown<QFileDialog> cancel([](QFileDialog* d) { d->reject(); });
        QTest::mouseClick(form_->LoadImageButton, Qt::LeftButton);
        // Asserting the count proves the dialog actually showed; otherwise the unchanged path
        // would prove nothing.
        ASSERT_EQ(cancel.count(), 1);
    }
    EXPECT_EQ(form_->ImagePath(), QString()) << "a cancelled dialog chooses nothing";

    QStringList filters;
    {
        WhenShown<QFileDialog> choose([&](QFileDialog* d) {
            filters = d->nameFilters();
            // Typed as a user types it: the dialog takes no selectFile while its name field
            // has the focus.
            auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(flag);
            // Accepting with the name typed in the field makes the dialog return that file.
            static_cast<QDialog*>(d)->accept();
        });
        QTest::mouseClick(form_->LoadImageButton, Qt::LeftButton);
        ASSERT_EQ(choose.count(), 1);
    }
    EXPECT_EQ(form_->ImagePath(), flag);
    EXPECT_TRUE(form_->Image1->isVisible());
    ASSERT_FALSE(filters.isEmpty());
    // The first filter must list all four patterns at once.
    for (const char* pattern : {"*.bmp", "*.gif", "*.jpg", "*.png"}) {
        EXPECT_TRUE(filters.constFirst().contains(QLatin1String(pattern))) << pattern;
    }
}

TEST_F(XmlFormTest, TickingTheFlagKeepsTheTickOnlyOnA20By14Bitmap) {
    // The single message shown each time a tick is refused; it names both conditions whichever one
    // failed.
    const QString expected = QStringLiteral(
        "Flag size must not differ from 20x14 pixels.\nFlag must be a bitmap file (BMP)");
    const struct {
        const char* name;
        std::vector<std::pair<std::string, std::string>> loads;  ///< files loaded in turn
        bool stays;
    } cases[] = {
        {"a flag bitmap", {{"flag.bmp", test::bitmapFile(20, 14)}}, true},
        {"a 20 by 14 picture that is no bitmap file",
         {{"flag.png", test::bitmapFile(20, 14)}},
         false},
        {"a bitmap of another size", {{"wide.bmp", test::bitmapFile(21, 14)}}, false},
        {"no image", {}, false},
        {"a broken bitmap after a flag",
         {{"flag.bmp", test::bitmapFile(20, 14)}, {"broken.bmp", "BM broken"}},
         false},
    };
    // Each case runs twice, once by mouse and once by accessibility toggle, each time on a new
    // form.
    for (const bool accessible : {false, true}) {
        for (const auto& c : cases) {
            const std::string row = std::string(c.name) + (accessible ? " (accessible)" : "");
            // Replacing form_ destroys the previous form first, so the new one starts unticked and
            // without an image.
            form_ = std::make_unique<TXMLform>();
            form_->show();
            // Files load in turn and only the last one counts: a broken bitmap loaded after a
            // valid flag still refuses the tick.
            for (const auto& [name, bytes] : c.loads) form_->LoadImage(file(name, bytes));
            const QStringList messages = clickFlag(accessible);
            EXPECT_EQ(form_->isflag->isChecked(), c.stays) << row;
            // A refused tick shows exactly one message and leaves the box unticked; a kept tick
            // shows none.
            EXPECT_EQ(messages, c.stays ? QStringList() : QStringList{expected}) << row;
            if (c.stays) {
                // Unticking never runs the check, so it shows no message.
                EXPECT_EQ(clickFlag(accessible), QStringList())
                    << row << ": clearing the box checks nothing";
                EXPECT_FALSE(form_->isflag->isChecked()) << row;
            }
        }
    }
}

TEST_F(XmlFormTest, CreateXmlWritesThePictureItem) {
    const std::string bitmap = test::bitmapFile(20, 14);
    const QString flag = file("flag.bmp", bitmap);
    form_->LoadImage(flag);
    // Ticking on a 20 by 14 bitmap must pass silently.
    ASSERT_EQ(clickFlag(), QStringList());
    QTest::mouseClick(form_->CreateXmlButton, Qt::LeftButton);
    const QString flagItem = form_->Memo2->toPlainText();
    // A flag item carries only type="flag" and the file's bytes as upper-case hex.
    EXPECT_EQ(flagItem, QStringLiteral("<item type=\"flag\">%1</item>")
                            .arg(QString::fromStdString(test::upperHex(bitmap))));
    // Two hex digits per byte: the text between the tags is exactly twice the file's length.
    EXPECT_EQ(flagItem.size() - QStringLiteral("<item type=\"flag\"></item>").size(),
              static_cast<qsizetype>(bitmap.size()) * 2);

    // The tick stays with the window: a new image is not checked again.
    const QString map = file("map.Gif", std::string("\x00\xAB\xFF", 3));
    form_->LoadImage(map);
    EXPECT_TRUE(form_->isflag->isChecked());
    // This click unticks the box, so the next item is a format item rather than a flag item.
    ASSERT_EQ(clickFlag(), QStringList());
    form_->Memo1->setPlainText(QStringLiteral("Map of the region"));
    QTest::mouseClick(form_->CreateXmlButton, Qt::LeftButton);
    // The format is the extension as cased, without its dot, and the description comes from Memo1.
    EXPECT_EQ(
        form_->Memo2->toPlainText(),
        QStringLiteral("<item format=\"Gif\" description=\"Map of the region\">00ABFF</item>"));

    // & and " are escaped in the description attribute, while the line break is kept as typed.
    form_->Memo1->setPlainText(QStringLiteral("R&D \"x\"\nnext line"));
    QTest::mouseClick(form_->CreateXmlButton, Qt::LeftButton);
    EXPECT_EQ(form_->Memo2->toPlainText(),
              QStringLiteral("<item format=\"Gif\" description=\"R&amp;D &quot;x&quot;\nnext "
                             "line\">00ABFF</item>"));
}

TEST_F(XmlFormTest, CreateXmlLeavesTheOutputWithoutBytesToConvert) {
    const struct {
        const char* name;
        std::function<void(TXMLform&)> prepare;
    } cases[] = {
        {"no image chosen", [](TXMLform&) {}},
        {"an empty file", [this](TXMLform& f) { f.LoadImage(file("empty.bmp", "")); }},
        {"a file that is gone",
         [this](TXMLform& f) {
             f.LoadImage(file("gone.gif", test::kGifFile));
             // Removed after loading, so the form keeps the path but finds nothing to read when
             // Create XML is clicked.
             fs::remove(folder_ / "gone.gif");
         }},
    };
    for (const auto& c : cases) {
        // A new form per case, so each starts from the initial picture code.
        form_ = std::make_unique<TXMLform>();
        form_->show();
        c.prepare(*form_);
        QTest::mouseClick(form_->CreateXmlButton, Qt::LeftButton);
        EXPECT_EQ(form_->Memo2->toPlainText(), kInitialPictureCode) << c.name;
    }
}

TEST_F(XmlFormTest, AFileThatCannotBeReadIsReportedByTheDefaultHandler) {
    QStringList reported;
    // The previous handler is kept and reinstalled once the wait is over.
    const auto previous = gui::Application::SetExceptionHandler(
        [&reported](const QString& message) { reported << message; });
    // This file opens but fails when read, so the failure surfaces only when Create XML reads it.
    form_->LoadImage(QStringLiteral("/proc/self/mem"));
    // The click comes from the event loop, as a user's does, so the failure meets the default
    // handler; a timer rather than a synthetic mouse event, whose copies Qt cannot free when an
    // exception passes through its frames.
    QTimer::singleShot(0, form_->CreateXmlButton, &QAbstractButton::click);
    // Waits at most 100 times 50 ms, five seconds in all, and stops as soon as a report arrives.
    for (int i = 0; i < 100 && reported.isEmpty(); ++i) QTest::qWait(50);
    // Restored before the asserts, so a failing ASSERT cannot leave this test's handler installed
    // for later tests.
    gui::Application::SetExceptionHandler(previous);
    ASSERT_EQ(reported.size(), 1);
    // The report names the file in double quotes.
    EXPECT_TRUE(reported.constFirst().contains(QStringLiteral("\"/proc/self/mem\"")))
        << reported.constFirst().toStdString();
    // The failed read leaves the output as it was.
    EXPECT_EQ(form_->Memo2->toPlainText(), kInitialPictureCode);
}

TEST_F(XmlFormTest, ConvertWritesTheExtraInformationItem) {
    // Switches to the text converter tab before typing into its editors.
    form_->PageControl1->setCurrentIndex(1);
    const struct {
        const char* name;
        QString header;
        QString text;
        QString item;
    } cases[] = {
        {"two lines", QStringLiteral("Notes"), QStringLiteral("a\nb"),
         QStringLiteral("<item name=\"Notes\">a b</item>")},
        {"three blanks give two", QStringLiteral("Notes"), QStringLiteral("a   b"),
         QStringLiteral("<item name=\"Notes\">a  b</item>")},
        {"a line break inside a paragraph", QStringLiteral("N"), QStringLiteral("a\u2028b"),
         QStringLiteral("<item name=\"N\">a b</item>")},
        {"markup characters", QStringLiteral("<\"&\">"), QStringLiteral("x < y & z"),
         QStringLiteral("<item name=\"&lt;&quot;&amp;&quot;&gt;\">x &lt; y &amp; z</item>")},
    };
    for (const auto& c : cases) {
        form_->Edit1->setText(c.header);
        form_->Memo3->setPlainText(c.text);
        QTest::mouseClick(form_->ConvertButton, Qt::LeftButton);
        EXPECT_EQ(form_->Memo4->toPlainText(), c.item) << c.name;
    }
}

// Closing must only hide the form. If it scheduled the form's deletion, the guarded pointer would
// turn null once deferred deletions are processed.
TEST_F(XmlFormTest, ClosingKeepsTheWindowAndItsContents) {
    const QPointer<TXMLform> window(form_.get());
    form_->LoadImage(file("flag.bmp", test::bitmapFile(20, 14)));
    ASSERT_EQ(clickFlag(), QStringList());
    form_->Edit1->setText(QStringLiteral("Notes"));
    form_->close();
    // Processes pending deferred deletions now, so a deletion scheduled by the close would already
    // have happened before the check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(window.isNull());
    form_->show();
    // The tick, the typed header and the preview all survive the hide and show.
    EXPECT_TRUE(form_->isflag->isChecked());
    EXPECT_EQ(form_->Edit1->text(), QStringLiteral("Notes"));
    EXPECT_TRUE(form_->Image1->isVisible());
}

}  // namespace
}  // namespace parlan::constructor
