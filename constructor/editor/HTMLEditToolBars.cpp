// The page editor's toolbars: one builder a toolbar or group of buttons, and the layout that
// wraps the toolbars into rows. Kept apart from the editor's page handling in HTMLEdit.cpp.
#include "constructor/editor/HTMLEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QLayout>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QWebEngineView>

#include <algorithm>

namespace parlan::constructor {

namespace {

// Without an icon theme a button shows its short text; the hint and the accessible name keep
// the whole one.
QAction* AddButton(QToolBar* toolbar, const QString& text, const char* icon,
                   const QString& shortText = QString()) {
    QAction* action = toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), text);
    if (!shortText.isEmpty()) action->setIconText(shortText);
    action->setToolTip(text);
    if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action))) {
        button->setAccessibleName(text);
        // Pressing a button leaves the keyboard and the selection with the page.
        button->setFocusPolicy(Qt::NoFocus);
        // Assistive technology toggles the button itself, which a tool button does not pass
        // on to its action as a click does.
        QObject::connect(button, &QToolButton::toggled, action, [action](bool on) {
            if (action->isCheckable() && action->isChecked() != on) action->setChecked(on);
        });
    }
    return action;
}

// Lays the toolbars out in rows, each as wide as it needs, starting a new row where the next
// one would not fit: a narrow window shows every command on more rows instead of hiding some
// behind an extension button.
class ToolBarFlow final : public QLayout {
public:
    explicit ToolBarFlow(QWidget* parent) : QLayout(parent) {
        setContentsMargins(0, 0, 0, 0);
        setSpacing(0);
    }
    ~ToolBarFlow() override {
        while (QLayoutItem* item = takeAt(0)) delete item;
    }

    void addItem(QLayoutItem* item) override { items_.append(item); }
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override { return items_.value(index); }
    QLayoutItem* takeAt(int index) override {
        return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
    }
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Arrange(QRect(0, 0, width, 0), false); }
    void setGeometry(const QRect& rect) override {
        QLayout::setGeometry(rect);
        Arrange(rect, true);
    }
    QSize sizeHint() const override { return minimumSize(); }
    QSize minimumSize() const override {
        QSize size;
        for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
        return size;
    }

private:
    int Arrange(const QRect& rect, bool place) const {
        int x = rect.x();
        int y = rect.y();
        int rowHeight = 0;
        for (QLayoutItem* item : items_) {
            if (item->isEmpty()) continue;
            const QSize hint = item->sizeHint();
            if (x > rect.x() && x + hint.width() > rect.right() + 1) {
                x = rect.x();
                y += rowHeight;
                rowHeight = 0;
            }
            if (place)
                item->setGeometry(QRect(
                    QPoint(x, y), QSize(std::min(hint.width(), rect.width()), hint.height())));
            x += hint.width();
            rowHeight = std::max(rowHeight, hint.height());
        }
        return y + rowHeight - rect.y();
    }

    QList<QLayoutItem*> items_;
};

}  // namespace

void THTMLEdit::CreateToolBars() {
    auto* layout = new ToolBarFlow(CoolBar1);
    const auto bar = [&](const QString& title) {
        auto* toolbar = new QToolBar(title, CoolBar1);
        toolbar->setAccessibleName(title);
        toolbar->setIconSize(QSize(16, 16));
        toolbar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
        layout->addWidget(toolbar);
        return toolbar;
    };
    // Each bar is kept narrower than the narrowest pane an editor sits in, so that wrapping
    // whole bars is enough to show every command.
    ToolBar1 = bar(tr("Standard"));
    ToolBarEdit = bar(tr("Edit"));
    ToolBar2 = bar(tr("Formatting"));
    ToolBarParagraph = bar(tr("Paragraph"));
    ToolBarInsert = bar(tr("Insert"));
    ToolBar3 = bar(tr("Table"));
    ToolBarRows = bar(tr("Rows and columns"));
    ToolBar4 = bar(tr("User"));

    CreateStandardBar();
    CreateFormattingBar();
    CreateInsertBar();
    CreateTableBar();
    CreateUserBar();
}

void THTMLEdit::Command(QAction* action, const QString& command) {
    connect(action, &QAction::triggered, this, [this, command] { Execute(command); });
}

void THTMLEdit::CreateStandardBar() {
    ToolButton1 = AddButton(ToolBar1, tr("Clear"), "document-new");
    ToolButton2 = AddButton(ToolBar1, tr("Load from file..."), "document-open");
    btnSave = AddButton(ToolBar1, tr("Save to file..."), "document-save");
    btnPrint = AddButton(ToolBar1, tr("Print..."), "document-print");
    btnPrint->setEnabled(false);
    btnCut = AddButton(ToolBarEdit, tr("Cut"), "edit-cut");
    btnCopy = AddButton(ToolBarEdit, tr("Copy"), "edit-copy");
    btnPaste = AddButton(ToolBarEdit, tr("Paste"), "edit-paste");
    ToolBarEdit->addSeparator();
    ToolButton10 = AddButton(ToolBarEdit, tr("Undo"), "edit-undo");
    ToolButton11 = AddButton(ToolBarEdit, tr("Redo"), "edit-redo");
    ToolButton13 = AddButton(ToolBarEdit, tr("Find"), "edit-find");
    connect(ToolButton1, &QAction::triggered, this, &THTMLEdit::ClearClick);
    connect(ToolButton2, &QAction::triggered, this, &THTMLEdit::LoadClick);
    connect(btnSave, &QAction::triggered, this, &THTMLEdit::SaveClick);
    Command(btnCut, QStringLiteral("cut"));
    Command(btnCopy, QStringLiteral("copy"));
    Command(btnPaste, QStringLiteral("paste"));
    Command(ToolButton10, QStringLiteral("undo"));
    Command(ToolButton11, QStringLiteral("redo"));
    connect(ToolButton13, &QAction::triggered, this, &THTMLEdit::FindClick);
}

void THTMLEdit::CreateFormattingBar() {
    CreateFontBoxes();
    ToolBar2->addSeparator();
    CreateStyleButtons();
    CreateAlignmentButtons();
    ToolBarParagraph->addSeparator();
    CreateListButtons();
}

void THTMLEdit::CreateFontBoxes() {
    const auto box = [this](const QString& name) {
        auto* combo = new QComboBox(ToolBar2);
        combo->setAccessibleName(name);
        combo->setToolTip(name);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        ToolBar2->addWidget(combo);
        return combo;
    };
    cbFontName = box(tr("Font name"));
    cbFontName->setMinimumContentsLength(12);
    cbFontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbFontSize = box(tr("Font size"));
    for (int size = 1; size <= 7; ++size) cbFontSize->addItem(QString::number(size));
    cbFontStyle = box(tr("Paragraph style"));
    cbFontStyle->setMinimumContentsLength(10);
    cbFontStyle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(cbFontName, &QComboBox::textActivated, this, [this](const QString& name) {
        SetFontName(name);
        DHTML->setFocus(Qt::OtherFocusReason);
    });
    connect(cbFontSize, &QComboBox::textActivated, this, [this](const QString& size) {
        SetFontSize(size.toInt());
        DHTML->setFocus(Qt::OtherFocusReason);
    });
    connect(cbFontStyle, &QComboBox::textActivated, this, [this](const QString& name) {
        SetBlockFormat(name);
        DHTML->setFocus(Qt::OtherFocusReason);
    });
}

void THTMLEdit::FillFontNames() {
    // Families that several foundries make are listed once, by the name a page gives them.
    QStringList families;
    for (QString family : QFontDatabase::families()) {
        const qsizetype foundry = family.indexOf(QLatin1String(" ["));
        if (foundry > 0) family.truncate(foundry);
        if (!families.contains(family)) families.append(family);
    }
    families.sort(Qt::CaseInsensitive);
    cbFontName->addItems(families);
    cbFontName->setCurrentIndex(-1);
}

void THTMLEdit::CreateStyleButtons() {
    // The state buttons show the selection's state; pressing one (or toggling it through
    // the accessibility interface) asks for the state it then shows, so a button that is down
    // switches its formatting off. Showing the state sends nothing.
    const auto state = [&](const QString& text, const char* icon, const QString& shortText,
                           auto set) {
        QAction* action = AddButton(ToolBar2, text, icon, shortText);
        action->setCheckable(true);
        connect(action, &QAction::toggled, this, [this, set](bool on) {
            if (!showingState_) (this->*set)(on);
        });
        return action;
    };
    btnBold = state(tr("Bold"), "format-text-bold", tr("B"), &THTMLEdit::SetBold);
    btnItalic = state(tr("Italic"), "format-text-italic", tr("I"), &THTMLEdit::SetItalic);
    btnUnderline =
        state(tr("Underline"), "format-text-underline", tr("U"), &THTMLEdit::SetUnderline);
    QFont bold = btnBold->font();
    bold.setBold(true);
    btnBold->setFont(bold);
    QFont italic = btnItalic->font();
    italic.setItalic(true);
    btnItalic->setFont(italic);
    QFont underline = btnUnderline->font();
    underline.setUnderline(true);
    btnUnderline->setFont(underline);
}

void THTMLEdit::CreateAlignmentButtons() {
    auto* alignment = new QActionGroup(this);
    // A centred or right-aligned paragraph whose button is pressed again goes back to the left.
    alignment->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    const auto align = [&](const QString& text, const char* icon, const QString& shortText,
                           int kind) {
        QAction* action = AddButton(ToolBarParagraph, text, icon, shortText);
        action->setCheckable(true);
        alignment->addAction(action);
        connect(action, &QAction::toggled, this, [this, alignment, kind](bool on) {
            if (showingState_) return;
            if (on) {
                SetAlignment(kind);
            } else if (alignment->checkedAction() == nullptr) {
                const QSignalBlocker quiet(btnLeft);
                btnLeft->setChecked(true);
                if (kind != 0) SetAlignment(0);
            }
        });
        return action;
    };
    btnLeft = align(tr("Left align"), "format-justify-left", tr("Left"), 0);
    btnCenter = align(tr("Justify"), "format-justify-center", tr("Centre"), 2);
    btnRight = align(tr("Right align"), "format-justify-right", tr("Right"), 1);
    const QSignalBlocker quiet(btnLeft);
    btnLeft->setChecked(true);
}

void THTMLEdit::CreateListButtons() {
    btnNumList = AddButton(ToolBarParagraph, tr("Numbered list"), "format-list-ordered", tr("1."));
    btnBullet = AddButton(ToolBarParagraph, tr("Bullets"), "format-list-unordered", tr("\u2022"));
    btnNumList->setCheckable(true);
    btnBullet->setCheckable(true);
    connect(btnNumList, &QAction::toggled, this, [this](bool on) {
        if (!showingState_) SetNumbering(on);
    });
    connect(btnBullet, &QAction::toggled, this, [this](bool on) {
        if (!showingState_) SetBullets(on);
    });
    ToolButton25 = AddButton(ToolBarParagraph, tr("Outdent"), "format-indent-less", tr("\u00ab"));
    ToolButton26 = AddButton(ToolBarParagraph, tr("Indent"), "format-indent-more", tr("\u00bb"));
    Command(ToolButton25, QStringLiteral("outdent"));
    Command(ToolButton26, QStringLiteral("indent"));
}

void THTMLEdit::CreateInsertBar() {
    btnColor = AddButton(ToolBarInsert, tr("Set color..."), "format-text-color", tr("Color..."));
    ToolButton15 =
        AddButton(ToolBarInsert, tr("Insert hyperlink..."), "insert-link", tr("Link..."));
    ToolButton16 = AddButton(ToolBarInsert, tr("Insert image..."), "insert-image", tr("Image..."));
    btnHR = AddButton(ToolBarInsert, tr("HR"), "");
    btnHR->setToolTip(tr("Insert horizontal rule"));
    if (QWidget* button = ToolBarInsert->widgetForAction(btnHR))
        button->setAccessibleName(tr("Insert horizontal rule"));
    connect(btnColor, &QAction::triggered, this, &THTMLEdit::ColorClick);
    connect(ToolButton15, &QAction::triggered, this, &THTMLEdit::HyperlinkClick);
    connect(ToolButton16, &QAction::triggered, this, &THTMLEdit::ImageClick);
    Command(btnHR, QStringLiteral("insertHorizontalRule"));
}

void THTMLEdit::CreateTableBar() {
    ToolButton14 = AddButton(ToolBar3, tr("Insert/edit table"), "insert-table");
    ToolButton24 = AddButton(ToolBar3, tr("Merge cells"), "");
    ToolButton8 = AddButton(ToolBarRows, tr("Insert row"), "");
    ToolButton17 = AddButton(ToolBarRows, tr("Delete rows"), "");
    ToolButton19 = AddButton(ToolBarRows, tr("Insert column"), "");
    connect(ToolButton14, &QAction::triggered, this, &THTMLEdit::TableClick);
    Command(ToolButton8, QStringLiteral("insertRow"));
    Command(ToolButton17, QStringLiteral("deleteRows"));
    Command(ToolButton19, QStringLiteral("insertColumn"));
    Command(ToolButton24, QStringLiteral("mergeCells"));
}

void THTMLEdit::CreateUserBar() {
    // Room for buttons of the author's own; none is defined, so none shows.
    for (int i = 1; i <= 4; ++i) AddButton(ToolBar4, tr("User %1").arg(i), "")->setVisible(false);
    // A band without a visible button would only be an empty strip.
    ToolBar4->setVisible(false);
}

}  // namespace parlan::constructor
