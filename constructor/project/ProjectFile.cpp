// Reading and writing the project source file: read into one block of text that the pages view,
// written piece by piece, so projects of hundreds of megabytes open and save without several
// copies in memory.
#include "constructor/project/ProjectFile.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string_view>

#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"
#include "platform/text/ascii.h"
#include "platform/text/convert.h"
#include "platform/text/text_flaws.h"
#include "platform/text/text_lines.h"
#include "platform/text/utf.h"

namespace parlan::constructor {

namespace {

// The header keys, in the order a line is tried against them.
enum class Key { Author, Email, Family, Summary, Sil, Copyright, Name, Description };
struct KeyText {
    Key key;
    std::u16string_view text;
};
constexpr KeyText kKeys[] = {
    {Key::Author, u"#AUTHOR:"}, {Key::Email, u"#EMAIL:"},
    {Key::Family, u"#FAMILY:"}, {Key::Summary, u"#SUMMARY:"},
    {Key::Sil, u"#SIL:"},       {Key::Copyright, u"#COPYRIGHT:"},
    {Key::Name, u"#NAME:"},     {Key::Description, u"#DESCRIPTION:"},
};
constexpr std::u16string_view kTensesLine = u"#TENSES";
constexpr std::u16string_view kWordsLine = u"#WORDS";
constexpr std::u16string_view kWordEnd = u"#";

bool startsWithNoCase(std::u16string_view line, std::u16string_view prefix) {
    return line.size() >= prefix.size() &&
           text::asciiEqualNoCase(line.substr(0, prefix.size()), prefix);
}

std::u16string withoutFirst(std::u16string_view line, std::u16string_view what) {
    std::u16string out(line);
    if (const std::size_t at = out.find(what); at != std::u16string::npos)
        out.erase(at, what.size());
    return out;
}

// Line breaks become blanks, then each pair of blanks one blank, left to right in one pass:
// a blank line between two lines leaves a single blank.
std::u16string summaryLine(std::u16string_view summary) {
    std::u16string joined;
    joined.reserve(summary.size());
    for (std::size_t i = 0; i < summary.size(); ++i) {
        const char16_t c = summary[i];
        if (c == u'\r' && i + 1 < summary.size() && summary[i + 1] == u'\n') {
            joined.push_back(u' ');
            ++i;
        } else if (c == u'\r' || c == u'\n' || c == u'\u2028') {
            joined.push_back(u' ');
        } else {
            joined.push_back(c);
        }
    }
    std::u16string out;
    out.reserve(joined.size());
    for (std::size_t i = 0; i < joined.size(); ++i) {
        out.push_back(joined[i]);
        if (joined[i] == u' ' && i + 1 < joined.size() && joined[i + 1] == u' ') ++i;
    }
    return out;
}

void setField(TProject& project, Key key, std::u16string value) {
    switch (key) {
        case Key::Author:
            project.author = std::move(value);
            break;
        case Key::Email:
            project.email = std::move(value);
            break;
        case Key::Family:
            project.family = std::move(value);
            break;
        case Key::Summary:
            project.summary = std::move(value);
            break;
        case Key::Sil:
            project.code = std::move(value);
            break;
        case Key::Copyright:
            project.copyright = std::move(value);
            break;
        case Key::Name:
            project.name = std::move(value);
            break;
        case Key::Description:
            project.description = FixImagePaths(value, project.ProjectFolder());
            break;
    }
}

// Reads up to size bytes from the start of the file; fewer only at its end.
std::size_t readUpTo(int fd, const std::string& fileName, std::uint8_t* into, std::size_t size) {
    std::size_t have = 0;
    while (have < size) {
        const ssize_t got = ::read(fd, into + have, size - have);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw files::FileError(fileName, "read", errno);
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
    }
    return have;
}

constexpr const char* kNotOpened = " It is not opened, so that nothing of it is lost.";

std::string notProjectMessage(const std::string& fileName) {
    return "\"" + fileName +
           "\" is not a project source file: it holds no project information, tenses or words.";
}

ProjectFileError listIndexError(std::size_t index) {
    return ProjectFileError("List index out of bounds (" + std::to_string(index) + ")");
}

void finishReading(TProject& project);

// Fills the project from the lines, which are views into text the project keeps: a page stays
// such a view. Throws when the lines end inside a word or there are none.
void readLines(TProject& project, const std::vector<std::u16string_view>& lines) {
    if (lines.empty()) throw listIndexError(0);
    // The words are gathered in file order and sorted once at the end, also when reading stops
    // early: what was read stays in the project.
    std::vector<TWord> words;
    struct AddWords {
        TProject& project;
        std::vector<TWord>& words;
        ~AddWords() { project.AddWords(std::move(words)); }
    } addWords{project, words};
    enum class State { Header, Tenses, Words } state = State::Header;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::u16string_view line = lines[i];
        switch (state) {
            case State::Header:
                if (const auto* key = std::find_if(
                        std::begin(kKeys), std::end(kKeys),
                        [&](const KeyText& k) { return startsWithNoCase(line, k.text); });
                    key != std::end(kKeys))
                    setField(project, key->key, withoutFirst(line, key->text));
                else if (line.starts_with(kTensesLine))
                    state = State::Tenses;
                break;
            case State::Tenses:
                if (startsWithNoCase(line, kWordsLine)) {
                    state = State::Words;
                } else if (const auto number = NumberOfLine(line)) {
                    project.AppendTense(withoutFirst(line, IntToStr(*number) + u":"), *number);
                }
                break;
            case State::Words: {
                // The word's page list is made once at its size: a list grown page by page
                // would cost several allocations a word.
                std::size_t end = i + 1;
                while (end < lines.size() && lines[end] != kWordEnd) ++end;
                words.push_back(TWord{std::u16string(line), {}});
                std::vector<TPageLine>& pages = words.back().pages;
                pages.reserve(end - i - 1);
                for (++i; i < end; ++i)
                    if (NumberOfLine(lines[i])) pages.push_back(TPageLine::View(lines[i]));
                if (i >= lines.size()) throw listIndexError(i);
                break;
            }
        }
    }
}

// Reads the project from lines that view text, which the project is given to keep.
void readProject(TProject& project, const std::vector<std::u16string_view>& lines,
                 std::shared_ptr<const void> text, std::string fileName) {
    project.NewProject(false, std::move(fileName));
    project.KeepSourceText(std::move(text));
    try {
        readLines(project, lines);
    } catch (...) {
        finishReading(project);
        throw;
    }
    finishReading(project);
}

// What holds after reading, whether it ran to the end or stopped early.
void finishReading(TProject& project) {
    if (project.copyright.empty()) project.copyright = kCopyrightPlaceholder;
    const auto& tenses = project.Tenses();
    project.SelectTense(0);
    project.SetStandard(tenses.size() == 1 && tenses.front().name == kAllTensesName);
    project.SelectWord(0);
    project.SetModified(false);
}

// Hands every line of the project's source file to emit, in the file's order, as the text before
// and after its key (the key empty for lines without one). A page goes as it stands, uncopied,
// unless its pictures need fixing: a single page may be hundreds of megabytes.
template <typename Emit>
void forEachSourceLine(const TProject& project, Emit&& emit) {
    const std::string folder = project.ProjectFolder();
    const auto asStored = [&](std::u16string_view html, auto&& use) {
        if (!HasImageTag(html) &&
            std::none_of(html.begin(), html.end(), [](char16_t c) { return text::isLineBreak(c); }))
            use(html);
        else
            use(FixImagePathsOneLine(html, folder));
    };
    emit(u"#AUTHOR:", project.author);
    emit(u"#EMAIL:", project.email);
    emit(u"#FAMILY:", project.family);
    emit(u"#SUMMARY:", summaryLine(project.summary));
    emit(u"#SIL:", project.code);
    emit(u"#COPYRIGHT:",
         project.copyright == kCopyrightPlaceholder ? std::u16string_view() : project.copyright);
    emit(u"#NAME:", project.name);
    asStored(project.description, [&](std::u16string_view text) { emit(u"#DESCRIPTION:", text); });
    emit(kTensesLine, {});
    for (const TTense& tense : project.Tenses()) emit(IntToStr(tense.number) + u":", tense.name);
    emit(kWordsLine, {});
    for (const TWord& word : project.Words()) {
        emit({}, word.word);
        for (const TPageLine& page : word.pages)
            if (NumberOfLine(page.Text()))
                asStored(page.Text(), [&](std::u16string_view text) { emit({}, text); });
        emit(kWordEnd, {});
    }
}

}  // namespace

std::vector<std::u16string> ProjectSourceLines(const TProject& project) {
    std::vector<std::u16string> lines;
    lines.reserve(10 + project.Tenses().size() + project.Words().size() * 4);
    forEachSourceLine(project, [&lines](std::u16string_view key, std::u16string_view value) {
        lines.emplace_back(key).append(value);
    });
    return lines;
}

void SaveProject(TProject& project, FileProgress* progress) {
    // A large project is hundreds of megabytes of text: it goes to the file a megabyte at a
    // time, as qpm::EncodeTextStream would encode it whole, without a second copy of it in
    // memory, however long a single line is.
    files::AtomicFile file(project.FileName());
    std::vector<std::uint8_t> buffer{0xFF, 0xFE};
    constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
    buffer.reserve(kFlushBytes + 8);
    if (progress) progress->total = project.Words().size() + 1;
    const auto flush = [&] {
        // Given up here, the temporary goes and the file keeps what it held.
        if (progress && progress->cancel) throw FileOperationCancelled();
        file.write(buffer);
        buffer.clear();
    };
    const auto put = [&](std::u16string_view text) {
        for (const char16_t c : text) {
            buffer.push_back(static_cast<std::uint8_t>(c & 0xFF));
            buffer.push_back(static_cast<std::uint8_t>(c >> 8));
            if (buffer.size() >= kFlushBytes) flush();
        }
    };
    forEachSourceLine(project, [&](std::u16string_view key, std::u16string_view value) {
        if (progress && value.empty() && key == kWordEnd) ++progress->done;
        put(key);
        put(value);
        put(u"\r\n");
    });
    if (progress && progress->cancel) throw FileOperationCancelled();
    file.write(buffer);
    file.commit();
    project.SetModified(false);
}

void ReadProjectLines(TProject& project, std::vector<std::u16string> lines, std::string fileName) {
    // The strings stay where they are, in a list the project keeps, and the pages view them.
    auto kept = std::make_shared<const std::vector<std::u16string>>(std::move(lines));
    const std::vector<std::u16string_view> views(kept->begin(), kept->end());
    readProject(project, views, std::move(kept), std::move(fileName));
}

std::vector<std::string> ProjectLineStarts() {
    std::vector<std::string> starts{"#\r", "#\n", "#TENSES", "#WORDS"};
    for (const KeyText& key : kKeys) starts.push_back(text::toUtf8(key.text));
    return starts;
}

bool IsProjectSourceStart(std::span<const std::uint8_t> start, bool wholeFile) {
    // A piece cut inside a character or a line still shows the starts of the lines before.
    std::span<const std::uint8_t> bytes = start;
    if (!wholeFile && bytes.size() >= 2 && (bytes[0] == 0xFF || bytes[0] == 0xFE))
        bytes = bytes.first(bytes.size() & ~std::size_t{1});
    return IsProjectSource(text::decodeTextLines(bytes));
}

std::string UnreadableSourceMessage(const std::string& fileName, const text::TextFlaw& flaw) {
    return "\"" + fileName + "\" cannot be read whole: line " + std::to_string(flaw.line) +
           " (byte " + std::to_string(flaw.byte) + ") " + flaw.reason + ".";
}

bool IsProjectSource(const std::vector<std::u16string>& lines) {
    bool projectLine = false;
    for (const std::u16string& line : lines) {
        if (line.find(u'\0') != std::u16string::npos) return false;
        projectLine = projectLine || line.starts_with(kTensesLine) ||
                      std::any_of(std::begin(kKeys), std::end(kKeys),
                                  [&](const KeyText& k) { return startsWithNoCase(line, k.text); });
    }
    return projectLine;
}

TProjectSource::TProjectSource(std::string fileName)
    : fileName_(std::move(fileName)), fd_(files::openRegularFile(fileName_)) {
    try {
        struct stat info {};
        if (::fstat(fd_, &info) != 0) throw files::FileError(fileName_, "read", errno);
        fileSize_ = static_cast<std::uint64_t>(info.st_size);
        // Whether the file is a project at all is settled from its first bytes, before the rest
        // is read: a large file of anything else costs no more than a small one.
        start_.resize(kProjectProbeBytes);
        start_.resize(readUpTo(fd_, fileName_, start_.data(), start_.size()));
        ended_ = start_.size() < kProjectProbeBytes;
        if (!IsProjectSourceStart(start_, ended_))
            throw NotProjectFileError(notProjectMessage(fileName_));
        encoding_ = text::encodingOfMark(start_, markBytes_);
        flaws_.emplace(encoding_, markBytes_, ProjectLineStarts());
        if (start_.size() > markBytes_)
            Check(start_.data() + markBytes_, start_.size() - markBytes_);
        if (ended_) Finish();
    } catch (...) {
        ::close(fd_);
        throw;
    }
}

TProjectSource::~TProjectSource() {
    ::close(fd_);
}

// Every byte read is checked on the way: a file that cannot be read whole is refused with the
// place it breaks, before anything of it goes into a project.
void TProjectSource::Check(const std::uint8_t* bytes, std::size_t size) {
    if (const auto& flaw = flaws_->Feed({bytes, size}))
        throw UnreadableSourceError(UnreadableSourceMessage(fileName_, *flaw) + kNotOpened);
}

void TProjectSource::Finish() {
    if (const auto& flaw = flaws_->Finish())
        throw UnreadableSourceError(UnreadableSourceMessage(fileName_, *flaw) + kNotOpened);
}

namespace {

// Room for a file's bytes that grows should the file have grown since it was opened: bytes for a
// file in 8-bit text, the units themselves for UTF-16 text.
struct ByteRoom {
    std::vector<std::uint8_t> bytes;
    std::uint8_t* Bytes() { return bytes.data(); }
    std::size_t Size() const { return bytes.size(); }
    void Grow() { bytes.resize(bytes.size() * 2); }
};

// The units of a large file live in large pages where the system has them: its block is
// hundreds of megabytes, and faulting that in page by page of 4 KiB cost as much as reading it.
struct FreeUnits {
    void operator()(const char16_t* units) const { std::free(const_cast<char16_t*>(units)); }
};
using Units = std::unique_ptr<char16_t[], FreeUnits>;

Units allocateUnits(std::size_t count) {
    constexpr std::size_t kLargePage = std::size_t{2} << 20;
    std::size_t bytes = count * 2;
    void* memory = nullptr;
    if (bytes < 4 * kLargePage) {
        memory = std::malloc(bytes);
    } else {
        bytes = (bytes + kLargePage - 1) / kLargePage * kLargePage;
        memory = std::aligned_alloc(kLargePage, bytes);
#ifdef MADV_HUGEPAGE
        // A hint: without large pages the block works as well.
        if (memory) ::madvise(memory, bytes, MADV_HUGEPAGE);
#endif
    }
    if (!memory) throw std::bad_alloc();
    return Units(static_cast<char16_t*>(memory));
}

struct UnitRoom {
    explicit UnitRoom(std::size_t size) : units(allocateUnits(size)), units_(size) {}
    Units units;
    std::uint8_t* Bytes() { return reinterpret_cast<std::uint8_t*>(units.get()); }
    std::size_t Size() const { return units_ * 2; }
    void Grow() {
        Units larger = allocateUnits(units_ * 2);
        std::memcpy(larger.get(), units.get(), units_ * 2);
        units = std::move(larger);
        units_ *= 2;
    }

private:
    std::size_t units_;
};

}  // namespace

void TProjectSource::Read(TProject& project, FileProgress* progress) {
    if (progress) {
        progress->total = fileSize_;
        progress->done += start_.size();
    }
    // Reads the rest of the file into room after the have bytes it holds, checking every piece;
    // answers the bytes it holds then.
    const auto readOn = [&](auto& room, std::size_t have) {
        if (ended_) return have;
        constexpr std::size_t kReadBytes = std::size_t{1} << 20;
        for (;;) {
            if (have == room.Size()) room.Grow();
            const std::size_t got = readUpTo(fd_, fileName_, room.Bytes() + have,
                                             std::min(kReadBytes, room.Size() - have));
            if (got == 0) break;
            Check(room.Bytes() + have, got);
            have += got;
            if (progress) {
                if (progress->cancel) throw FileOperationCancelled();
                progress->done += got;
            }
        }
        ended_ = true;
        Finish();
        return have;
    };
    const auto fileBytes = std::max(static_cast<std::size_t>(fileSize_), start_.size());
    std::shared_ptr<const void> kept;
    std::u16string_view text;
    if (encoding_ == text::TextEncoding::Utf8) {
        // Files in 8-bit text are small ones written by hand: their bytes are read whole, then
        // decoded into the block.
        ByteRoom room{std::move(start_)};
        const std::size_t have = room.Size();
        room.bytes.resize(fileBytes + 1);  // a byte to spare: the end shows without growing
        room.bytes.resize(readOn(room, have));
        auto decoded = std::make_shared<const std::u16string>(text::decodeText(room.bytes));
        text = *decoded;
        kept = std::move(decoded);
    } else {
        // A UTF-16 file, which SaveProject writes, is read straight into the block of its units:
        // its bytes are no second copy of it.
        UnitRoom room(fileBytes / 2 + 1);
        const std::size_t have = start_.size() - markBytes_;
        std::memcpy(room.Bytes(), start_.data() + markBytes_, have);
        start_ = {};
        // An odd last byte is half a unit, which the text leaves out.
        const std::size_t units = readOn(room, have) / 2;
        char16_t* block = room.units.get();
        const bool little = encoding_ == text::TextEncoding::Utf16LE;
        if (little != (std::endian::native == std::endian::little))
            for (std::size_t k = 0; k < units; ++k)
                block[k] = static_cast<char16_t>((block[k] << 8) | (block[k] >> 8));
        text = std::u16string_view(block, units);
        kept = std::shared_ptr<const char16_t>(room.units.release(), FreeUnits());
    }
    // Given up at the last moment, the project still stays as it was.
    if (progress && progress->cancel) throw FileOperationCancelled();
    std::vector<std::u16string_view> lines;
    text::forEachTextLine(text, [&lines](std::u16string_view line) { lines.push_back(line); });
    struct Release {
        ~Release() { ReleaseFreedMemory(); }
    } release;
    readProject(project, lines, std::move(kept), fileName_);
}

void OpenProject(TProject& project, const std::string& fileName, FileProgress* progress) {
    TProjectSource source(fileName);
    source.Read(project, progress);
}

void ReleaseFreedMemory() {
#ifdef __GLIBC__
    // glibc keeps the freed pages of a project's many small strings for the process; a project
    // replaced or read is hundreds of megabytes of them.
    malloc_trim(0);
#endif
}

}  // namespace parlan::constructor
