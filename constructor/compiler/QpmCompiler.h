#ifndef PARLAN_CONSTRUCTOR_COMPILER_QPMCOMPILER_H
#define PARLAN_CONSTRUCTOR_COMPILER_QPMCOMPILER_H

#include <cstdint>
#include <deque>
#include <functional>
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

/// Why a word cannot be a word of a QPM file, empty when it can: a word names its storage, and
/// its pages are found through ".sizes" lines "word;tense=size", so it may hold no "=".
std::string QpmWordProblem(std::u16string_view word);

/// The pictures the pages use: paths of existing files, sorted and without duplicates, both
/// without regard to case (the shared comparison). A picture's position names its stream.
class TPictureList {
public:
    /// Adds a path unless the list holds it already, in any letter case.
    void Add(std::u16string path);
    const std::vector<std::u16string>& Paths() const { return paths_; }
    /// The stream of picture j: "lexmon5qpm%d" with j, then the path's extension with its dot.
    std::u16string StreamName(std::size_t j) const;

private:
    std::vector<std::u16string> paths_;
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

    explicit TQpmCompiler(LogFunction log, QpmOutputKind output = QpmOutputKind::Streaming);
    ~TQpmCompiler();

    /// Whether picture paths in the pages are corrected while compiling.
    void SetAutoCorrect(bool on) { autoCorrect_ = on; }
    bool AutoCorrect() const { return autoCorrect_; }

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
    QpmOutput& Output() const;
    bool PictureExists(std::u16string_view path) const;
    void CompileSource(TSourceLines& lines, TPictureList& pictures,
                       std::vector<std::u16string>& header, std::vector<std::u16string>& tenses,
                       std::vector<std::u16string>& words);
    void WritePage(std::u16string_view word, std::int32_t number, std::u16string_view line,
                   const TPictureList& pictures);
    void WriteSizes();
    void Verify(const std::string& written);

    LogFunction log_;
    QpmOutputKind outputKind_;
    bool autoCorrect_ = true;
    std::string qpmFileName_;
    std::u16string projectFolder_;  // the QPM file's folder, ending in "/"
    std::unique_ptr<QpmOutput> output_;
    SizeLines sizes_;
    struct Deflater;
    std::unique_ptr<Deflater> deflater_;
};

}  // namespace parlan::constructor

#endif
