// The find-infinitive pane: guesses of the words an inflected form may come from, with their
// likelihood.

#include "desktop/app/views/MorphologyFrame.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPalette>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "gui/ole_bridge.h"
#include "platform/text/convert.h"

namespace parlan::desktop {

namespace {

// Column indexes of the guess list; the model reports exactly these two columns.
constexpr int kNameColumn = 0;
constexpr int kBarColumn = 1;
// The bar lies 4 to 10 pixels below the top of its cell.
constexpr int kBarTop = 4;
constexpr int kBarHeight = 6;

/// The surface that stands in for the controls: diagonal hatching over the window colour.
class THatchedShape : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // The window colour goes down first because the hatch brush paints only its diagonal lines, so
    // the gaps between them show that colour and not whatever lies beneath the widget.
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
        painter.fillRect(rect(), QBrush(MorphoBarColor(palette()), Qt::BDiagPattern));
    }
};

}  // namespace

// An index outside the list gives an empty name and 0. For lines {"walk\t80", "go\t5", "run"},
// index 0 gives "walk" and 80, and index 2 gives "run" and 0.
TMorphoRecord MorphoRecord(const QStringList& lines, qsizetype index) {
    TMorphoRecord record;
    if (index < 0 || index >= lines.size()) return record;
    const QString& line = lines.at(index);
    const qsizetype tab = line.indexOf(u'\t');
    record.name = tab < 0 ? line : line.left(tab);
    // The last line is the proposed next word, so any number after a TAB there is ignored; a
    // number that does not parse becomes 0 through value_or.
    if (tab >= 0 && index != lines.size() - 1)
        record.percentage = TryStrToInt(line.mid(tab + 1).toStdU16String()).value_or(0);
    return record;
}

QColor MorphoBarColor(const QPalette& palette) {
    // The colour of a window's caption while another window has the focus.
    return palette.color(QPalette::Inactive, QPalette::Highlight);
}

// The reset makes attached views drop every old row and current index at once, so no view reads a
// record that has been removed.
void TMorphoModel::SetLines(const QStringList& lines) {
    beginResetModel();
    records_.clear();
    records_.reserve(static_cast<size_t>(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i) records_.push_back(MorphoRecord(lines, i));
    endResetModel();
}

// The list is flat: a valid parent has no children, so the tree view draws no expandable levels.
int TMorphoModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(records_.size());
}

int TMorphoModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 2;
}

// The row check protects Record, whose at() throws on a bad row; the last row is always treated as
// the next word.
QVariant TMorphoModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const TMorphoRecord& record = Record(index.row());
    const bool nextWord = index.row() == rowCount() - 1;
    switch (role) {
        case Qt::DisplayRole:
            if (index.column() == kNameColumn) return record.name;
            return nextWord ? tr("Next word") : QString::number(record.percentage) + u'%';
        // Both custom roles answer for either column, so the delegate can read them from the bar
        // cell.
        case kPercentageRole:
            return record.percentage;
        case kNextWordRole:
            return nextWord;
        default:
            return {};
    }
}

// The style draws only the cell's background (selection and hover, with its text cleared), and the
// text is drawn below by hand so it can sit over the bar.
void TMorphoBarDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    QStyleOptionViewItem cell(option);
    initStyleOption(&cell, index);
    cell.text.clear();
    const QWidget* view = option.widget;
    QStyle* style = view ? view->style() : nullptr;
    if (style) style->drawPrimitive(QStyle::PE_PanelItemViewItem, &cell, painter, view);

    painter->save();
    const auto* tree = qobject_cast<const QAbstractItemView*>(view);
    // The highlighted text colour is chosen by row rather than by cell, which matches the row-wide
    // selection and focus the view is given.
    const bool focused = tree && tree->currentIndex().row() == index.row();
    painter->setFont(option.font);
    painter->setPen(
        option.palette.color(focused ? QPalette::HighlightedText : QPalette::WindowText));
    const QRect& r = option.rect;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (index.column() == kBarColumn && !index.data(TMorphoModel::kNextWordRole).toBool()) {
        const int percentage = index.data(TMorphoModel::kPercentageRole).toInt();
        // A percentage the engine gets wrong stays inside the cell.
        const int width = std::clamp(percentage / 2, 0, r.width());
        painter->fillRect(QRect(r.left(), r.top() + kBarTop, width, kBarHeight),
                          MorphoBarColor(option.palette));
        // The percentage text is drawn over the bar, one pixel down, in the same place as "Next
        // word" in the branch below.
        painter->drawText(r.adjusted(0, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    } else if (index.column() == kBarColumn) {
        painter->drawText(r.adjusted(0, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    } else {
        painter->drawText(r.adjusted(1, 1, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    }
    painter->restore();
}

// The hatching and the controls share the layout with equal stretch, and SetLanguage keeps exactly
// one of them visible.
TMorphology::TMorphology(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    HatchedShape = new THatchedShape(this);
    layout->addWidget(HatchedShape, 1);

    ControlsPanel = new QWidget(this);
    auto* panel2 = new QVBoxLayout(ControlsPanel);
    panel2->setContentsMargins(0, 0, 0, 0);
    InputPanel = new QWidget(ControlsPanel);
    auto* top = new QGridLayout(InputPanel);
    top->setContentsMargins(2, 2, 2, 2);
    auto* prompt = new QLabel(tr("Enter any inflected form:"), InputPanel);
    FormEdit = new QLineEdit(InputPanel);
    FormEdit->setAccessibleName(tr("Inflected form"));
    prompt->setBuddy(FormEdit);
    CheckBox1 = new QCheckBox(tr("High-light in verbtable"), InputPanel);
    CheckBox1->setChecked(true);
    top->addWidget(prompt, 0, 0, 1, 2);
    top->addWidget(FormEdit, 1, 0);
    top->addWidget(CheckBox1, 1, 1);
    top->addWidget(new QLabel(tr("Infinitives:"), InputPanel), 2, 0, 1, 2);
    panel2->addWidget(InputPanel);

    MorphoTree = new QTreeView(ControlsPanel);
    MorphoTree->setAccessibleName(tr("Infinitives"));
    model_ = new TMorphoModel(MorphoTree);
    MorphoTree->setModel(model_);
    MorphoTree->setItemDelegate(new TMorphoBarDelegate(MorphoTree));
    MorphoTree->setRootIsDecorated(false);
    MorphoTree->setItemsExpandable(false);
    MorphoTree->setUniformRowHeights(true);
    MorphoTree->setSelectionBehavior(QAbstractItemView::SelectRows);
    MorphoTree->setAllColumnsShowFocus(true);
    MorphoTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    MorphoTree->setMouseTracking(true);  // hot tracking
    MorphoTree->header()->hide();
    MorphoTree->header()->setStretchLastSection(false);
    // The name column takes the spare width while the bar column stays 90 pixels wide, which holds
    // a full 100% bar of 50 pixels.
    MorphoTree->header()->setSectionResizeMode(kNameColumn, QHeaderView::Stretch);
    MorphoTree->header()->resizeSection(kNameColumn, 83);
    MorphoTree->header()->resizeSection(kBarColumn, 90);
    panel2->addWidget(MorphoTree, 1);
    layout->addWidget(ControlsPanel, 1);

    // Every edit of the text asks the engine again, and an engine exception from TntEdit1Change
    // leaves through this slot.
    connect(FormEdit, &QLineEdit::textChanged, this, [this] { TntEdit1Change(); });
    // currentChanged fires for both keyboard moves and clicks, so either one chooses a guess.
    connect(MorphoTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { MorphoTreeChange(current); });

    // Until a language says otherwise there is no morphology to ask.
    ControlsPanel->hide();
}

// The list is emptied before the morphology is queried, so the previous language's guesses are
// gone even when the query throws.
void TMorphology::SetLanguage(const ole::Object& language) {
    language_ = language;
    lines_.clear();
    model_->SetLines(lines_);
    bool implemented = false;
    try {
        implemented = gui::toBool(language_.getObject(u"morphology").get(u"isimplemented"));
    } catch (const std::exception&) {
        implemented = false;  // a language without morphology shows the hatching
    }
    ControlsPanel->setVisible(implemented);
    HatchedShape->setVisible(!implemented);
}

// The part of speech and the inflection are put on the morphology before the guesses are read.
// Only repeats in a row are merged: "go 60", "go 60", "went 30" gives two lines, and "go 60",
// "went 30", "go 60" keeps all three. The next word is always appended as the last line.
QStringList TMorphology::Guesses(const QString& inflection) const {
    const ole::Object morphology = language_.getObject(u"morphology");
    morphology.put(u"partofspeech", 0);
    morphology.put(u"inflection", gui::arg(inflection));
    QStringList lines;
    const int count = gui::getInt(morphology.getObject(u"guesses"), u"count");
    for (int i = 0; i < count; ++i) {
        // Each call fetches the item again, so the name and the percentage come from two separate
        // lookups.
        const auto guess = [&] { return morphology.getObject(u"guesses").getObject(u"item", {i}); };
        const QString name = gui::getString(guess(), u"name");
        const QString line = name + u'\t' + QString::number(gui::getInt(guess(), u"percentage"));
        // The engine may give one guess twice in a row; the list shows it once.
        if (lines.isEmpty() || line != lines.constLast()) lines << line;
    }
    lines << gui::getString(morphology, u"nextword");
    return lines;
}

// Empty text leaves an empty list without a next-word row; otherwise the list holds at least that
// row.
void TMorphology::TntEdit1Change() {
    lines_.clear();
    const QString text = FormEdit->text();
    try {
        if (!text.isEmpty()) lines_ = Guesses(text);
    } catch (const std::exception&) {
        // The list must not keep showing the guesses of the text before.
        lines_.clear();
        model_->SetLines(lines_);
        throw;
    }
    model_->SetLines(lines_);
}

// A reset of the model can report an invalid current index, which is ignored. Choosing the last
// row hands over the proposed next word the same way as a guess, and the highlight is empty while
// the check box is off.
void TMorphology::MorphoTreeChange(const QModelIndex& node) {
    if (!node.isValid()) return;
    const QString highlight = CheckBox1->isChecked() ? FormEdit->text() : QString();
    if (OnWordSelected) OnWordSelected(*this, model_->Record(node.row()).name, highlight);
}

}  // namespace parlan::desktop
