// The conjugation walk as a whole process, the way a user meets it: the walk client over the
// generated French-like definition, and a peer conjugator (french-conjugator of Debian's
// verbiste) over as many real French verbs; then the walk client over a definition converted
// from the peer's own French data, and the peer over the same verbs; each timed from fork to wait4
// with the child's own CPU time and peak resident memory, so that the two can be compared. Then, in
// this process, what the walk is made of: opening a definition and setting the active word.
//
// The argument of every benchmark that has one is a number of verbs.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/cached_dispatch.h"
#include "bench/french_like_definition.h"
#include "bench/generated_definition.h"
#include "bench/verbiste_definition.h"
#include "platform/automation/client.h"
#include "platform/automation/registry_keys.h"
#include "platform/text/utf.h"

namespace {

namespace fs = std::filesystem;
using parlan::ole::Arg;
using parlan::ole::Object;

constexpr const char16_t* kProgId = u"lexmon5xml.languages";
constexpr const char* kPeer = "/usr/bin/french-conjugator";

fs::path binDir() {
    return fs::canonical("/proc/self/exe").parent_path();
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// The run's scratch folder, removed at exit, with the engine of this build registered where
/// the client processes look for it. A caller that registered it already in a scratch registry
/// of its own (bench/walk.sh does) is taken at its word when the registry names this build's
/// library; otherwise the engine is registered in a registry inside the scratch folder, so the
/// user's own registry is never touched.
class Workspace {
public:
    static const Workspace& get() {
        static const Workspace workspace;
        return workspace;
    }
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const fs::path& root() const { return root_; }
    /// Where the generated definitions are written, once per run.
    fs::path definitions() const { return root_ / "definitions"; }
    /// The html folder handed to the engine, as the client writes it: with a trailing slash.
    std::string htmlDir() const { return (root_ / "html").string() + "/"; }

private:
    Workspace() {
        pinHeap();
        std::string pattern = (fs::temp_directory_path() / "parlan-bench-walk-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch folder");
        root_ = pattern;
        fs::create_directories(root_ / "html");
        fs::create_directories(definitions());
        if (registeredByCaller()) return;
        for (const char* sub : {"registry", "data", "home", "config"})
            fs::create_directories(root_ / sub);
        setenv("PARLAN_REGISTRY_DIR", (root_ / "registry").c_str(), 1);
        setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root_ / "config").c_str(), 1);
        setenv("HOME", (root_ / "home").c_str(), 1);
        const std::string command = (binDir() / "parlanreg").string() + " " +
                                    (binDir() / "lexmon5xml.so").string() + " >/dev/null";
        if (std::system(command.c_str()) != 0) throw std::runtime_error("cannot register engine");
    }
    ~Workspace() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // glibc's malloc moves its thresholds after large frees, so whether an open reuses the
    // heap or takes fresh pages from the kernel (a page fault each, dear on this kind of
    // machine) would depend on which benchmarks ran before: an open of the large definition
    // measured 30 ms on its own and 200 ms after the small one. Fixed thresholds, and a heap
    // that is never trimmed, make every open reuse the heap as a long-running program does.
    static void pinHeap() {
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
    }

    static bool registeredByCaller() {
        if (std::getenv("PARLAN_REGISTRY_DIR") == nullptr) return false;
        try {
            const auto served = parlan::ole::serverPathOfProgId(kProgId);
            std::error_code ec;
            return served && fs::equivalent(*served, binDir() / "lexmon5xml.so", ec);
        } catch (const std::exception&) {
            return false;
        }
    }

    fs::path root_;
};

// ---- whole processes ----

struct ProcessRun {
    double wallSeconds = 0;
    double cpuSeconds = 0;  ///< user and system time of the child
    double peakRssMb = 0;   ///< the child's peak resident set (maxrss)
    int status = 0;
    bool exitedCleanly() const { return WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

double seconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

/// Runs a program with stdin read from `input` and stdout written to `output`, from fork to
/// wait4.
ProcessRun runProcess(const std::vector<std::string>& args, const fs::path& input,
                      const fs::path& output) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const char* in = input.c_str();
    const char* out = output.c_str();

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        // Only async-signal-safe calls between fork and exec.
        const int inFd = open(in, O_RDONLY | O_CLOEXEC);
        const int outFd = open(out, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (inFd < 0 || outFd < 0 || dup2(inFd, STDIN_FILENO) < 0 || dup2(outFd, STDOUT_FILENO) < 0)
            _exit(126);
        execv(argv[0], argv.data());
        _exit(127);
    }
    if (pid < 0) throw std::runtime_error("fork failed");
    ProcessRun run;
    rusage usage{};
    while (wait4(pid, &run.status, 0, &usage) < 0) {
        if (errno != EINTR) throw std::runtime_error("wait4 failed");
    }
    run.wallSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return run;
}

/// Times `args` once per iteration and reports wall and CPU time in milliseconds and the peak
/// resident memory in MB as counters; the iteration time is the wall time. `check`, when given,
/// answers what is wrong with a run's output, or nothing.
void timeProcess(benchmark::State& state, const std::vector<std::string>& args,
                 const fs::path& input, const fs::path& output,
                 const std::function<std::string()>& check = {}) {
    double wall = 0;
    double cpu = 0;
    double peak = 0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const ProcessRun run = runProcess(args, input, output);
        if (!run.exitedCleanly()) {
            state.SkipWithError((args[0] + " failed").c_str());
            break;
        }
        if (const std::string wrong = check ? check() : std::string(); !wrong.empty()) {
            state.SkipWithError(wrong.c_str());
            break;
        }
        state.SetIterationTime(run.wallSeconds);
        wall += run.wallSeconds;
        cpu += run.cpuSeconds;
        peak = std::max(peak, run.peakRssMb);
        ++runs;
    }
    if (runs == 0) return;
    state.counters["wall_ms"] = 1000 * wall / static_cast<double>(runs);
    state.counters["cpu_ms"] = 1000 * cpu / static_cast<double>(runs);
    state.counters["peak_rss_MB"] = peak;
}

/// The summary line of the walk client: "words=N tense_lines=N headings=N html_chars=N
/// checksum=X".
struct WalkSummary {
    long long words = -1;
    long long lines = -1;
    long long headings = -1;
    long long characters = -1;
    char checksum[17] = {};
};

bool parseSummary(const std::string& text, WalkSummary& s) {
    return std::sscanf(text.c_str(),
                       "words=%lld tense_lines=%lld headings=%lld html_chars=%lld checksum=%16s",
                       &s.words, &s.lines, &s.headings, &s.characters, s.checksum) == 5;
}

// The walk client over `definition` as a timed process. `headingsPerWord` is how many lines of
// each word's tense list are headings.
void timeWalk(benchmark::State& state, const fs::path& definition, long long words,
              long long headingsPerWord) {
    const Workspace& workspace = Workspace::get();
    const fs::path summary = workspace.root() / "walk-summary.txt";
    const std::string client = (binDir() / "walk_client").string();
    // One run outside the timing checks that the walk reads what it should and takes the
    // checksum of the tables; it warms the file cache as the peer's first run does for it.
    WalkSummary s;
    if (!runProcess({client, definition.string(), workspace.htmlDir()}, "/dev/null", summary)
             .exitedCleanly() ||
        !parseSummary(readFile(summary), s)) {
        state.SkipWithError(("the walk client failed: " + readFile(summary)).c_str());
        return;
    }
    if (s.words != words || s.characters <= 0 || s.headings != words * headingsPerWord) {
        state.SkipWithError(("the walk read too little: " + readFile(summary)).c_str());
        return;
    }
    // The timed runs leave the checksum out, so they cost what a client's walk costs, and must
    // read as much as the checked run did.
    timeProcess(state, {client, "--no-checksum", definition.string(), workspace.htmlDir()},
                "/dev/null", summary, [&] {
                    WalkSummary timed;
                    if (parseSummary(readFile(summary), timed) && timed.words == s.words &&
                        timed.characters == s.characters)
                        return std::string();
                    return "a timed walk read otherwise: " + readFile(summary);
                });
    state.counters["verbs"] = static_cast<double>(s.words);
    state.counters["tables"] = static_cast<double>(s.lines - s.headings);
    state.counters["html_chars"] = static_cast<double>(s.characters);
    state.SetLabel(std::string("checksum ") + s.checksum);
}

// The walk client over the generated definition of that many verbs.
void BM_WalkProcess(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    timeWalk(state, parlan::bench::FrenchLikeDefinition(Workspace::get().definitions(), count),
             count, 0);
}

std::size_t countLines(const std::string& text, std::string_view prefix) {
    std::size_t n = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) n += line.rfind(prefix, 0) == 0 ? 1 : 0;
    return n;
}

// french-conjugator reading the first `limit` verbs of its own dictionary on stdin, its
// conjugations discarded as the walk client discards its tables.
void timePeer(benchmark::State& state, std::size_t limit) {
    if (!fs::exists(kPeer)) {
        state.SkipWithError(
            "no /usr/bin/french-conjugator (Debian package verbiste): the peer is not measured");
        return;
    }
    const Workspace& workspace = Workspace::get();
    const fs::path data = parlan::bench::VerbisteDataFolder();
    const std::vector<std::string> verbs =
        data.empty() ? std::vector<std::string>() : parlan::bench::VerbisteVerbs(data, limit);
    if (verbs.empty()) {
        state.SkipWithError("verbiste's verbs-fr.xml was not found under /usr/share");
        return;
    }
    const fs::path list = workspace.root() / ("peer-verbs-" + std::to_string(verbs.size()));
    {
        std::ofstream out(list, std::ios::binary);
        for (const std::string& v : verbs) out << v << '\n';
    }
    const std::vector<std::string> args = {kPeer};
    // Checked once: every verb answered with its tenses, each tense introduced by "- ".
    const fs::path sample = workspace.root() / "peer-output.txt";
    const bool ran = runProcess(args, list, sample).exitedCleanly();
    const std::string output = readFile(sample);
    fs::remove(sample);
    if (!ran || countLines(output, "- ") < verbs.size() * 10) {
        state.SkipWithError("french-conjugator did not conjugate its own verbs");
        return;
    }
    timeProcess(state, args, list, "/dev/null");
    state.counters["verbs"] = static_cast<double>(verbs.size());
}

void BM_PeerProcess(benchmark::State& state) {
    timePeer(state, static_cast<std::size_t>(state.range(0)));
}

// The walk client over the definition converted from every verb and template of the peer's
// French data: six mood headings and eleven tenses per verb.
void BM_RealWalkProcess(benchmark::State& state) {
    const fs::path data = parlan::bench::VerbisteDataFolder();
    if (data.empty()) {
        state.SkipWithError("verbiste's French data is not installed: no real-data walk");
        return;
    }
    const auto verbs = static_cast<long long>(parlan::bench::VerbisteVerbs(data).size());
    timeWalk(state, parlan::bench::VerbisteDefinition(Workspace::get().definitions(), data), verbs,
             parlan::bench::kVerbisteHeadings);
}

// The peer over every verb of its dictionary, the verbs of the real-data walk.
void BM_RealPeerProcess(benchmark::State& state) {
    timePeer(state, static_cast<std::size_t>(-1));
}

BENCHMARK(BM_WalkProcess)->Arg(7000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PeerProcess)->Arg(7000)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealWalkProcess)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RealPeerProcess)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---- in this process ----

/// Creates the root by ProgID, sets htmldir and stringdata and takes the first language, as
/// opening a file does.
Object openDefinition(Object& root, const fs::path& file) {
    root = parlan::ole::createObject(kProgId);
    root.put(u"htmldir", Arg(parlan::text::toUtf16(Workspace::get().htmlDir())));
    root.put(u"stringdata", Arg(parlan::text::toUtf16(file.string())));
    return root.getObject(u"Item", {Arg(0)});
}

void timeOpen(benchmark::State& state, const fs::path& file) {
    try {
        for (auto _ : state) {
            Object root;
            const Object language = openDefinition(root, file);
            benchmark::DoNotOptimize(language.get());
        }
    } catch (const parlan::ole::AutomationError& e) {
        state.SkipWithError(("opening " + file.string() + ": " + e.detail()).c_str());
    }
}

// Opening the generated French-like definition of that many verbs.
void BM_OpenFrenchLike(benchmark::State& state) {
    timeOpen(state, parlan::bench::FrenchLikeDefinition(Workspace::get().definitions(),
                                                        static_cast<int>(state.range(0))));
}

fs::path largeDefinition(int count) {
    return parlan::bench::GeneratedDefinition(PARLAN_SOURCE_DIR, Workspace::get().definitions(),
                                              count);
}

// Opening the large generated definition (the Spanish sample's rules, made-up verbs).
void BM_OpenLarge(benchmark::State& state) {
    timeOpen(state, largeDefinition(static_cast<int>(state.range(0))));
}

void setActiveWords(benchmark::State& state) {
    Object root;
    const Object language = openDefinition(root, largeDefinition(static_cast<int>(state.range(0))));
    // The part of speech is loaded by its word collection's Count, as the desktop program does.
    const Object words =
        language.getObject(u"PartsOfSpeech").getObject(u"Item", {Arg(0)}).getObject(u"Words");
    const std::int32_t count = words.get(u"Count").toInt();
    if (count < 2) {
        state.SkipWithError("the large definition has no words to choose from");
        return;
    }
    const Object active = language.getObject(u"ActiveWord");
    active.put(u"partofspeechid", Arg(0));

    std::mt19937 random(20260101);
    std::uniform_int_distribution<std::int32_t> pick(0, count - 1);
    std::vector<parlan::ole::Variant> names;
    while (names.size() < 4096) {
        parlan::ole::Variant name = words.getObject(u"Item", {Arg(pick(random))}).get(u"Name");
        // The same word twice in a row would not be looked up again.
        if (!names.empty() && name.toString() == names.back().toString()) continue;
        names.push_back(std::move(name));
    }
    if (names.front().toString() == names.back().toString()) names.pop_back();
    const parlan::bench::CachedMember put(u"Name");
    std::size_t next = 0;
    for (auto _ : state) {
        put.put(active.get(), names[next]);
        next = (next + 1) % names.size();
    }
    state.counters["words"] = count;
}

// One ActiveWord.Name put on the large definition, a random word each time: the dictionary
// lookup, the checks and the tense list. The time is per lookup.
void BM_SetActiveWord(benchmark::State& state) {
    try {
        setActiveWords(state);
    } catch (const parlan::ole::AutomationError& e) {
        state.SkipWithError(e.detail().c_str());
    }
}

BENCHMARK(BM_OpenFrenchLike)->Arg(7000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenLarge)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SetActiveWord)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace
