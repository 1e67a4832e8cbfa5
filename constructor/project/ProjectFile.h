#ifndef PARLAN_CONSTRUCTOR_PROJECT_PROJECTFILE_H
#define PARLAN_CONSTRUCTOR_PROJECT_PROJECTFILE_H

// The project source file: one project as UTF-16 text, the header lines, the numbered tenses and
// every word followed by its page lines and a "#" line. The window writes and reads it, the
// compiler reads it again.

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
void SaveProject(TProject& project);

/// Reads a project from the lines of a project source file into an empty advanced project under
/// fileName. The project is finished (copyright, chosen tense and word, standard or advanced,
/// modified flag cleared) also when the lines end too early; then ProjectFileError follows.
void ReadProjectLines(TProject& project, std::vector<std::u16string> lines, std::string fileName);

/// Reads the project source file at fileName (UTF-8 path) into project. The file is read whole
/// first: when it cannot be read, is no regular file (files::NotRegularFileError) or holds no
/// project (NotProjectFileError), the error is thrown and project is left as it was.
void OpenProject(TProject& project, const std::string& fileName);

}  // namespace parlan::constructor

#endif
