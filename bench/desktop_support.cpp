// The scratch home with the engines registered and the program start that the desktop
// benchmarks share.

#include "bench/desktop_support.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QString>
#include <QUrl>

#include <cstdlib>
#include <string>

#include "desktop/app/views/BrowserFrame.h"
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
