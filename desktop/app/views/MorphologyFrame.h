#ifndef PARLAN_DESKTOP_APP_VIEWS_MORPHOLOGYFRAME_H
#define PARLAN_DESKTOP_APP_VIEWS_MORPHOLOGYFRAME_H

// The find-infinitive pane of the conjugation view: the user types an inflected form, the
// language's morphology object guesses the words it may come from, and the pane lists them with
// their likelihood as a bar, followed by the word the engine proposes next. Without a morphology
// that says it is implemented the pane shows a hatched surface instead of its controls.

#include <QAbstractTableModel>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/automation/client.h"

class QCheckBox;
class QLineEdit;
class QPalette;
class QTreeView;

namespace parlan::desktop {

/// What one node of the guess list shows.
struct TMorphoRecord {
    QString name;
    std::int32_t percentage = 0;
};

/// Node `index` of the guess lines: the name before the first TAB (the whole line without one)
/// and the number after it. The last line is the proposed next word and has no percentage; text
/// that is no number reads as 0.
TMorphoRecord MorphoRecord(const QStringList& lines, qsizetype index);

/// The colour of the likelihood bars and of the hatching.
QColor MorphoBarColor(const QPalette& palette);

/// The guess lines as the list's two columns: the name, then the percentage ("80%") or, on the
/// last line, "Next word".
class TMorphoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    /// The node's percentage (an int), for the bar.
    static constexpr int kPercentageRole = Qt::UserRole + 1;
    /// Whether the node is the proposed next word (a bool).
    static constexpr int kNextWordRole = Qt::UserRole + 2;

    using QAbstractTableModel::QAbstractTableModel;

    /// Replaces every node by one per line.
    void SetLines(const QStringList& lines);
    const TMorphoRecord& Record(int row) const { return records_.at(static_cast<size_t>(row)); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    std::vector<TMorphoRecord> records_;
};

/// Paints a node: the name in column 0; in column 1 a bar half as many pixels wide as the
/// percentage under the percentage's text, or "Next word" for the last node.
class TMorphoBarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

/// The find-infinitive pane.
class TMorphology : public QWidget {
    Q_OBJECT
public:
    explicit TMorphology(QWidget* parent = nullptr);

    /// Takes the language whose morphology answers, empties the list and shows the controls
    /// only when the morphology says it is implemented.
    void SetLanguage(const ole::Object& language);
    /// Asks for the guesses of the edit's text; engine failures reach the caller with the list
    /// left empty.
    void TntEdit1Change();
    /// A guess was chosen: hands its name (and the edit's text to highlight, when asked for) to
    /// OnWordSelected.
    void MorphoTreeChange(const QModelIndex& node);

    /// The guess lines ("name TAB percentage"), then the proposed next word.
    const QStringList& GuessLines() const { return lines_; }
    TMorphoModel* Model() const { return model_; }

    /// Receives a chosen guess (the pane, the word, the text to highlight); none by default.
    std::function<void(TMorphology& sender, const QString& word, const QString& highlight)>
        OnWordSelected;

    /// The hatched surface shown while morphology is not implemented.
    QWidget* HatchedShape = nullptr;
    /// The controls, shown while it is.
    QWidget* ControlsPanel = nullptr;
    QWidget* InputPanel = nullptr;
    QLineEdit* FormEdit = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QTreeView* MorphoTree = nullptr;

private:
    QStringList Guesses(const QString& inflection) const;

    ole::Object language_;
    QStringList lines_;
    TMorphoModel* model_ = nullptr;
};

}  // namespace parlan::desktop

#endif
