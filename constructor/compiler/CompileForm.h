#ifndef PARLAN_CONSTRUCTOR_COMPILER_COMPILEFORM_H
#define PARLAN_CONSTRUCTOR_COMPILER_COMPILEFORM_H

#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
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
    /// The top panel's text.
    QString PanelText() const { return panel_->text(); }
    /// Empties the log, once per batch.
    void ClearLog();
    /// The log's lines as the window shows them.
    QStringList Log() const;
    /// Compiles one project source file into the QPM file beside it, logging every step;
    /// throws std::exception with the message for the user on the first error.
    void CompileProject(const QString& sourcePath);

private:
    void AppendLog(std::u16string_view line);

    QPlainTextEdit* log_;
    QLabel* panel_;
    QElapsedTimer sinceRepaint_;
    int logLines_ = 0;
    bool autoCorrect_ = true;
};

}  // namespace parlan::constructor

#endif
