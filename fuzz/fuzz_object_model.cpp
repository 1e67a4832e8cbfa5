// Loads arbitrary bytes as a language extension through the root's stringdata and walks the
// whole object model. Built once per engine build.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/common/objectmodel/Languages.h"
#include "object_model_walk.h"
#include "platform/automation/object.h"
#include "platform/text/utf.h"

namespace {

// Inputs larger than this are skipped, which keeps each run a bounded amount of work.
constexpr size_t kMaxInput = 256 * 1024;

// The folder is made once per process and named by its process id, so fuzzing processes running
// side by side never share an input file; its html subfolder is created here for the htmldir
// property.
const std::filesystem::path& scratch() {
    static const std::filesystem::path folder = [] {
        auto f =
            std::filesystem::temp_directory_path() / ("parlan-fuzz-om-" + std::to_string(getpid()));
        std::filesystem::create_directories(f / "html");
        return f;
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
#ifdef LEXMON_QPM
    // The extension follows the build: builds with LEXMON_QPM write the input as .qpm, all others
    // as .xml.
    const auto file = scratch() / "input.qpm";
#else
    const auto file = scratch() / "input.xml";
#endif
    {
        // The inner block closes the stream, so every byte is on disk before stringdata names the
        // file.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    auto languages = parlan::ole::makeObject<parlan::lexmon::TLanguages>();
    parlan::ole::Object root(
        parlan::ole::ComPtr<IDispatch>(static_cast<parlan::lexmon::ILanguages*>(languages.get())));
    languages.reset();
    // htmldir is set first, with a trailing slash, so it is already in place when stringdata loads
    // the file.
    parlan::fuzzing::tolerate([&] {
        root.put(u"htmldir",
                 parlan::ole::Arg(parlan::text::toUtf16((scratch() / "html").string() + "/")));
        root.put(u"stringdata", parlan::ole::Arg(parlan::text::toUtf16(file.string())));
    });
    // The walk runs even when either put failed, so a refused file still has its object model
    // walked.
    parlan::fuzzing::walkObjectModel(root);
    return 0;
}
