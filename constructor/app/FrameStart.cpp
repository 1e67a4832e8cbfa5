// The start page shown while no project is open: what the constructor is for, the steps to an
// extension, the contact link and the version.
#include "constructor/app/FrameStart.h"

#include <QDesktopServices>
#include <QGridLayout>
#include <QPixmap>
#include <QUrl>

#include "constructor/app/Links.h"
#include "parlan_version.h"

namespace parlan::constructor {

// Builds each child widget in the initializer list, then styles them and places them in a grid.
// Adding them to the grid made on this frame reparents the unparented labels and editor to it.
TFrameStart::TFrameStart(QWidget* parent)
    : QFrame(parent),
      Heading(
          new QLabel(tr("Utility for creating and compiling Quick Paradigm Module (QPM) files"))),
      Intro(new QLabel(tr("To create QPM language extensions for Parlan:"))),
      Steps(new QPlainTextEdit),
      Picture(new QLabel),
      ContactLink(new QLabel),
      VersionLabel(new QLabel) {
    setObjectName(QStringLiteral("FrameStart1"));
    QFont headingFont = Heading->font();
    // The heading is 1.4 times the default label font, so a 9-point font becomes 12.6 points. Word
    // wrap lets the long heading break instead of widening the page.
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.4);
    headingFont.setBold(true);
    Heading->setFont(headingFont);
    Heading->setWordWrap(true);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    Steps->setReadOnly(true);
    Steps->setObjectName(QStringLiteral("Memo1"));
    Steps->setPlainText(
        tr("1. Create a new project with File|New standard project.\n"
           "2. Fill in the language information, then add the verbs with their conjugations, "
           "one page per verb.\n"
           "3. Save the project with File|Save.\n"
           "4. Compile it into a QPM file with Project|Compile...\n"
           "5. Install the QPM file in the desktop conjugator and test it: open it there and "
           "look up a few of its verbs.\n"
           "6. Contact us to have your language extension distributed to other users.\n"
           "\n"
           "Questions? Do not hesitate to ask us through the contact form."));
    Intro->setBuddy(Steps);

    Picture->setPixmap(QPixmap(QStringLiteral(":/constructor/app/start.png")));
    Picture->setAccessibleName(tr("Constructor picture"));

    // The link opens in the system browser through the linkActivated handler, not inside the
    // label. TextBrowserInteraction lets the keyboard reach and activate it as well as the mouse.
    ContactLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                             .arg(QLatin1String(kContactForm), tr("Contact form")));
    connect(ContactLink, &QLabel::linkActivated,
            [](const QString& link) { QDesktopServices::openUrl(QUrl(link)); });
    ContactLink->setTextInteractionFlags(Qt::TextBrowserInteraction);

    // The program name is followed by four dotted numbers taken from the build's version macros,
    // each filled in by its own arg call.
    VersionLabel->setText(QStringLiteral("%1 %2.%3.%4.%5")
                              .arg(QStringLiteral("parlan6qpm"))
                              .arg(PARLAN_VERSION_MAJOR)
                              .arg(PARLAN_VERSION_MINOR)
                              .arg(PARLAN_VERSION_PATCH)
                              .arg(PARLAN_VERSION_TWEAK));
    VersionLabel->setAlignment(Qt::AlignRight | Qt::AlignBottom);

    // The heading, the rule and the intro span both columns. Row 3 holds the steps and the
    // picture, and row 4 the contact link and the version. Column 0 and row 3 take all spare
    // space, so the steps box grows with the window while the picture stays at the top of its
    // cell.
    auto* grid = new QGridLayout(this);
    grid->addWidget(Heading, 0, 0, 1, 2);
    grid->addWidget(line, 1, 0, 1, 2);
    grid->addWidget(Intro, 2, 0, 1, 2);
    grid->addWidget(Steps, 3, 0);
    grid->addWidget(Picture, 3, 1, Qt::AlignTop | Qt::AlignHCenter);
    grid->addWidget(ContactLink, 4, 0);
    grid->addWidget(VersionLabel, 4, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
}

}  // namespace parlan::constructor
