// Feeds arbitrary bytes to both readers of project source files: the constructor's window reads
// them into a project, the compiler turns them into a QPM file that its reader then opens.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "constructor/compiler/QpmCompiler.h"
#include "constructor/project/Project.h"
#include "constructor/project/ProjectFile.h"
#include "engine/qpm/reader/qpm.h"
#include "fuzz/work_folder.h"
#include "platform/storage/storage_error.h"

namespace {

const std::filesystem::path& workFolder() {
    static const parlan::fuzz::WorkFolder folder("parlan-fuzz-project");
    return folder.path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::filesystem::path file = workFolder() / "project.txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    parlan::constructor::TProject project;
    try {
        parlan::constructor::OpenProject(project, file.string());
    } catch (const parlan::constructor::ProjectFileError&) {
        // A file that ends inside a word is reported; what was read stays.
    } catch (const parlan::constructor::NotProjectFileError&) {
        // A file without project lines is refused and leaves the project as it was.
    }
    // Whatever was read can be written out again and chosen page by page.
    parlan::constructor::ProjectSourceLines(project);
    for (int w = 0; w < static_cast<int>(project.Words().size()) && w < 8; ++w) {
        project.SelectWord(w);
        project.LoadCurrentPage();
    }

    parlan::constructor::TQpmCompiler compiler([](std::u16string_view) {});
    try {
        compiler.CompileProject(file.string());
    } catch (const parlan::constructor::CompileError&) {
        // Words the file cannot name, pages without their closing line: reported to the author.
    } catch (const parlan::storage::StorageError&) {
    } catch (const parlan::qpm::QpmError&) {
    }
    return 0;
}
