// The compile window: compiles project source files into QPM files through the compiler,
// showing its log and how the batch went while the window stays responsive.
#include "constructor/compileform/CompileForm.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputEvent>
#include <QLabel>
#include <QTextCursor>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "constructor/compiler/QpmCompiler.h"

namespace parlan::constructor {

namespace {

// How often a long compilation lets the window paint its log.
constexpr qint64 kRepaintIntervalMs = 100;

// The steps of the bar: fine enough to move with every few hundred words of a large project.
constexpr int kProgressSteps = 1000;

// While a compilation runs the window takes clicks (its Cancel button, its log's scroll bar),
// but nothing else does: no second compilation, no edit of the project and no closing window
// can start inside this one.
class OnlyInputTo final : public QObject {
public:
    explicit OnlyInputTo(QWidget* window) : window_(window) {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~OnlyInputTo() override { QCoreApplication::instance()->removeEventFilter(this); }
    OnlyInputTo(const OnlyInputTo&) = delete;
    OnlyInputTo& operator=(const OnlyInputTo&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const bool input = dynamic_cast<QInputEvent*>(event) != nullptr ||
                           event->type() == QEvent::Shortcut ||
                           event->type() == QEvent::ShortcutOverride;
        if (event->type() == QEvent::Close) return true;
        if (!input) return false;
        // The window system hands input to a window before its widgets see it.
        if (const auto* widget = qobject_cast<QWidget*>(watched))
            return widget->window() != window_;
        if (const auto* handle = qobject_cast<QWindow*>(watched))
            return handle != window_->windowHandle();
        return true;  // a shortcut of an action elsewhere
    }

private:
    QWidget* window_;
};

}  // namespace

TCompileForm::TCompileForm(QWidget* parent)
    : QWidget(parent, Qt::Window),
      log_(new QPlainTextEdit),
      panel_(new QLabel),
      progress_(new QProgressBar),
      cancel_(new QPushButton(tr("Cancel"))) {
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
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(progress_, 1);
    bottom->addWidget(cancel_);
    layout->addLayout(bottom);
    progress_->setRange(0, kProgressSteps);
    progress_->setValue(0);
    progress_->setAccessibleName(tr("Compilation progress"));
    cancel_->setAccessibleName(tr("Cancel"));
    cancel_->setEnabled(false);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        cancelRequested_ = true;
        cancel_->setEnabled(false);
    });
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

void TCompileForm::BatchCancelled() {
    panel_->setText(tr("Compilation cancelled."));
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
    KeepResponsive();
}

void TCompileForm::KeepResponsive() {
    if (sinceRepaint_.isValid() && sinceRepaint_.elapsed() >= kRepaintIntervalMs) {
        // Input for other windows is dropped meanwhile (see OnlyInputTo).
        QCoreApplication::processEvents();
        sinceRepaint_.restart();
    }
}

bool TCompileForm::CompileProject(const QString& sourcePath) {
    TQpmCompiler compiler([this](std::u16string_view line) { AppendLog(line); });
    compiler.SetAutoCorrect(autoCorrect_);
    compiler.SetProgress([this](std::uint64_t done, std::uint64_t total) {
        const int value = total == 0
                              ? kProgressSteps
                              : static_cast<int>(std::min(done, total) * kProgressSteps / total);
        if (value != progress_->value()) progress_->setValue(value);
        KeepResponsive();
        return !cancelRequested_;
    });
    progress_->setValue(0);
    cancelRequested_ = false;
    cancel_->setEnabled(true);
    const OnlyInputTo onlyHere(this);
    struct Finish {
        QPushButton* cancel;
        ~Finish() { cancel->setEnabled(false); }
    } finish{cancel_};
    sinceRepaint_.start();
    try {
        compiler.CompileProject(sourcePath.toStdString());
    } catch (const CompileCancelled&) {
        const QString note = tr("Compilation cancelled; the QPM file was not changed.");
        AppendLog(std::u16string_view(reinterpret_cast<const char16_t*>(note.utf16()),
                                      static_cast<std::size_t>(note.size())));
        return false;
    }
    progress_->setValue(kProgressSteps);
    return true;
}

}  // namespace parlan::constructor
