#ifndef PARLAN_FUZZ_WORK_FOLDER_H
#define PARLAN_FUZZ_WORK_FOLDER_H

// Fuzz targets whose readers open files write every input to one file in a folder of their own;
// the folder goes when the fuzzer ends.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace parlan::fuzz {

/// A fresh folder under the temporary directory, removed with everything in it at the end.
class WorkFolder {
public:
    /// Makes the folder and the given folders inside it.
    explicit WorkFolder(const std::string& prefix,
                        std::initializer_list<const char*> subfolders = {}) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
        for (const char* sub : subfolders) std::filesystem::create_directories(path_ / sub);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;
    ~WorkFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace parlan::fuzz

#endif
