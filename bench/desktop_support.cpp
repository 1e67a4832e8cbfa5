// The scratch home with the engines registered, the window set-up and the program start that the
// desktop benchmarks share.

#include "bench/desktop_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <string>

#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/WordFrame.h"
#include "desktop/webinfo/WebLookup.h"
#include "gui/Application.h"

namespace parlan::bench {

namespace fs = std::filesystem;

DesktopScratch::DesktopScratch() {
    fs::create_directories(root / "registry");
    setenv("PARLAN_REGISTRY_DIR", (root / "registry").c_str(), 1);
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const std::string command = (bin / "parlanreg").string() + " " +
                                (bin / "lexmon5xml.so").string() + " " +
                                (bin / "lexmon5qpm.so").string() + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
}

void SetResidentCounters(benchmark::State& state, const Resident& start, const Resident& end) {
    state.counters["own_start_MiB"] = static_cast<double>(start.own) / 1024.0;
    state.counters["own_end_MiB"] = static_cast<double>(end.own) / 1024.0;
    state.counters["all_start_MiB"] = static_cast<double>(start.tree) / 1024.0;
    state.counters["all_end_MiB"] = static_cast<double>(end.tree) / 1024.0;
}

void ShowWithDefinition(desktop::Tmainform& window, const QString& file, benchmark::State& state) {
    window.TntFormCreate();
    window.FileOpen1Accept(file);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 10000)) state.SkipWithError("no window");
}

void ConjugateAndWait(desktop::TWordFrame& frame, const QString& word, int timeoutMs) {
    QEventLoop loop;
    QObject::connect(frame.browserframe1, &desktop::Tbrowserframe::PageShown, &loop,
                     [&](bool) { loop.quit(); });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    frame.WordEdit->setText(word);
    QTest::keyClick(frame.WordEdit, Qt::Key_Return);
    loop.exec();
}

int RunDesktopBenchmarks(int argc, char** argv) {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    desktop::RegisterPageSchemes();
    gui::Application app(argc, argv);
    // Each Enter may start a web lookup when the machine looks online; a closed port on the
    // loopback answers it at once and keeps the measurement on this machine.
    desktop::SetWebEndpoint(QUrl(QStringLiteral("http://127.0.0.1:1")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace parlan::bench
