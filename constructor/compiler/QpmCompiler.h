#ifndef PARLAN_CONSTRUCTOR_COMPILER_QPMCOMPILER_H
#define PARLAN_CONSTRUCTOR_COMPILER_QPMCOMPILER_H

// The QPM compiler: turns a project source file and its pictures into a QPM file.

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "constructor/compiler/SourceLines.h"

namespace parlan::constructor {

/// A compilation that cannot go on; the message is for the user.
class CompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// A compilation the author gave up; like a failed one it commits nothing.
class CompileCancelled : public CompileError {
public:
    CompileCancelled() : CompileError("Compilation cancelled.") {}
};

/// Why a word cannot be a word of a QPM file, empty when it can: a word names its storage, and
/// its pages are found through ".sizes" lines "word;tense=size", so it may hold no "="; a word
/// is found by what a user types, so it holds no control characters and no blank at either end.
std::string QpmWordProblem(std::u16string_view word);

/// The pictures the pages use: paths of existing picture files, one entry per file, sorted by
/// the shared comparison (without regard to case; paths equal but for case, which name two files
/// here, follow in code-unit order). Several paths to one file (links) share its entry. A
/// picture's position names its stream.
class TPictureList {
public:
    /// Adds a path unless the list holds it already; a path to a file the list holds under
    /// another path joins that file's entry.
    void Add(std::u16string path);
    /// One path per file, the first in the list's order.
    const std::vector<std::u16string>& Paths() const { return paths_; }
    /// The stream of picture j: "lexmon5qpm%d" with j, then the path's extension with its dot.
    std::u16string StreamName(std::size_t j) const;
    /// The position of the file that exactly this path (any of its paths) names, if added.
    std::optional<std::size_t> IndexOf(std::u16string_view path) const;

private:
    std::vector<std::u16string> paths_;
    std::map<std::u16string, std::string, std::less<>> files_;  // every path added: its file
    std::map<std::string, std::u16string> first_;               // every file: its listed path
};

/// Where the compiler's streams go: the file being written.
class QpmOutput {
public:
    virtual ~QpmOutput() = default;
    /// Creates the "_images" storage (also when no picture follows).
    virtual void CreateImages() = 0;
    /// Writes a stream of "_images".
    virtual void WriteImage(std::u16string_view name, std::span<const std::uint8_t> bytes) = 0;
    /// Writes a stream of the root (storage empty) or of a storage, opened or created.
    virtual void WriteStream(std::u16string_view storage, std::u16string_view name,
                             std::span<const std::uint8_t> bytes) = 0;
    /// Puts the finished file in place once check, given the complete file's path, returned.
    virtual void Commit(const std::function<void(const std::string& written)>& check) = 0;
};

/// Which writer the compiler writes through.
enum class QpmOutputKind {
    Streaming,  ///< stream contents go to disk as they are written (what the program uses)
    InMemory,   ///< the whole file is built in memory and written at the end
};

/// Turns a project source file into the QPM file beside it and reads the result back.
///
/// Every step is reported through the log callback, one line at a time, as the compile window
/// shows it. The QPM file is written through one writer for the whole compilation and appears
/// under its name only when the root streams have been written.
class TQpmCompiler {
public:
    using LogFunction = std::function<void(std::u16string_view)>;
    /// Told how far the compilation has read through its source (done of total, in bytes: the
    /// source is read twice, once for its pictures and once for its pages); answers false to
    /// give the compilation up.
    using ProgressFunction = std::function<bool(std::uint64_t done, std::uint64_t total)>;

    explicit TQpmCompiler(LogFunction log, QpmOutputKind output = QpmOutputKind::Streaming);
    ~TQpmCompiler();

    /// Whether picture paths in the pages are corrected while compiling.
    void SetAutoCorrect(bool on) { autoCorrect_ = on; }
    bool AutoCorrect() const { return autoCorrect_; }
    /// How many threads compress the pages; 0 (the default) is one per core this process may run
    /// on. The file is the same whatever the number: each page is one zlib stream of its own
    /// text, written in source order.
    void SetCompressThreads(unsigned threads) { compressThreads_ = threads; }
    /// Where progress goes; a compilation that is told to stop throws CompileCancelled.
    void SetProgress(ProgressFunction progress) { progress_ = std::move(progress); }

    /// Compiles one project source file (a UTF-8 path) into the QPM file beside it; throws
    /// std::exception with the message for the user on the first error.
    void CompileProject(const std::string& sourcePath);

    /// Logs "Checking pictures", reads the source lines and checks the picture references of
    /// every page line and the description, correcting the lines when auto-correct is on.
    void CheckPictures(const std::string& source, std::optional<TSourceLines>& lines,
                       TPictureList& pictures);
    /// Checks one tag; answers the tag (corrected where a picture was found elsewhere) and the
    /// path of the existing picture file, empty when there is none.
    std::pair<std::u16string, std::u16string> CheckImageTag(std::u16string_view piece);
    /// The html with picture paths in IMG and EMBED tags replaced by their stream names.
    static std::u16string MapImagesToStreams(std::u16string_view html,
                                             const TPictureList& pictures);
    /// Creates the "_images" storage with a stream per picture, copied from its file.
    void WriteImages(const TPictureList& pictures);
    /// Writes lines as a text stream, compressed with its ".sizes" line or plain.
    void WriteStream(std::u16string_view storage, std::u16string_view stream,
                     const std::vector<std::u16string>& lines, bool compress);
    /// WriteStream of one text split into lines at its line breaks.
    void WriteText(std::u16string_view storage, std::u16string_view stream,
                   std::u16string_view text, bool compress);
    /// The integer before the first ":" of a line; -1 without ":" or when that is no integer.
    static std::int32_t NumberPrefix(std::u16string_view line);

    /// Reads a written QPM file back as the reader will, the way the compile window shows it:
    /// logs "READY", "File verified:", "OK." or "Failed!" (whether the file has a header) and
    /// the page of the word "be" for the first tense. Throws when a list of the file cannot be
    /// read (damaged, of another size than recorded, or past the reader's limits), so that
    /// such a file never replaces the last one.
    void Verify(const std::string& written);

    /// The path of the QPM file of the compilation under way or last run.
    const std::string& QpmFileName() const { return qpmFileName_; }
    /// The ".sizes" lines of the compilation under way, in the order written.
    std::vector<std::u16string> Sizes() const;

private:
    // The ".sizes" lines, packed: a large project has one per page.
    class SizeLines {
    public:
        void Add(std::u16string_view storage, std::u16string_view stream,
                 std::u16string_view count);
        std::size_t Count() const { return lines_.size(); }
        std::u16string_view Line(std::size_t i) const;
        std::u16string_view Storage(std::size_t i) const;
        std::u16string_view Stream(std::size_t i) const;
        void Free();

    private:
        struct Entry {
            std::uint32_t offset;  // in the blocks
            std::uint8_t length;
            std::uint8_t storageLength;
            std::uint8_t streamLength;
        };
        std::vector<std::u16string> blocks_;  // never moved once filled
        std::deque<Entry> lines_;
    };

    void Log(std::u16string_view line) const;
    /// Reports how far pass (0 pictures, 1 pages) has read lines; throws CompileCancelled when
    /// the compilation is to stop.
    void Progress(const TSourceLines& lines, int pass) const;
    QpmOutput& Output() const;
    /// Whether path names a picture file; logs a file that is none.
    bool UsablePicture(std::u16string_view path) const;
    /// Logs the full path of a picture that lies outside the project's folder.
    void NoteOutsideProject(std::u16string_view path) const;
    void CompileSource(TSourceLines& lines, TPictureList& pictures,
                       std::vector<std::u16string>& header, std::vector<std::u16string>& tenses,
                       std::vector<std::u16string>& words);
    void WritePage(std::u16string_view word, std::int32_t number, std::u16string_view line,
                   const TPictureList& pictures);
    /// Checks a page against the file's limits, in source order, and hands it to the
    /// compressors: text is its one line, or lines its lines when it has more or none.
    void QueuePage(std::u16string_view storage, std::u16string_view stream, std::u16string text,
                   std::vector<std::u16string> lines, bool oneLine);
    void WriteSizes();
    /// How many threads compress the pages.
    unsigned CompressThreads() const;

    LogFunction log_;
    ProgressFunction progress_;
    std::uint64_t sourceBytes_ = 0;
    QpmOutputKind outputKind_;
    bool autoCorrect_ = true;
    std::string qpmFileName_;
    std::u16string projectFolder_;   // the QPM file's folder, ending in "/"
    std::string projectRealFolder_;  // the same, links resolved; empty when unknown
    std::unique_ptr<QpmOutput> output_;
    SizeLines sizes_;
    std::size_t sizesBytes_ = 0;  // of the ".sizes" lines so far, CR LF included
    std::size_t indexBytes_ = 0;  // of the ".index" lines so far, CR LF included
    struct Deflater;
    std::unique_ptr<Deflater> deflater_;  // the root streams'
    // Pages go through it from the first to the last: compressed on the compressors' threads and
    // written, in source order, by a thread of its own while the source is read on.
    class PagePipeline;
    std::unique_ptr<PagePipeline> pipeline_;
    std::size_t pageCount_ = 0;                  // pages handed to the pipeline so far
    std::optional<std::u16string> checkedWord_;  // whose pages are being written, found usable
    unsigned compressThreads_ = 0;
};

}  // namespace parlan::constructor

#endif
