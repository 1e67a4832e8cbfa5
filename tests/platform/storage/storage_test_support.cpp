/*
 * Provides the shared pieces of the compound-file tests: deterministic test bytes, sorted text
 * listings of a tree, and a way to run a peer program and capture its output. Both listing
 * overloads produce the same "path TAB kind TAB size TAB crc32" lines that gsf_peer dump prints,
 * with storages at size 0 and crc 0. Every listing is sorted, so only content decides equality,
 * not walk order. runProgram forks and executes a program without a shell, and pythonWithOlefile
 * uses it to probe interpreters.
 */
#include "storage_test_support.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <random>
#include <sstream>
#include <stdexcept>

#include "platform/text/utf.h"

namespace parlan::storage::test {

std::vector<std::uint8_t> patternBytes(std::size_t size, std::uint32_t seed) {
    std::vector<std::uint8_t> out(size);
    // Seeds a linear congruential generator from seed and keeps the top byte of each new state,
    // its best-mixed bits. The same size and seed always give the same bytes.
    std::uint32_t x = seed * 2654435761u + 12345u;
    for (std::size_t i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        out[i] = static_cast<std::uint8_t>(x >> 24);
    }
    return out;
}

namespace {

std::string line(const std::string& path, bool storage, const std::vector<std::uint8_t>& data) {
    // For storages data is empty, and the recorded crc is forced to 0 anyway, matching gsf_peer's
    // storage lines.
    const uLong crc = ::crc32(0L, data.data(), static_cast<uInt>(data.size()));
    return path + "\t" + (storage ? "storage" : "stream") + "\t" + std::to_string(data.size()) +
           "\t" + std::to_string(storage ? 0 : crc);
}

// For example, parent {u"Words", u"Inner"} and name u"deep" give "Words/Inner/deep"; children of
// the root get no leading slash.
std::string joinPath(const std::vector<std::u16string>& parent, const std::u16string& name) {
    std::string out;
    for (const auto& step : parent) out += text::toUtf8(step) + "/";
    return out + text::toUtf8(name);
}

}  // namespace

std::vector<std::string> listing(const CompoundFile& file) {
    std::vector<std::string> out;
    file.walk([&](const Storage& parent, const EntryInfo& entry) {
        const bool storage = entry.kind == EntryKind::Storage;
        out.push_back(line(joinPath(parent.path(), entry.name), storage,
                           storage ? std::vector<std::uint8_t>{} : parent.readStream(entry.name)));
    });
    std::sort(out.begin(), out.end());
    return out;
}

// Recurses over the builder with path as a stack of storage names. A storage's line is added
// before its children's lines, and its name is popped again once they are done.
std::vector<std::string> listing(StorageBuilder root) {
    std::vector<std::string> out;
    std::function<void(StorageBuilder&, std::vector<std::u16string>&)> visit =
        [&](StorageBuilder& storage, std::vector<std::u16string>& path) {
            for (const EntryInfo& e : storage.children()) {
                if (e.kind == EntryKind::Storage) {
                    out.push_back(line(joinPath(path, e.name), true, {}));
                    StorageBuilder inner = *storage.findStorage(e.name);
                    path.push_back(e.name);
                    visit(inner, path);
                    path.pop_back();
                } else {
                    out.push_back(line(joinPath(path, e.name), false, storage.streamData(e.name)));
                }
            }
        };
    std::vector<std::u16string> path;
    visit(root, path);
    std::sort(out.begin(), out.end());
    return out;
}

// Empty lines are dropped, so the trailing newline of program output adds no line.
std::vector<std::string> sortedLines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);)
        if (!l.empty()) out.push_back(l);
    std::sort(out.begin(), out.end());
    return out;
}

CommandResult runProgram(const std::vector<std::string>& argv) {
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) throw std::runtime_error("pipe failed");
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("fork failed");
    // In the child, standard output is redirected into the pipe. If execvp returns, the program
    // could not be started and the child exits with 127.
    if (child == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        std::vector<char*> args;
        args.reserve(argv.size() + 1);
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    CommandResult result;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        result.output.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child ended by a signal reports status -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string pythonWithOlefile() {
    // The distribution's interpreter carries the packaged olefile; a user-level python earlier on
    // PATH may not.
    for (std::string candidate : {"/usr/bin/python3", "python3"}) {
        if (runProgram({candidate, "-c", "import olefile"}).status == 0) return candidate;
    }
    return {};
}

}  // namespace parlan::storage::test
