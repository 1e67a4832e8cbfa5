#ifndef PARLAN_CONSTRUCTOR_APP_FRAMESTART_H
#define PARLAN_CONSTRUCTOR_APP_FRAMESTART_H

// The constructor's start page, shown while no project is open.

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>

namespace parlan::constructor {

/// The start page: what the constructor is for and the steps from a new project to an extension
/// in the desktop program. It shows whenever no project is open.
class TFrameStart : public QFrame {
    Q_OBJECT
public:
    explicit TFrameStart(QWidget* parent = nullptr);

    QLabel* Heading;
    QLabel* Intro;
    QPlainTextEdit* Steps;
    QLabel* Picture;
    QLabel* ContactLink;
    QLabel* VersionLabel;
};

}  // namespace parlan::constructor

#endif
