#ifndef PARLAN_DESKTOP_DIALOGS_ADDTEMPLATEFORM_H
#define PARLAN_DESKTOP_DIALOGS_ADDTEMPLATEFORM_H

// "Add template...": the user names an HTML file of their own and a description for it. The
// conjugation view reads both boxes after OK and copies the file in as a template of the
// language shown; the dialog itself touches no file.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;

namespace parlan::desktop {

/// The modal dialog that asks for a template file and its description.
class TAddTemplate : public QDialog {
    Q_OBJECT

public:
    explicit TAddTemplate(QWidget* parent = nullptr);

    /// "...": runs the open dialog and takes the file the user confirms into the file box.
    void Button1Click();
    /// The file box changed: the description follows the file's name until the user writes a
    /// description of their own.
    void Edit1Change();

    QLabel* Label1 = nullptr;
    /// The path of the HTML file to add.
    QLineEdit* Edit1 = nullptr;
    QPushButton* Button1 = nullptr;
    QLabel* Label2 = nullptr;
    /// The template's description, which names it in the tense selector.
    QLineEdit* Edit2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    QFileDialog* OpenDialog1 = nullptr;

private:
    /// What Edit1Change last put into the description box.
    QString autoDescription_;
    /// Set once the user has written in the description box, cleared when they empty it.
    bool ownDescription_ = false;
};

}  // namespace parlan::desktop

#endif
