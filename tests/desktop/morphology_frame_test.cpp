// The find-infinitive pane on real widgets offscreen. Neither engine implements morphology, so
// the language is an object model of the test's own whose morphology answers guesses.

#include "desktop/app/views/MorphologyFrame.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSignalBlocker>
#include <QTreeView>

#include <memory>
#include <string>
#include <vector>

#include "tests/desktop/stub_dispatch.h"

namespace parlan::desktop {
namespace {

using test::StubObject;

struct Guess {
    const char16_t* name;
    int percentage;
};

/// A language whose morphology says it is implemented and answers `guesses` and `next`.
class MorphologyTest : public ::testing::Test {
protected:
    StubObject& morphology() { return language_->child(u"morphology"); }

    void answer(const std::vector<Guess>& guesses, const char16_t* next) {
        StubObject& m = morphology();
        m.set(u"isimplemented", ole::Variant(true)).set(u"nextword", next);
        m.set(u"partofspeech", 0).set(u"inflection", u"");
        StubObject& list = m.collection(u"guesses");
        for (const Guess& g : guesses)
            list.addItem().set(u"name", g.name).set(u"percentage", g.percentage);
    }

    /// Types `text` into the pane's edit, as the user does.
    void type(const QString& text) { pane_.FormEdit->setText(text); }

    QStringList nodes(int column) const {
        QStringList shown;
        const TMorphoModel* model = pane_.Model();
        for (int row = 0; row < model->rowCount(); ++row)
            shown << model->index(row, column).data().toString();
        return shown;
    }

    std::shared_ptr<test::StubLog> log_ = std::make_shared<test::StubLog>();
    ole::ComPtr<StubObject> language_ = StubObject::create("language", log_);
    TMorphology pane_;
};

TEST_F(MorphologyTest, AGuessEqualToTheOneBeforeIsDroppedAndTheNextWordComesLast) {
    answer({{u"A", 80}, {u"A", 80}, {u"B", 20}}, u"C");
    pane_.SetLanguage(language_->object());
    type("xa");
    EXPECT_EQ(pane_.GuessLines(), (QStringList{"A\t80", "B\t20", "C"}));
    EXPECT_EQ(pane_.MorphoTree->model()->rowCount(), 3);
    EXPECT_EQ(nodes(0), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(nodes(1), (QStringList{"80%", "20%", "Next word"}));
    EXPECT_EQ(pane_.Model()->Record(0).percentage, 80);
    EXPECT_EQ(pane_.Model()->Record(2).percentage, 0);
}

TEST_F(MorphologyTest, NoGuessesAndAnEmptyNextWordGiveOneEmptyNode) {
    for (const int count : {0, -1}) {
        answer({{u"ignored", 50}}, u"");
        morphology().collection(u"guesses").set(u"count", count);
        pane_.SetLanguage(language_->object());
        type(QString("form%1").arg(count));
        EXPECT_EQ(pane_.GuessLines(), QStringList{""}) << count;
        EXPECT_EQ(nodes(0), QStringList{""}) << count;
        EXPECT_EQ(nodes(1), QStringList{"Next word"}) << count;
    }
}

TEST_F(MorphologyTest, TheEditsTextGoesToTheMorphologyByValue) {
    answer({{u"hablar", 90}}, u"");
    pane_.SetLanguage(language_->object());
    log_->clear();
    type(QString::fromUtf8("habl\xc3\xa9"));
    std::vector<const test::StubCall*> writes;
    for (const test::StubCall& call : *log_)
        if (call.flags == DISPATCH_PROPERTYPUT) writes.push_back(&call);
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0]->member, u"partofspeech");
    EXPECT_EQ(writes[0]->arguments[0].type, VT_I4);
    EXPECT_EQ(writes[0]->arguments[0].text, u"0");
    EXPECT_EQ(writes[1]->member, u"inflection");
    EXPECT_EQ(writes[1]->arguments[0].type, VT_BSTR);
    EXPECT_EQ(writes[1]->arguments[0].text, u"habl\u00e9");

    // Emptying the edit empties the list without asking the engine.
    log_->clear();
    type("");
    EXPECT_TRUE(pane_.GuessLines().isEmpty());
    EXPECT_EQ(pane_.Model()->rowCount(), 0);
    EXPECT_TRUE(log_->empty());
}

TEST_F(MorphologyTest, ChoosingAGuessPassesTheEditsTextOnlyWhenHighlightingIsOn) {
    answer({{u"A", 80}, {u"B", 20}}, u"C");
    pane_.SetLanguage(language_->object());
    type("bb");
    struct Case {
        const char* name;
        bool checked;
        int row;
        const char* word;
        const char* highlight;
    } cases[] = {
        {"checked", true, 1, "B", "bb"},
        {"unchecked", false, 0, "A", ""},
    };
    for (const Case& c : cases) {
        pane_.CheckBox1->setChecked(c.checked);
        QString word = "none";
        QString highlight = "none";
        TMorphology* sender = nullptr;
        pane_.OnWordSelected = [&](TMorphology& from, const QString& w, const QString& h) {
            sender = &from;
            word = w;
            highlight = h;
        };
        pane_.MorphoTree->setCurrentIndex(pane_.Model()->index(c.row, 0));
        EXPECT_EQ(sender, &pane_) << c.name;
        EXPECT_EQ(word, c.word) << c.name;
        EXPECT_EQ(highlight, c.highlight) << c.name;
    }
    // Without a handler a choice does nothing.
    pane_.OnWordSelected = nullptr;
    EXPECT_NO_THROW(pane_.MorphoTree->setCurrentIndex(pane_.Model()->index(2, 0)));
}

TEST_F(MorphologyTest, TheControlsShowOnlyWhileTheMorphologySaysItIsImplemented) {
    struct Case {
        const char* name;
        void (*setUp)(StubObject& language);
        bool controls;
    } cases[] = {
        {"implemented",
         [](StubObject& l) { l.child(u"morphology").set(u"isimplemented", ole::Variant(true)); },
         true},
        {"not implemented",
         [](StubObject& l) { l.child(u"morphology").set(u"isimplemented", ole::Variant(false)); },
         false},
        {"no morphology member", [](StubObject& l) { l.fail(u"morphology", u"Unknown name."); },
         false},
        {"isimplemented fails",
         [](StubObject& l) { l.child(u"morphology").fail(u"isimplemented", u"broken"); }, false},
    };
    for (const Case& c : cases) {
        auto language = StubObject::create("language", log_);
        c.setUp(*language.get());
        pane_.SetLanguage(language->object());
        EXPECT_EQ(pane_.ControlsPanel->isVisibleTo(&pane_), c.controls) << c.name;
        EXPECT_EQ(pane_.HatchedShape->isVisibleTo(&pane_), !c.controls) << c.name;
    }
    // An empty language object (the view had none to give) shows the hatching too.
    pane_.SetLanguage(ole::Object());
    EXPECT_TRUE(pane_.HatchedShape->isVisibleTo(&pane_));
}

TEST_F(MorphologyTest, ANewLanguageEmptiesTheList) {
    answer({{u"A", 80}}, u"C");
    pane_.SetLanguage(language_->object());
    type("aa");
    ASSERT_EQ(pane_.Model()->rowCount(), 2);
    pane_.SetLanguage(language_->object());
    EXPECT_TRUE(pane_.GuessLines().isEmpty());
    EXPECT_EQ(pane_.Model()->rowCount(), 0);
}

TEST_F(MorphologyTest, AFailingGuessReachesTheCallerAndLeavesNoOldGuesses) {
    answer({{u"A", 80}}, u"C");
    pane_.SetLanguage(language_->object());
    type("aa");
    ASSERT_EQ(pane_.Model()->rowCount(), 2);
    morphology().collection(u"guesses").addItem().fail(u"percentage", u"broken");
    const QSignalBlocker quiet(pane_.FormEdit);
    pane_.FormEdit->setText("ab");
    EXPECT_THROW(pane_.TntEdit1Change(), std::exception);
    EXPECT_TRUE(pane_.GuessLines().isEmpty());
    EXPECT_EQ(pane_.Model()->rowCount(), 0);
}

TEST(MorphoRecord, NameBeforeTheFirstTabAndThePercentageAfterIt) {
    const QStringList lines{"A\t80", "B\tlots", "C", "D\t5\tx", "E\t7"};
    struct Case {
        int index;
        const char* name;
        int percentage;
    } cases[] = {
        {0, "A", 80}, {1, "B", 0}, {2, "C", 0}, {3, "D", 0}, {4, "E", 0} /* the next word */,
    };
    for (const Case& c : cases) {
        const TMorphoRecord record = MorphoRecord(lines, c.index);
        EXPECT_EQ(record.name, c.name) << c.index;
        EXPECT_EQ(record.percentage, c.percentage) << c.index;
    }
}

// The bar of a node: the bar colour from the cell's left edge over percentage / 2 pixels, on
// the rows 4 to 9 of the cell; the next word's node has none.
TEST_F(MorphologyTest, TheBarIsHalfThePercentageWideAndTheNextWordHasNone) {
    answer({{u"A", 100}, {u"B", 80}, {u"C", 0}, {u"D", 250}}, u"E");
    pane_.SetLanguage(language_->object());
    type("x");
    const QColor bar = MorphoBarColor(pane_.MorphoTree->palette());
    const auto paint = [&](int row) {
        QImage image(90, 20, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, 90, 20);
        option.palette = pane_.MorphoTree->palette();
        option.font = QFont(pane_.font().family());
        option.font.setPixelSize(7);
        option.widget = nullptr;
        TMorphoBarDelegate().paint(&painter, option, pane_.Model()->index(row, 1));
        return image;
    };
    const auto isBar = [&](const QImage& image, int x, int y) {
        return image.pixelColor(x, y).rgb() == bar.rgb();
    };
    struct Case {
        int row;
        int width;
    } cases[] = {{0, 50}, {1, 40}, {3, 90} /* stays inside its cell */};
    for (const Case& c : cases) {
        const QImage image = paint(c.row);
        for (int y = 4; y < 10; ++y) {
            EXPECT_TRUE(isBar(image, c.width - 1, y)) << c.row << " y " << y;
            if (c.width < 90) {
                EXPECT_FALSE(isBar(image, c.width, y)) << c.row << " y " << y;
            }
        }
        EXPECT_FALSE(isBar(image, c.width - 1, 3)) << c.row;
        EXPECT_FALSE(isBar(image, c.width - 1, 10)) << c.row;
    }
    for (const int row : {2, 4}) {  // 0 %, and the next word
        const QImage image = paint(row);
        int barPixels = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) barPixels += isBar(image, x, y) ? 1 : 0;
        EXPECT_EQ(barPixels, 0) << row;
    }
}

}  // namespace
}  // namespace parlan::desktop
