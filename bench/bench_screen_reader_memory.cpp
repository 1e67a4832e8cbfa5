// The desktop program's memory with a screen reader: the Spanish sample open in the main window
// on a display, one conjugation after another, and after each page is shown a client of the
// accessibility bus (AT-SPI) reads the whole window as a screen reader does: every object's
// role and name, and the text of every object that has some. The client is a process of its
// own (this binary with --reader) on a session bus of the benchmark's own, where the bus
// launcher and registry start on demand. The client sets the bus's screen-reader flags as a
// screen reader does. The counters are those of bench_viewer_memory; the second argument is
// whether the client reads (1) or is left out (0).
//
// Run it on a display: xvfb-run -a build/bin/bench_screen_reader_memory. The web engine leaves
// the pages' contents out of what it tells assistive tools unless the environment has
// QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY=1; with it, the client reads each page's objects too
// (about a thousand for a verb page, some seconds a page).

#include <benchmark/benchmark.h>
#include <sys/types.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QEventLoop>
#include <QSocketNotifier>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/desktop_support.h"
#include "desktop/app/MainForm.h"
#include "desktop/app/views/BrowserFrame.h"
#include "desktop/app/views/WordFrame.h"

namespace {

std::string gSelf;

constexpr int kReaderCallTimeoutMs = 10000;
// A screen reader reads what is on screen; a page is far below this.
constexpr int kMostObjectsRead = 20000;

// ---- The client (the reader process) ----

struct ObjectRef {
    QString service;
    QString path;
};

QDBusMessage Call(QDBusConnection& bus, const ObjectRef& object, const char* interface,
                  const char* method, const QList<QVariant>& arguments = {}) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        object.service, object.path, QLatin1String(interface), QLatin1String(method));
    call.setArguments(arguments);
    return bus.call(call, QDBus::Block, kReaderCallTimeoutMs);
}

std::vector<ObjectRef> Children(QDBusConnection& bus, const ObjectRef& object) {
    std::vector<ObjectRef> children;
    const QDBusMessage reply = Call(bus, object, "org.a11y.atspi.Accessible", "GetChildren");
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return children;
    const auto list = reply.arguments().constFirst().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        ObjectRef child;
        QDBusObjectPath path;
        list.beginStructure();
        list >> child.service >> path;
        list.endStructure();
        child.path = path.path();
        children.push_back(child);
    }
    list.endArray();
    return children;
}

// Reads the object and all below it; answers how many objects were read.
int ReadTree(QDBusConnection& bus, const ObjectRef& root) {
    int read = 0;
    std::vector<ObjectRef> pending{root};
    while (!pending.empty() && read < kMostObjectsRead) {
        const ObjectRef object = pending.back();
        pending.pop_back();
        ++read;
        Call(bus, object, "org.a11y.atspi.Accessible", "GetRole");
        Call(bus, object, "org.freedesktop.DBus.Properties", "Get",
             {QStringLiteral("org.a11y.atspi.Accessible"), QStringLiteral("Name")});
        const QDBusMessage interfaces =
            Call(bus, object, "org.a11y.atspi.Accessible", "GetInterfaces");
        if (!interfaces.arguments().isEmpty() &&
            interfaces.arguments().constFirst().toStringList().contains(
                QStringLiteral("org.a11y.atspi.Text"))) {
            Call(bus, object, "org.a11y.atspi.Text", "GetText", {0, -1});
        }
        for (const ObjectRef& child : Children(bus, object)) pending.push_back(child);
    }
    return read;
}

// Waits for a request byte, reads every application's windows, answers the count read.
int RunReader(int requests, int answers) {
    int argc = 1;
    char name[] = "reader";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QDBusMessage address = QDBusConnection::sessionBus().call(
        QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress")),
        QDBus::Block, kReaderCallTimeoutMs);
    if (address.arguments().isEmpty()) return 2;
    // As a screen reader does: the bus tells the programs that one is listening.
    for (const char* property : {"IsEnabled", "ScreenReaderEnabled"}) {
        QDBusMessage set = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
        set.setArguments({QStringLiteral("org.a11y.Status"), QLatin1String(property),
                          QVariant::fromValue(QDBusVariant(true))});
        QDBusConnection::sessionBus().call(set, QDBus::Block, kReaderCallTimeoutMs);
    }
    QDBusConnection bus = QDBusConnection::connectToBus(address.arguments().constFirst().toString(),
                                                        QStringLiteral("accessibility"));
    if (!bus.isConnected()) return 3;
    const ObjectRef desktop{QStringLiteral("org.a11y.atspi.Registry"),
                            QStringLiteral("/org/a11y/atspi/accessible/root")};
    char request = 0;
    while (read(requests, &request, 1) == 1) {
        int count = 0;
        for (const ObjectRef& application : Children(bus, desktop))
            count += ReadTree(bus, application);
        if (write(answers, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return 4;
    }
    return 0;
}

// ---- The program under the reader ----

/// A session bus of the benchmark's own, ended with it.
struct SessionBus {
    SessionBus() {
        FILE* out = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
        if (out == nullptr) return;
        char line[512] = {};
        if (fgets(line, sizeof line, out) != nullptr) {
            address = line;
            while (!address.empty() && address.back() == '\n') address.pop_back();
        }
        if (fgets(line, sizeof line, out) != nullptr) pid = std::atoi(line);
        pclose(out);
        if (!address.empty()) setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    }
    ~SessionBus() {
        if (pid > 0) kill(pid, SIGTERM);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;
    std::string address;
    pid_t pid = 0;
};

/// The reader process, asked to read through a pipe.
class Reader {
public:
    Reader() {
        int requests[2];
        int answers[2];
        if (pipe(requests) != 0 || pipe(answers) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(requests[1]);
            close(answers[0]);
            const std::string in = std::to_string(requests[0]);
            const std::string out = std::to_string(answers[1]);
            execl(gSelf.c_str(), gSelf.c_str(), "--reader", in.c_str(), out.c_str(), nullptr);
            _exit(127);
        }
        close(requests[0]);
        close(answers[1]);
        requests_ = requests[1];
        answers_ = answers[0];
    }
    ~Reader() {
        if (requests_ >= 0) close(requests_);
        if (answers_ >= 0) close(answers_);
        if (pid_ > 0) kill(pid_, SIGTERM);
    }
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    /// Has the reader read the windows, answering its calls meanwhile; the objects read, or
    /// -1 when it gave no answer.
    int ReadWindows() {
        const char request = 'r';
        if (write(requests_, &request, 1) != 1) return -1;
        QSocketNotifier answered(answers_, QSocketNotifier::Read);
        QEventLoop loop;
        QObject::connect(&answered, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        QTimer::singleShot(120000, &loop, &QEventLoop::quit);
        loop.exec();
        int count = -1;
        if (read(answers_, &count, sizeof count) != static_cast<ssize_t>(sizeof count)) return -1;
        return count;
    }

private:
    pid_t pid_ = -1;
    int requests_ = -1;
    int answers_ = -1;
};

void BM_MemoryWithScreenReader(benchmark::State& state) {
    const auto conjugations = static_cast<int>(state.range(0));
    const bool reading = state.range(1) != 0;
    const parlan::bench::DesktopScratch scratch;
    parlan::desktop::Tmainform window;
    parlan::bench::ShowWithDefinition(
        window, QStringLiteral(PARLAN_SOURCE_DIR "/samples/spanish.xml"), state);
    Reader reader;
    const char* const words[] = {"hablar", "tener", "comer", "vivir", "ser", "pensar"};
    parlan::desktop::TWordFrame& frame = *window.WordFrame1;
    int objects = 0;
    const auto conjugate = [&](int i) {
        parlan::bench::ConjugateAndWait(frame, QString::fromUtf8(words[i % std::size(words)]),
                                        10000);
        if (reading) objects = reader.ReadWindows();
    };
    for (int i = 0; i < 20; ++i) conjugate(i);
    if (reading && objects <= 0) state.SkipWithError("the reader read nothing");
    parlan::bench::Resident start;
    parlan::bench::Resident half;
    parlan::bench::Resident end;
    for (auto _ : state) {
        start = parlan::bench::ResidentWithChildren();
        for (int i = 0; i < conjugations; ++i) {
            if (i == conjugations / 2) half = parlan::bench::ResidentWithChildren();
            conjugate(i);
        }
        end = parlan::bench::ResidentWithChildren();
    }
    const double n = conjugations;
    state.counters["objects_read"] = objects;
    parlan::bench::SetResidentCounters(state, start, end);
    state.counters["all_growth_MiB"] = static_cast<double>(end.tree - start.tree) / 1024.0;
    state.counters["all_KiB_per_conjugation_2nd_half"] =
        static_cast<double>(end.tree - half.tree) / (n / 2);
    state.SetLabel(reading ? "a client reads each page" : "no client reading");
}
BENCHMARK(BM_MemoryWithScreenReader)
    ->ArgsProduct({{200, 1000}, {1, 0}})
    ->Unit(benchmark::kSecond)
    ->UseRealTime()
    ->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    gSelf = std::filesystem::canonical("/proc/self/exe").string();
    if (argc == 4 && std::strcmp(argv[1], "--reader") == 0)
        return RunReader(std::atoi(argv[2]), std::atoi(argv[3]));
    // The accessibility bridge needs a display's platform and the program's client bus.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) {
        std::fprintf(stderr, "run on a display: xvfb-run -a %s\n", argv[0]);
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    const SessionBus session;
    if (session.address.empty()) {
        std::fprintf(stderr, "no session bus: dbus-daemon is needed\n");
        return 1;
    }
    parlan::bench::PrepareDesktopEnvironment();
    return parlan::bench::RunDesktopBenchmarks(argc, argv);
}
