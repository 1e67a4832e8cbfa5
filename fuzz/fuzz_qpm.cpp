// Feeds arbitrary bytes to the QPM reader as a whole file: create the reader, list the words and
// read every page of the first words, extracting the pictures the pages name.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/qpm/reader/qpm.h"
#include "fuzz/work_folder.h"

namespace {

// Pictures land in one folder beside the input.
const std::filesystem::path& workFolder() {
    static const parlan::fuzz::WorkFolder folder("parlan-fuzz-qpm", {"html"});
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 18)) return 0;
    const std::filesystem::path file = workFolder() / "input.qpm";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    const std::string html = (workFolder() / "html").string() + "/";
    try {
        const parlan::qpm::Tqpm qpm(file.string());
        qpm.HasHeader();
        qpm.HeaderValue(u"NAME");
        qpm.ExtractPictures(qpm.HeaderValue(u"DESCRIPTION"), html);
        // A decompressed index can be long; the first words exercise every path already.
        const std::int32_t words = std::min<std::int32_t>(qpm.WordCount(), 32);
        const auto tenses =
            static_cast<std::int32_t>(std::min<std::size_t>(qpm.Tenses().size(), 8));
        for (std::int32_t w = 0; w < words; ++w) {
            const std::u16string word = qpm.WordAt(w);
            // The index is searched with the order it was sorted by.
            if (!qpm.FindWord(word)) std::abort();
            for (std::int32_t t = 0; t < tenses; ++t) {
                qpm.TenseName(t);
                qpm.ExtractPictures(qpm.ReadNumberedText(word, qpm.TenseNumber(t)), html);
            }
        }
    } catch (const parlan::qpm::QpmError&) {
        // A compressed root stream that cannot be decoded fails the load, as designed.
    }
    return 0;
}
