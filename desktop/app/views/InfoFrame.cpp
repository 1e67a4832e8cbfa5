// The "Info" tab: writes the selected language's information page and shows it.

#include "desktop/app/views/InfoFrame.h"

#include <QVBoxLayout>

#include <exception>

#include "desktop/app/views/BrowserFrame.h"
#include "desktop/pages/InfoPage.h"

namespace parlan::desktop {

TInfoFrame::TInfoFrame(const TParlanLanguage& record, QWidget* parent)
    : QWidget(parent), record_(record) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The page's only links are the catalogue's, which the viewer hands to the desktop, and
    // help links; nothing on it is a word to conjugate.
    browserframe1 = new Tbrowserframe(this);
    layout->addWidget(browserframe1);
}

void TInfoFrame::ShowLanguage() {
    if (record_.contentLevel < 1) {
        WriteInfoPage(htmlFile_, NoInfoPage());
        browserframe1->ShowFile(htmlFile_);
        return;
    }
    if (record_.selectedIndex == -1) return;
    QString page;
    try {
        page = InfoPage(record_);
    } catch (const std::exception&) {
        // Whatever the viewer showed belongs to the language before; a language whose engine
        // cannot describe it gets the page that says so.
        page = NoInfoPage();
    }
    try {
        WriteInfoPage(htmlFile_, page);
        browserframe1->ShowFile(htmlFile_);
    } catch (const std::exception&) {
        // The information page is an extra: a page that cannot be written or shown is left
        // out until another language is selected.
    }
}

}  // namespace parlan::desktop
