#include "constructor/snippets/XmlForm.h"

namespace parlan::constructor {

TXMLform::TXMLform(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("XMLform"));
}

}  // namespace parlan::constructor
