// Opens arbitrary bytes as a compound file and walks the whole tree, reading every stream.
// Whatever reads fully must also survive being loaded, written again and read back unchanged,
// since that is how an existing file is changed.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/storage/compound_file.h"
#include "platform/storage/compound_file_writer.h"

namespace {

using parlan::storage::CompoundFile;
using parlan::storage::EntryInfo;
using parlan::storage::EntryKind;
using parlan::storage::Storage;

std::vector<std::string> contents(const CompoundFile& file) {
    std::vector<std::string> out;
    file.walk([&](const Storage& parent, const EntryInfo& entry) {
        std::string line;
        for (const auto& step : parent.path()) line.append(step.begin(), step.end()).push_back('/');
        line.append(entry.name.begin(), entry.name.end());
        if (entry.kind == EntryKind::Stream) {
            const std::vector<std::uint8_t> bytes = parent.readStream(entry.name);
            if (bytes.size() != entry.size) std::abort();
            line.push_back('=');
            line.append(bytes.begin(), bytes.end());
        }
        out.push_back(std::move(line));
    });
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 18)) return 0;
    std::vector<std::string> first;
    std::vector<std::uint8_t> rewritten;
    try {
        const CompoundFile file = CompoundFile::fromBytes({data, data + size}, "fuzz");
        first = contents(file);
        rewritten = parlan::storage::CompoundFileWriter::load(file).toBytes();
    } catch (const parlan::storage::StorageError&) {
        // A clear refusal is the expected outcome for most inputs.
        return 0;
    }
    // Our own output must read back whole: walk order is the directory order of each storage,
    // and the writer keeps that order.
    std::vector<std::string> second = contents(CompoundFile::fromBytes(rewritten, "rewritten"));
    std::sort(first.begin(), first.end());
    std::sort(second.begin(), second.end());
    if (first != second) std::abort();
    return 0;
}
