// TMultipleVerb, the homograph dialog, and the entry point the engine looks up in this library
// to show it.

#include "engine/xml/dialog/multiple_verb.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QListWidget>
#include <QMainWindow>
#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTextOption>
#include <QThread>
#include <QVBoxLayout>
#include <algorithm>
#include <cstddef>
#include <string>
#include <type_traits>

#include "engine/xml/dialog/homograph_dialog.h"

namespace parlan::xml {

namespace {

constexpr int kClientWidth = 270;
constexpr int kClientHeight = 115;
constexpr int kColumns = 2;
constexpr int kTabWidth = 60;
constexpr int kItemHeight = 13;
// Blank space left and right of an entry's text.
constexpr int kTextMargin = 2;

// Draws an entry with its TAB expanded to the list's tab stop, so that the contexts line up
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
        layout.setTabStopDistance(tabStop);
        layout.setWrapMode(QTextOption::NoWrap);
        painter->save();
        painter->setFont(item.font);
        painter->setPen(item.palette.color((item.state & QStyle::State_Selected) != 0
                                               ? QPalette::HighlightedText
                                               : QPalette::Text));
        painter->drawText(QRectF(item.rect.adjusted(kTextMargin, 0, -kTextMargin, 0)), text,
                          layout);
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return cell; }

    /// Where the contexts start, and the size of every entry.
    qreal tabStop = kTabWidth;
    QSize cell{kClientWidth / kColumns, kItemHeight};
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
    FListBox1->viewport()->installEventFilter(this);
    FListBox1->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FListBox1);

    FitEntries();
    FChosenNumber = 1;
}

void TMultipleVerb::FitEntries() {
    // The entries are measured in the list's font, the system font unless the user's desktop
    // says otherwise, so that neither a long word nor a long context is cut off.
    const QFontMetrics metrics = FListBox1->fontMetrics();
    int words = 0;
    int contexts = 0;
    for (int i = 0; i < FListBox1->count(); ++i) {
        const QString text = FListBox1->item(i)->text();
        const qsizetype tab = text.indexOf(u'\t');
        words = std::max(words, metrics.horizontalAdvance(text.left(tab)));
        if (tab >= 0) contexts = std::max(contexts, metrics.horizontalAdvance(text.mid(tab + 1)));
    }
    auto* delegate = static_cast<TabStopDelegate*>(FListBox1->itemDelegate());
    // A word that reaches the tab stop would push its context to the next one.
    delegate->tabStop = std::max(kTabWidth, words + metrics.averageCharWidth() * 2);
    const int textWidth = static_cast<int>(delegate->tabStop) + contexts;
    const int frame = 2 * FListBox1->frameWidth();
    delegate->cell = QSize(std::max((kClientWidth - frame) / kColumns,
                                    textWidth + 2 * kTextMargin + metrics.averageCharWidth()),
                           std::max(kItemHeight, metrics.height()));
    FListBox1->setGridSize(delegate->cell);

    // Room for one entry and the scroll bar that more columns bring, at least.
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const int height = std::max(kClientHeight, delegate->cell.height() + scrollBar + frame);
    // The second column only when the entries run into it: a wide first column beside an
    // empty one would only push the dialog off the screen.
    const int rows = std::max(1, (height - frame) / delegate->cell.height());
    const int columns = std::clamp((FListBox1->count() + rows - 1) / rows, 1, kColumns);
    const int width = std::max(kClientWidth, columns * delegate->cell.width() + frame);
    setFixedSize(width, height);
    if (const QWidget* mainForm = MainForm())
        move(mainForm->frameGeometry().center() - QPoint(width / 2, height / 2));
}

void TMultipleVerb::AddEntry(const std::u16string& line) {
    FListBox1->addItem(QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size())));
    FitEntries();
}

bool TMultipleVerb::eventFilter(QObject* watched, QEvent* event) {
    // A double-click anywhere in the list counts, also below the last entry, as it chooses
    // the entry that is selected at that moment.
    if (watched == FListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        ListBox1DblClick();
        return true;
    }
    // Enter chooses the selected entry as a double-click does, so the keyboard alone can choose.
    if (watched == FListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ListBox1DblClick();
            return true;
        }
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
