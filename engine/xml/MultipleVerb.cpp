#include "engine/xml/MultipleVerb.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>

#include "engine/xml/homograph_dialog.h"

namespace parlan::xml {

namespace {

constexpr int kClientWidth = 270;
constexpr int kClientHeight = 115;
constexpr int kColumns = 2;
constexpr int kTabWidth = 60;
constexpr int kItemHeight = 13;

// Draws an entry with its TAB expanded to the list's tab stops, so that the contexts line up
// in a column after the words.
class TabStopDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem item = option;
        initStyleOption(&item, index);
        const QString text = item.text;
        item.text.clear();
        const QWidget* widget = item.widget;
        QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

        QTextOption layout(Qt::AlignLeft | Qt::AlignVCenter);
        layout.setTabStopDistance(kTabWidth);
        layout.setWrapMode(QTextOption::NoWrap);
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color((item.state & QStyle::State_Selected) != 0
                                               ? QPalette::HighlightedText
                                               : QPalette::Text));
        painter->drawText(QRectF(item.rect.adjusted(2, 0, -2, 0)), text, layout);
        painter->restore();
    }

    // The items are 13 pixels high, or as high as a line of the font when that is taller, so
    // that a large system font is not cut off.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {kClientWidth / kColumns, std::max(kItemHeight, option.fontMetrics.height())};
    }
};

// The window that plays the application's main form: its main window when it shows one.
QWidget* MainForm() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<QMainWindow*>(widget) != nullptr) return widget;
    }
    return QApplication::activeWindow();
}

}  // namespace

TMultipleVerb::TMultipleVerb() : QDialog(nullptr) {
    FormCreate();
}

TMultipleVerb::~TMultipleVerb() = default;

void TMultipleVerb::FormCreate() {
    setWindowTitle(tr("Parlan: Choose Verb"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint |
                   Qt::WindowStaysOnTopHint);
    setFixedSize(kClientWidth, kClientHeight);

    FListBox1 = new QListWidget(this);
    FListBox1->setObjectName(QStringLiteral("ListBox1"));
    FListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Two columns: the entries run down the first column, then down the second.
    FListBox1->setFlow(QListView::TopToBottom);
    FListBox1->setWrapping(true);
    FListBox1->setResizeMode(QListView::Adjust);
    FListBox1->setUniformItemSizes(true);
    FListBox1->setItemDelegate(new TabStopDelegate(FListBox1));
    FListBox1->setGridSize(
        QSize(kClientWidth / kColumns, std::max(kItemHeight, FListBox1->fontMetrics().height())));
    FListBox1->viewport()->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FListBox1);

    if (const QWidget* mainForm = MainForm()) {
        move(mainForm->frameGeometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));
    }
    FChosenNumber = 1;
}

void TMultipleVerb::AddEntry(const std::u16string& line) {
    FListBox1->addItem(QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
}

bool TMultipleVerb::eventFilter(QObject* watched, QEvent* event) {
    // A double-click anywhere in the list counts, also below the last entry, as it chooses
    // the entry that is selected at that moment.
    if (watched == FListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListBox1DblClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TMultipleVerb::ListBox1DblClick() {
    const QList<QListWidgetItem*> selected = FListBox1->selectedItems();
    FChosenNumber = selected.isEmpty() ? 0 : FListBox1->row(selected.front()) + 1;
    accept();
}

}  // namespace parlan::xml

// The dialog library's entry point (see homograph_dialog.h); the engine looks it up by name.
extern "C" __attribute__((visibility("default"))) std::int32_t lexmon_xml_choose_homograph(
    const char16_t* const* lines, const std::size_t* lengths, std::size_t count) {
    // Outside a widget application, or off its GUI thread, no window can be shown: take the
    // first entry, as the engine does where it has no user interface.
    const auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (application == nullptr || QThread::currentThread() != application->thread()) return 1;
    // No exception may cross into the engine through a C entry point; a dialog that cannot be
    // built leaves the first entry.
    try {
        parlan::xml::TMultipleVerb dialog;
        for (std::size_t i = 0; i < count; ++i)
            dialog.AddEntry(std::u16string(lines[i], lengths[i]));
        dialog.exec();
        return dialog.ChosenNumber();
    } catch (...) {
        return 1;
    }
}

static_assert(
    std::is_same_v<decltype(&lexmon_xml_choose_homograph), parlan::xml::HomographDialogEntry>);
