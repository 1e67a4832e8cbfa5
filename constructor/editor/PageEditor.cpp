// Picks the page editor the window gets: the web editor, or the plain markup editor where the
// web engine cannot run.
#include "constructor/editor/PageEditor.h"

#include <QtGlobal>

#include <unistd.h>

#include "constructor/editor/HTMLEdit.h"
#include "constructor/editor/PlainPageEditor.h"

namespace parlan::constructor {

namespace {

// Chromium ends the whole process when it starts as root with its sandbox on; there the
// author edits the markup itself rather than losing the program.
bool WebEngineUsable() {
    if (geteuid() != 0) return true;
    if (qEnvironmentVariableIsSet("QTWEBENGINE_DISABLE_SANDBOX")) return true;
    return qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
        .contains(QLatin1String("--no-sandbox"));
}

}  // namespace

TPageEditor* CreatePageEditor(QWidget* parent) {
    if (WebEngineUsable()) return new THTMLEdit(parent);
    return new TPlainPageEditor(parent);
}

}  // namespace parlan::constructor
