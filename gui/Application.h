#ifndef PARLAN_GUI_APPLICATION_H
#define PARLAN_GUI_APPLICATION_H

// The programs' application object. Like the platform they were designed for, they rely on a
// default handler: an exception that reaches the event loop is shown to the user in a message
// box and the program goes on.

#include <QApplication>
#include <QString>

#include <functional>

namespace parlan::gui {

/// A QApplication whose event dispatch shows every escaping exception instead of ending.
class Application : public QApplication {
    Q_OBJECT
public:
    /// How an exception's message reaches the user; tests replace it to read the message.
    using ExceptionHandler = std::function<void(const QString& message)>;

    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    /// Replaces the handler (an empty one restores the message box) and answers the one before.
    static ExceptionHandler SetExceptionHandler(ExceptionHandler handler);
    /// Shows message the way an exception that reached the event loop is shown.
    static void ShowException(const QString& message);
};

/// Runs work and shows a failure through the default handler: for start-up steps that run
/// before the event loop does.
bool RunGuarded(const std::function<void()>& work);

}  // namespace parlan::gui

#endif
