#include "constructor/compiler/CompileForm.h"

#include <QCoreApplication>
#include <QFrame>
#include <QLabel>
#include <QTextCursor>
#include <QVBoxLayout>

#include <string_view>

#include "constructor/compiler/QpmCompiler.h"

namespace parlan::constructor {

namespace {

// How often a long compilation lets the window paint its log.
constexpr qint64 kRepaintIntervalMs = 100;

}  // namespace

TCompileForm::TCompileForm(QWidget* parent)
    : QWidget(parent, Qt::Window), log_(new QPlainTextEdit), panel_(new QLabel) {
    setWindowTitle(tr("Compile"));
    auto* layout = new QVBoxLayout(this);
    panel_->setText(tr("Compiling project..."));
    panel_->setObjectName(QStringLiteral("Panel1"));
    panel_->setFrameShape(QFrame::Panel);
    panel_->setFrameShadow(QFrame::Raised);
    panel_->setAlignment(Qt::AlignCenter);
    panel_->setBuddy(log_);
    layout->addWidget(panel_);
    layout->addWidget(log_, 1);
    log_->setReadOnly(true);
    log_->setLineWrapMode(QPlainTextEdit::NoWrap);
    log_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log_->setAccessibleName(tr("Compiler log"));
    resize(520, 420);
}

void TCompileForm::SetAutoCorrect(bool on) {
    autoCorrect_ = on;
}

void TCompileForm::BatchStarted() {
    panel_->setText(tr("Compiling project..."));
}

void TCompileForm::BatchEnded(bool completed) {
    panel_->setText(completed ? tr("Compilation finished.")
                              : tr("Compilation stopped by an error."));
}

void TCompileForm::ClearLog() {
    log_->clear();
    logLines_ = 0;
}

QStringList TCompileForm::Log() const {
    return log_->toPlainText().split(QLatin1Char('\n'));
}

void TCompileForm::AppendLog(std::u16string_view line) {
    QString text = QString::fromUtf16(line.data(), static_cast<qsizetype>(line.size()));
    // The verification logs a stored page, which ends in a line break of its own.
    if (text.endsWith(QLatin1String("\r\n"))) text.chop(2);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Each entry starts a line of its own, an empty first one included, which appending to an
    // empty editor would swallow.
    QTextCursor end(log_->document());
    end.movePosition(QTextCursor::End);
    if (logLines_++ > 0) end.insertBlock();
    end.insertText(text);
    log_->setTextCursor(end);
    log_->ensureCursorVisible();
    if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() >= kRepaintIntervalMs) {
        // Paints the new lines; input waits, so no second compilation can start inside this one.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        sinceRepaint_.restart();
    }
}

void TCompileForm::CompileProject(const QString& sourcePath) {
    TQpmCompiler compiler([this](std::u16string_view line) { AppendLog(line); });
    compiler.SetAutoCorrect(autoCorrect_);
    sinceRepaint_.start();
    compiler.CompileProject(sourcePath.toStdString());
}

}  // namespace parlan::constructor
