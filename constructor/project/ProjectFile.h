#ifndef PARLAN_CONSTRUCTOR_PROJECT_PROJECTFILE_H
#define PARLAN_CONSTRUCTOR_PROJECT_PROJECTFILE_H

// The project source file: one project as UTF-16 text, the header lines, the numbered tenses and
// every word followed by its page lines and a "#" line. The window writes and reads it, the
// compiler reads it again.

#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "constructor/project/Project.h"

namespace parlan::constructor {

/// A project source file that ends where more lines were due; what was read stays in the project.
class ProjectFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// How far an open or a save that runs beside the window has got (done of total, in units of
/// the operation's choosing) and whether the user has given it up; shared between threads.
struct FileProgress {
    std::atomic<std::uint64_t> done{0};
    std::atomic<std::uint64_t> total{0};
    std::atomic<bool> cancel{false};
};

/// An open or a save given up through FileProgress::cancel: nothing was changed.
class FileOperationCancelled : public std::runtime_error {
public:
    FileOperationCancelled() : std::runtime_error("Cancelled.") {}
};

/// A file that holds no project: a picture, a program, any file without project lines. Nothing
/// of it was read into the project.
class NotProjectFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Whether decoded lines can be a project source file: text without NUL characters that has a
/// header line or the "#TENSES" line.
bool IsProjectSource(const std::vector<std::u16string>& lines);

/// The lines of the project source file, in the file's order.
std::vector<std::u16string> ProjectSourceLines(const TProject& project);

/// Writes the project to its file name (replacing the file in one step) and clears its modified
/// flag; throws files::FileError when the file cannot be written, leaving the flag as it was.
/// With progress: reports the words written of all and stops with FileOperationCancelled when
/// asked to, the file on disk left as it was.
void SaveProject(TProject& project, FileProgress* progress = nullptr);

/// Reads a project from the lines of a project source file into an empty advanced project under
/// fileName. The project is finished (copyright, chosen tense and word, standard or advanced,
/// modified flag cleared) also when the lines end too early; then ProjectFileError follows.
void ReadProjectLines(TProject& project, std::vector<std::u16string> lines, std::string fileName);

/// Reads the project source file at fileName (UTF-8 path) into project. The file is read whole
/// first: when it cannot be read, is no regular file (files::NotRegularFileError) or holds no
/// project (NotProjectFileError), the error is thrown and project is left as it was.
/// With progress: reports the bytes read of the file's size and stops with
/// FileOperationCancelled when asked to, before the project changes.
void OpenProject(TProject& project, const std::string& fileName, FileProgress* progress = nullptr);

/// Hands memory that freed project text leaves behind back to the system (where the C library
/// keeps it otherwise); OpenProject does so when it is done.
void ReleaseFreedMemory();

}  // namespace parlan::constructor

#endif
