// The programs' application object and its default handler, which shows an exception that
// reaches the event loop in a message box and goes on.

#include "gui/Application.h"

#include "gui/Accessibility.h"

#include <QMessageBox>

#include <exception>
#include <utility>

namespace parlan::gui {

namespace {

// Starts empty, so ShowException uses the message box until SetExceptionHandler installs a
// handler.
Application::ExceptionHandler& handler() {
    static Application::ExceptionHandler h;
    return h;
}

QString messageOf(const std::exception& e) {
    return QString::fromUtf8(e.what());
}

}  // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    InstallAccessibility();
}

// An exception from any receiver is shown and the event reported unhandled by returning false, so
// the loop keeps running.
bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ShowException(messageOf(e));
    } catch (...) {
        ShowException(tr("Unknown error"));
    }
    return false;
}

// Answers the previous handler so a test can restore it afterwards.
Application::ExceptionHandler Application::SetExceptionHandler(ExceptionHandler h) {
    return std::exchange(handler(), std::move(h));
}

// With no active window the message box has no parent.
void Application::ShowException(const QString& message) {
    if (handler()) {
        handler()(message);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QApplication::applicationName(), message);
}

// True only when work returned without throwing; a caught failure has already been shown.
bool RunGuarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        Application::ShowException(messageOf(e));
    } catch (...) {
        Application::ShowException(Application::tr("Unknown error"));
    }
    return false;
}

}  // namespace parlan::gui
