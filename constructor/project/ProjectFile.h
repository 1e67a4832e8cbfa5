#ifndef PARLAN_CONSTRUCTOR_PROJECT_PROJECTFILE_H
#define PARLAN_CONSTRUCTOR_PROJECT_PROJECTFILE_H

// The project source file: one project as UTF-16 text, the header lines, the numbered tenses and
// every word followed by its page lines and a "#" line. The window writes and reads it, the
// compiler reads it again.

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "constructor/project/Project.h"
#include "platform/text/text_flaws.h"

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

/// A project source file that is no text its byte-order mark can read whole (UTF-8 and UTF-16
/// mixed, a NUL with more after it, half a character): nothing of it was read into the project.
class UnreadableSourceError : public NotProjectFileError {
public:
    using NotProjectFileError::NotProjectFileError;
};

/// Whether decoded lines can be a project source file: text without NUL characters that has a
/// header line or the "#TENSES" line.
bool IsProjectSource(const std::vector<std::u16string>& lines);

/// How much of a file's start tells whether it is a project source file: its header or "#TENSES"
/// line must begin within these bytes.
inline constexpr std::size_t kProjectProbeBytes = std::size_t{64} << 10;

/// IsProjectSource of the lines that the first bytes of a file hold (all of it when wholeFile):
/// what is decided before a large file is read on.
bool IsProjectSourceStart(std::span<const std::uint8_t> start, bool wholeFile);

/// The starts of project lines written in an 8-bit encoding, which a UTF-16 project source file
/// never holds as bytes (text::TextFlawFinder).
std::vector<std::string> ProjectLineStarts();

/// The message refusing a project source file that breaks at flaw.
std::string UnreadableSourceMessage(const std::string& fileName, const text::TextFlaw& flaw);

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

/// A project source file opened for reading, in the two steps that OpenProject takes at once:
/// opening it settles from its first bytes whether it is a project at all, reading it reads the
/// rest. A window gives back the project it shows in between, so that two large projects are
/// never in memory side by side.
class TProjectSource {
public:
    /// Opens the file at fileName (UTF-8 path) and reads its first kProjectProbeBytes. Throws
    /// when it cannot be read or is no regular file (files::NotRegularFileError), does not begin
    /// as a project (NotProjectFileError) or breaks within those bytes (UnreadableSourceError).
    explicit TProjectSource(std::string fileName);
    ~TProjectSource();
    TProjectSource(const TProjectSource&) = delete;
    TProjectSource& operator=(const TProjectSource&) = delete;

    const std::string& FileName() const { return fileName_; }

    /// Reads the file whole into one block of text, then the project from its lines into
    /// project, as ReadProjectLines does; the project keeps the block and its pages view it. A
    /// file that cannot be read whole (UnreadableSourceError) or a read given up
    /// (FileOperationCancelled, with progress) throws before project changes. With progress:
    /// reports the bytes read of the file's size. Once only.
    void Read(TProject& project, FileProgress* progress = nullptr);

private:
    void Check(const std::uint8_t* bytes, std::size_t size);
    void Finish();

    std::string fileName_;
    int fd_ = -1;
    std::uint64_t fileSize_ = 0;
    text::TextEncoding encoding_ = text::TextEncoding::Utf8;
    std::size_t markBytes_ = 0;
    std::vector<std::uint8_t> start_;  // the bytes read when opening
    bool ended_ = false;               // they are the whole file
    std::optional<text::TextFlawFinder> flaws_;
};

/// Reads the project source file at fileName (UTF-8 path) into project: TProjectSource's open
/// and read at once. When the file cannot be read, is no regular file
/// (files::NotRegularFileError), does not begin as a project (NotProjectFileError, decided from
/// its first kProjectProbeBytes) or cannot be read whole (UnreadableSourceError), the error is
/// thrown and project is left as it was. With progress: reports the bytes read of the file's
/// size and stops with FileOperationCancelled when asked to, before the project changes.
void OpenProject(TProject& project, const std::string& fileName, FileProgress* progress = nullptr);

/// Hands memory that freed project text leaves behind back to the system (where the C library
/// keeps it otherwise); OpenProject does so when it is done.
void ReleaseFreedMemory();

}  // namespace parlan::constructor

#endif
