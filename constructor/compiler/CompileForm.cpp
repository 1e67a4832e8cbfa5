#include "constructor/compiler/CompileForm.h"

#include <QVBoxLayout>

#include <stdexcept>

namespace parlan::constructor {

TCompileForm::TCompileForm(QWidget* parent)
    : QWidget(parent, Qt::Window), log_(new QPlainTextEdit) {
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(log_);
    log_->setReadOnly(true);
}

void TCompileForm::SetAutoCorrect(bool on) {
    autoCorrect_ = on;
}

void TCompileForm::ClearLog() {
    log_->clear();
}

QStringList TCompileForm::Log() const {
    return log_->toPlainText().split(QLatin1Char('\n'));
}

void TCompileForm::CompileProject(const QString&) {
    throw std::runtime_error("The compiler is not part of this build yet.");
}

}  // namespace parlan::constructor
