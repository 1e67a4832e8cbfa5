// parlan6qpm: write a language's verb pages as a project and compile projects into QPM files.

#include <QCoreApplication>

#include <memory>

#include "constructor/app/MainForm.h"
#include "constructor/compileform/CompileForm.h"
#include "constructor/snippets/XmlForm.h"
#include "gui/Application.h"

int main(int argc, char** argv) {
    // Page editors may be web views, which share their graphics context with the widgets; it
    // must be said before the application exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    parlan::gui::Application app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("parlan6qpm"));
    QGuiApplication::setDesktopFileName(QStringLiteral("parlan6qpm"));

    auto window = std::make_unique<parlan::constructor::TMainForm>();
    auto compileForm = std::make_unique<parlan::constructor::TCompileForm>();
    auto xmlForm = std::make_unique<parlan::constructor::TXMLform>();
    window->SetToolWindows(compileForm.get(), xmlForm.get());
    // The program ends with its main window, whatever tool windows are still open.
    compileForm->setAttribute(Qt::WA_QuitOnClose, false);
    xmlForm->setAttribute(Qt::WA_QuitOnClose, false);
    window->show();
    const int result = app.exec();
    // Web views' pages must go before their profile, which lives until the application ends.
    window.reset();
    compileForm.reset();
    xmlForm.reset();
    return result;
}
