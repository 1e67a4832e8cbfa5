// The scratch home, resident-memory readings, window set-up and program start that the desktop
// benchmarks share.

#include "bench/desktop_support.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/WordFrame.h"
#include "desktop/webinfo/WebLookup.h"
#include "gui/Application.h"

namespace parlan::bench {

namespace fs = std::filesystem;

DesktopScratch::DesktopScratch() {
    char pattern[] = "/tmp/parlan-bench-XXXXXX";
    root = mkdtemp(pattern);
    for (const char* sub : {"registry", "data", "home", "cache", "config"})
        fs::create_directories(root / sub);
    setenv("PARLAN_REGISTRY_DIR", (root / "registry").c_str(), 1);
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (root / "cache").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    setenv("HOME", (root / "home").c_str(), 1);
    const fs::path bin = fs::canonical("/proc/self/exe").parent_path();
    const std::string command = (bin / "parlanreg").string() + " " +
                                (bin / "lexmon5xml.so").string() + " " +
                                (bin / "lexmon5qpm.so").string() + " >/dev/null";
    if (std::system(command.c_str()) != 0) std::abort();
}

DesktopScratch::~DesktopScratch() {
    fs::remove_all(root);
}

long StatusField(const fs::path& status, const char* field) {
    std::ifstream in(status);
    const std::string name(field);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(name, 0) == 0) return std::strtol(line.c_str() + name.size(), nullptr, 10);
    }
    return -1;
}

long ResidentKiB() {
    return StatusField("/proc/self/status", "VmRSS:");
}

std::vector<long> ProcessTree() {
    std::map<long, std::vector<long>> children;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const long parent = StatusField(entry.path() / "status", "PPid:");
        if (parent > 0) children[parent].push_back(std::stol(name));
    }
    std::vector<long> tree;
    std::vector<long> pending{static_cast<long>(getpid())};
    while (!pending.empty()) {
        const long pid = pending.back();
        pending.pop_back();
        tree.push_back(pid);
        for (const long child : children[pid]) pending.push_back(child);
    }
    return tree;
}

Resident ResidentWithChildren() {
    Resident result;
    result.own = ResidentKiB();
    for (const long pid : ProcessTree()) {
        const long rss = StatusField(fs::path("/proc") / std::to_string(pid) / "status", "VmRSS:");
        if (rss > 0) result.tree += rss;
    }
    return result;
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

void PrepareDesktopEnvironment() {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // Chromium refuses to run as root with its sandbox; a measurement is no reason to refuse.
    if (geteuid() == 0) setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox --disable-gpu", 0);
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
