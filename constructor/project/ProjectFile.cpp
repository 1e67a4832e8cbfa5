#include "constructor/project/ProjectFile.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "engine/common/Convert.h"
#include "engine/qpm/qpm.h"
#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"
#include "platform/text/ascii.h"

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

ProjectFileError listIndexError(std::size_t index) {
    return ProjectFileError("List index out of bounds (" + std::to_string(index) + ")");
}

// Fills the project from the lines; throws when they end inside a word or there are none.
void readLines(TProject& project, std::vector<std::u16string>& lines) {
    if (lines.empty()) throw listIndexError(0);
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
                const int word = project.InsertWord(line);
                for (++i;; ++i) {
                    if (i >= lines.size()) throw listIndexError(i);
                    if (lines[i] == kWordEnd) break;
                    // Pages are the bulk of a project: they move from the lines, never copied.
                    if (NumberOfLine(lines[i])) project.AppendPage(word, std::move(lines[i]));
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

}  // namespace

namespace {

// Hands every line of the project's source file to emit, in the file's order.
template <typename Emit>
void forEachSourceLine(const TProject& project, Emit&& emit) {
    const std::string folder = project.ProjectFolder();
    emit(u"#AUTHOR:" + project.author);
    emit(u"#EMAIL:" + project.email);
    emit(u"#FAMILY:" + project.family);
    emit(u"#SUMMARY:" + summaryLine(project.summary));
    emit(u"#SIL:" + project.code);
    emit(project.copyright == kCopyrightPlaceholder ? std::u16string(u"#COPYRIGHT:")
                                                    : u"#COPYRIGHT:" + project.copyright);
    emit(u"#NAME:" + project.name);
    emit(u"#DESCRIPTION:" + FixImagePathsOneLine(project.description, folder));
    emit(std::u16string(kTensesLine));
    for (const TTense& tense : project.Tenses()) emit(IntToStr(tense.number) + u":" + tense.name);
    emit(std::u16string(kWordsLine));
    for (const TWord& word : project.Words()) {
        emit(word.word);
        for (const std::u16string& page : word.pages)
            if (NumberOfLine(page)) emit(FixImagePathsOneLine(page, folder));
        emit(std::u16string(kWordEnd));
    }
}

}  // namespace

std::vector<std::u16string> ProjectSourceLines(const TProject& project) {
    std::vector<std::u16string> lines;
    lines.reserve(10 + project.Tenses().size() + project.Words().size() * 4);
    forEachSourceLine(project, [&lines](std::u16string line) { lines.push_back(std::move(line)); });
    return lines;
}

void SaveProject(TProject& project) {
    // A large project is hundreds of megabytes of text: it goes to the file line by line, as
    // qpm::EncodeTextStream would encode it whole, without a second copy of it in memory.
    files::AtomicFile file(project.FileName());
    std::vector<std::uint8_t> buffer{0xFF, 0xFE};
    constexpr std::size_t kFlushBytes = std::size_t{1} << 20;
    forEachSourceLine(project, [&](const std::u16string& line) {
        for (const char16_t c : line) {
            buffer.push_back(static_cast<std::uint8_t>(c & 0xFF));
            buffer.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        buffer.insert(buffer.end(), {0x0D, 0x00, 0x0A, 0x00});
        if (buffer.size() >= kFlushBytes) {
            file.write(buffer);
            buffer.clear();
        }
    });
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

void OpenProject(TProject& project, const std::string& fileName) {
    std::vector<std::u16string> lines = qpm::DecodeTextStream(files::readRegularFile(fileName));
    // Read as a project, a picture or a program would become an empty project under its name,
    // which the next save would write over it.
    if (!IsProjectSource(lines))
        throw NotProjectFileError("\"" + fileName +
                                  "\" is not a project source file: it holds no project "
                                  "information, tenses or words.");
    ReadProjectLines(project, std::move(lines), fileName);
}

}  // namespace parlan::constructor
