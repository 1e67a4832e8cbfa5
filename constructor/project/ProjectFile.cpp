// Reading and writing the project source file: line by line and piece by piece, so projects of
// hundreds of megabytes open and save without several copies in memory.
#include "constructor/project/ProjectFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>
#include <bit>
#include <cerrno>
#include <iterator>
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

// The lines of a project source file as text::decodeTextLines gives them (lines end at CR LF,
// CR, LF or U+2028, a NUL ends the text, a last break adds no empty line). A UTF-16LE file,
// which SaveProject writes, is split piece by piece as it is read: a large project runs to
// hundreds of megabytes, and its bytes, its text and its lines side by side were three copies
// of it. Files in other encodings are small ones written by hand and go the whole-file way.
// Whether the file is a project at all is settled from its first bytes, before the rest is read:
// a large file of anything else costs no more than a small one. Every byte read is checked on
// the way, and a file that cannot be read whole is refused with the place it breaks.
std::vector<std::u16string> readSourceLines(const std::string& fileName, FileProgress* progress) {
    const int fd = files::openRegularFile(fileName);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) throw files::FileError(fileName, "read", errno);
    if (progress) progress->total = static_cast<std::uint64_t>(info.st_size);

    std::size_t markBytes = 0;
    text::TextEncoding encoding = text::TextEncoding::Utf8;
    {
        std::vector<std::uint8_t> probe(kProjectProbeBytes);
        const std::size_t got = readUpTo(fd, fileName, probe.data(), probe.size());
        probe.resize(got);
        if (!IsProjectSourceStart(probe, got < kProjectProbeBytes))
            throw NotProjectFileError(notProjectMessage(fileName));
        encoding = text::encodingOfMark(probe, markBytes);
        if (::lseek(fd, 0, SEEK_SET) != 0) throw files::FileError(fileName, "read", errno);
    }
    text::TextFlawFinder flaws(encoding, markBytes, ProjectLineStarts());
    const auto checked = [&](const std::uint8_t* bytes, std::size_t size) {
        if (const auto& flaw = flaws.Feed({bytes, size}))
            throw UnreadableSourceError(UnreadableSourceMessage(fileName, *flaw) + kNotOpened);
    };
    const auto finished = [&] {
        if (const auto& flaw = flaws.Finish())
            throw UnreadableSourceError(UnreadableSourceMessage(fileName, *flaw) + kNotOpened);
    };

    constexpr std::size_t kPieceUnits = std::size_t{1} << 21;
    std::vector<char16_t> piece(kPieceUnits);
    std::size_t pendingByte = 0;   // an odd byte read, waiting for its other half
    std::size_t skip = markBytes;  // the mark is no text to check
    const auto readPiece = [&]() -> std::size_t {
        auto* bytes = reinterpret_cast<std::uint8_t*>(piece.data());
        const std::size_t carried = pendingByte;
        const std::size_t have =
            carried + readUpTo(fd, fileName, bytes + carried, kPieceUnits * 2 - carried);
        const std::size_t from = std::max(carried, skip);
        if (have > from) checked(bytes + from, have - from);
        skip = 0;
        const std::size_t units = have / 2;
        pendingByte = have % 2;
        if (progress) {
            if (progress->cancel) throw FileOperationCancelled();
            progress->done += have - carried;
        }
        if constexpr (std::endian::native == std::endian::big)
            for (std::size_t k = 0; k < units; ++k)
                piece[k] = static_cast<char16_t>((piece[k] << 8) | (piece[k] >> 8));
        return units;
    };
    if (encoding != text::TextEncoding::Utf16LE) {
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(info.st_size) + 1);
        std::size_t have = 0;
        for (;;) {
            if (have == bytes.size()) bytes.resize(bytes.size() * 2);
            const std::size_t got = readUpTo(fd, fileName, bytes.data() + have,
                                             std::min<std::size_t>(bytes.size() - have, 1 << 20));
            if (got == 0) break;
            if (progress) {
                if (progress->cancel) throw FileOperationCancelled();
                progress->done += got;
            }
            have += got;
        }
        bytes.resize(have);
        if (have > markBytes) checked(bytes.data() + markBytes, have - markBytes);
        finished();
        return text::decodeTextLines(bytes);
    }

    std::size_t units = readPiece();
    std::vector<std::u16string> lines;
    std::u16string partial;  // the start of a line that goes on in the next piece
    bool afterCr = false;    // the last piece ended in CR: an LF that follows belongs to it
    std::size_t from = 1;    // past the byte-order mark
    bool ended = false;
    for (; !ended && units > 0; units = readPiece(), from = 0) {
        if (afterCr && from < units && piece[from] == u'\n') ++from;
        afterCr = false;
        std::size_t start = from;
        for (std::size_t i = from; i < units; ++i) {
            const char16_t c = piece[i];
            if (c > u'\r' && c != 0x2028) continue;
            if (c == 0) {
                units = i;
                ended = true;
                break;
            }
            if (c != u'\r' && c != u'\n' && c != 0x2028) continue;
            if (partial.empty()) {
                lines.emplace_back(piece.data() + start, i - start);
            } else {
                partial.append(piece.data() + start, i - start);
                lines.push_back(std::move(partial));
                partial = {};
            }
            if (c == u'\r') {
                if (i + 1 < units && piece[i + 1] == u'\n') ++i;
                if (i + 1 == units) afterCr = true;
            }
            start = i + 1;
        }
        partial.append(piece.data() + start, units - start);
    }
    // The text ended at a NUL: what follows must be NULs only, or the file is more than its text.
    if (ended)
        while (readPiece() > 0) {
        }
    finished();
    if (!partial.empty()) lines.push_back(std::move(partial));
    return lines;
}

ProjectFileError listIndexError(std::size_t index) {
    return ProjectFileError("List index out of bounds (" + std::to_string(index) + ")");
}

// Fills the project from the lines; throws when they end inside a word or there are none.
void readLines(TProject& project, std::vector<std::u16string>& lines) {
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
        std::u16string& line = lines[i];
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
                words.push_back(TWord{std::move(line), {}});
                std::vector<std::u16string>& pages = words.back().pages;
                for (++i;; ++i) {
                    if (i >= lines.size()) throw listIndexError(i);
                    if (lines[i] == kWordEnd) break;
                    // Pages are the bulk of a project: they move from the lines, never copied.
                    if (NumberOfLine(lines[i])) pages.push_back(std::move(lines[i]));
                }
                break;
            }
        }
    }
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
        for (const std::u16string& page : word.pages)
            if (NumberOfLine(page))
                asStored(page, [&](std::u16string_view text) { emit({}, text); });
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
    project.NewProject(false, std::move(fileName));
    try {
        readLines(project, lines);
    } catch (...) {
        finishReading(project);
        throw;
    }
    finishReading(project);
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

void OpenProject(TProject& project, const std::string& fileName, FileProgress* progress) {
    std::vector<std::u16string> lines = readSourceLines(fileName, progress);
    struct Release {
        ~Release() { ReleaseFreedMemory(); }
    } release;
    // Read as a project, a picture or a program would become an empty project under its name,
    // which the next save would write over it.
    if (!IsProjectSource(lines)) throw NotProjectFileError(notProjectMessage(fileName));
    ReadProjectLines(project, std::move(lines), fileName);
}

void ReleaseFreedMemory() {
#ifdef __GLIBC__
    // glibc keeps the freed pages of a project's many small strings for the process; a project
    // replaced or read is hundreds of megabytes of them.
    malloc_trim(0);
#endif
}

}  // namespace parlan::constructor
