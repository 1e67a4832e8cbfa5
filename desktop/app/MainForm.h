#ifndef PARLAN_DESKTOP_APP_MAINFORM_H
#define PARLAN_DESKTOP_APP_MAINFORM_H

// The main window: the road from a language extension file to a selected language, and the
// menus around it.

#include <QMainWindow>
#include <QRect>

#include "desktop/app/ParlanState.h"

class QAction;
class QComboBox;
class QTabWidget;

namespace parlan::desktop {

class Tbrowserframe;
class TInfoFrame;
class TWordFrame;

/// The program's main window over the state it owns.
class Tmainform : public QMainWindow {
    Q_OBJECT
public:
    /// Builds the window; TntFormCreate runs the start-up.
    explicit Tmainform(QWidget* parent = nullptr);
    ~Tmainform() override;

    ParlanState& State() { return state_; }

    /// The start-up: settings, window geometry, folders and first-run files, instructions. A
    /// failing step ends it there; the window stays usable.
    void TntFormCreate();
    /// A file was chosen in the open dialog.
    void FileOpen1Accept(const QString& path);
    /// The language selector changed.
    void LanguageComboChange();

    QAction* FileOpen1 = nullptr;
    QAction* FileExit1 = nullptr;
    QAction* ToolsOptions1 = nullptr;
    QAction* HelpAbout = nullptr;
    QWidget* mainpanel = nullptr;
    QComboBox* LanguageCombo = nullptr;
    QTabWidget* PageTabs = nullptr;
    TWordFrame* WordFrame1 = nullptr;
    TInfoFrame* InfoFrame1 = nullptr;
    Tbrowserframe* Instructions = nullptr;
    /// The instructions in a window of their own, opened at a help topic; made when first asked.
    QWidget* HelpWindow = nullptr;
    Tbrowserframe* HelpFrame = nullptr;

    /// Opens the instructions at the topic of a help context ("help:" links of the pages).
    void ShowHelpTopic(int context);

private:
    void CreateActions();
    void CreateLayout();
    void FileOpen1Execute();
    void ToolsOptions1Execute();
    void HelpAboutExecute();

    ParlanState state_;
};

/// The instructions page shipped beside the program.
QString InstructionsFile();

/// The window's place and inner size restored from the settings, kept whole within the screen's
/// available area and at least the window's minimum size: stored values may be of another
/// screen, or anything at all.
QRect RestoredGeometry(int left, int top, int width, int height, const QSize& minimum,
                       const QRect& available);

}  // namespace parlan::desktop

#endif
