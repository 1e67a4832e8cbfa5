#ifndef PARLAN_ENGINE_XML_DIALOG_MULTIPLE_VERB_H
#define PARLAN_ENGINE_XML_DIALOG_MULTIPLE_VERB_H

// The homograph dialog: when a word has several dictionary entries and the client named none
// of them, the user picks one from a list of the entries with their contexts. It is the one
// window the engine ever opens, and only inside a Qt widget application (see ChooseHomograph).

#include <QDialog>
#include <cstdint>
#include <string>

class QListWidget;

namespace parlan::xml {

/// The modal "Choose Verb" dialog: one line per dictionary entry, double-click or Enter to choose.
class TMultipleVerb : public QDialog {
    Q_OBJECT

public:
    /// Creates the dialog without an owner, its chosen number 1 (the first entry).
    TMultipleVerb();
    ~TMultipleVerb() override;

    /// Adds one entry line, "word" TAB "context".
    void AddEntry(const std::u16string& line);

    /// The 1-based number of the entry chosen by double-click or Enter; 1 when closed any other
    /// way, 0 when the choice found no entry selected.
    std::int32_t ChosenNumber() const { return FChosenNumber; }

    /// The list of entries.
    QListWidget* ListBox1() const { return FListBox1; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    /// Sizes the entries, and the dialog around them, so that every entry shows whole.
    void FitEntries();
    void ListBox1DblClick();

    QListWidget* FListBox1 = nullptr;
    std::int32_t FChosenNumber = 0;
};

}  // namespace parlan::xml

#endif
