#ifndef PARLAN_CONSTRUCTOR_COMPILEFORM_COMPILEFORM_H
#define PARLAN_CONSTRUCTOR_COMPILEFORM_COMPILEFORM_H

// The compile window: picks project source files, compiles them and shows the log.

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <string_view>

namespace parlan::constructor {

/// The compile window: compiles project source files into QPM files and shows the log.
class TCompileForm : public QWidget {
    Q_OBJECT
public:
    explicit TCompileForm(QWidget* parent = nullptr);

    /// Whether picture paths in the pages are corrected while compiling.
    void SetAutoCorrect(bool on);
    bool AutoCorrect() const { return autoCorrect_; }
    /// The top panel says a batch is being compiled.
    void BatchStarted();
    /// The top panel says the batch has ended, every file compiled or stopped by an error.
    void BatchEnded(bool completed);
    /// The top panel says the batch has ended because the author cancelled it.
    void BatchCancelled();
    /// The top panel's text.
    QString PanelText() const { return panel_->text(); }
    /// Empties the log, once per batch.
    void ClearLog();
    /// The log's lines as the window shows them.
    QStringList Log() const;
    /// Compiles one project source file into the QPM file beside it, logging every step and
    /// showing how far it has got; throws std::exception with the message for the user on the
    /// first error. Answers false when the author cancelled it: then nothing was written and
    /// the QPM file of an earlier compilation is as it was.
    bool CompileProject(const QString& sourcePath);

private:
    void AppendLog(std::u16string_view line);
    /// Lets the window paint and the Cancel button take a click, every so often.
    void KeepResponsive();

    QPlainTextEdit* log_;
    QLabel* panel_;
    QProgressBar* progress_;
    QPushButton* cancel_;
    bool cancelRequested_ = false;
    QElapsedTimer sinceRepaint_;
    int logLines_ = 0;
    bool autoCorrect_ = true;
};

}  // namespace parlan::constructor

#endif
