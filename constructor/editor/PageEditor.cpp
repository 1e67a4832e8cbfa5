#include "constructor/editor/PageEditor.h"

#include "constructor/editor/PlainPageEditor.h"

namespace parlan::constructor {

TPageEditor* CreatePageEditor(QWidget* parent) {
    return new TPlainPageEditor(parent);
}

}  // namespace parlan::constructor
