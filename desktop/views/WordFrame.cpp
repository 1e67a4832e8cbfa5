/*
 * Builds the widgets of the conjugation frame and of the info frame, each with its own page
 * viewer. The conjugation frame puts the find-infinitive group beside the viewer in a splitter and
 * the web panel below them. SetLanguage on either frame only stores the engine, the file and the
 * code, and loads nothing.
 */
#include "desktop/views/WordFrame.h"

#include <QGroupBox>
#include <QSplitter>
#include <QVBoxLayout>

#include "desktop/views/BrowserFrame.h"

namespace parlan::desktop {

TWordFrame::TWordFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Splitter2 = new QSplitter(Qt::Horizontal, this);
    TntGroupBox1 = new QGroupBox(tr("Find infinitive"), Splitter2);
    Browser = new Tbrowserframe(Splitter2);
    Splitter2->addWidget(TntGroupBox1);
    Splitter2->addWidget(Browser);
    // Index 1 is the viewer, so the viewer takes the splitter's extra width and the group keeps
    // its size.
    Splitter2->setStretchFactor(1, 1);
    // Stretch 1 gives the splitter all the spare height, so the web panel keeps only its own
    // height.
    layout->addWidget(Splitter2, 1);
    TntPanel1 = new QWidget(this);
    TntPanel1->setAccessibleName(tr("More information on the web"));
    layout->addWidget(TntPanel1);
}

void TWordFrame::SetLanguage(const QString& progId, const QString& filePath, const QString& silcode,
                             const QString&) {
    progId_ = progId;
    filePath_ = filePath;
    silcode_ = silcode;
}

TInfoFrame::TInfoFrame(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Browser = new Tbrowserframe(this);
    layout->addWidget(Browser);
}

void TInfoFrame::SetLanguage(const QString& progId, const QString& filePath,
                             const QString& silcode) {
    progId_ = progId;
    filePath_ = filePath;
    silcode_ = silcode;
}

}  // namespace parlan::desktop
