// The project model: information, numbered tenses and words with their pages, kept sorted and
// consistent whatever the window asks; also the picture path corrections of pages.
#include "constructor/project/Project.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <system_error>

#include "constructor/project/html_constants.h"
#include "engine/qpm/reader/qpm.h"
#include "platform/text/ascii.h"
#include "platform/text/collation.h"
#include "platform/text/convert.h"
#include "platform/text/utf.h"

namespace parlan::constructor {

namespace {

void replaceAll(std::u16string& text, std::u16string_view what, std::u16string_view with) {
    if (what.empty()) return;
    std::u16string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(what); at != std::u16string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + what.size();
    }
    out.append(text, from);
    text = std::move(out);
}

bool fileExists(const std::string& path) {
    std::error_code ignored;
    return !path.empty() && std::filesystem::exists(std::filesystem::path(path), ignored);
}

}  // namespace

std::optional<std::int32_t> NumberOfLine(std::u16string_view line) {
    const std::size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos) return std::nullopt;
    return TryStrToInt(line.substr(0, colon));
}

std::u16string RemoveLineBreaks(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char16_t c : text)
        if (c != u'\r' && c != u'\n' && c != u'\u2028') out.push_back(c);
    return out;
}

std::u16string FixImageTag(std::u16string_view piece, const std::string& projectFolder) {
    if (text::asciiUpper(piece).find(u"SRC=\"") == std::u16string::npos)
        return std::u16string(piece);
    // The value as the markup writes it, and the file it names as the compiler reads it: a
    // folder "o&x" is written "o&amp;x", and only the decoded name can be found.
    const std::u16string value = qpm::SrcValue(piece);
    const std::u16string path = qpm::ReferencedPath(value);
    std::u16string result(piece);
    // A picture that is there stays the one the page shows; a file URL of it only loses its
    // scheme.
    if (!path.empty() && path.front() == u'/' && fileExists(text::toUtf8(path))) {
        if (qpm::IsFileUrl(qpm::DecodeCharacterReferences(value)))
            replaceAll(result, value, qpm::EncodeAttribute(path));
        return result;
    }
    // Pages written elsewhere point into folders this machine lacks (drive paths among them);
    // the picture may still lie beside the project file. Without a project file there is no
    // such folder, and the working folder is no substitute for it.
    if (path.empty() || projectFolder.empty()) return result;
    const std::size_t cut = path.find_last_of(u"/\\:");
    const std::u16string baseName = cut == std::u16string::npos ? path : path.substr(cut + 1);
    if (baseName.empty()) return result;
    const std::u16string candidate = text::toUtf16(projectFolder) + baseName;
    if (candidate == path || !fileExists(text::toUtf8(candidate))) return result;
    replaceAll(result, value, qpm::EncodeAttribute(candidate));
    return result;
}

std::u16string FixImagePaths(std::u16string_view html, const std::string& projectFolder) {
    std::u16string broken(html);
    replaceAll(broken, u">", u">\r\n");
    std::u16string out;
    out.reserve(broken.size() + 16);
    for (const std::u16string& line : TextLines(broken)) {
        const std::u16string upper = text::asciiUpper(line);
        if (upper.find(u"<IMG") != std::u16string::npos ||
            upper.find(u"<EMBED") != std::u16string::npos)
            out += FixImageTag(line, projectFolder);
        else
            out += line;
        out += u"\r\n";
    }
    return out;
}

bool HasImageTag(std::u16string_view html) {
    auto has = [html](std::u16string_view tag) {
        if (html.size() < tag.size()) return false;
        for (std::size_t i = 0; i + tag.size() <= html.size(); ++i)
            if (html[i] == u'<' && text::asciiEqualNoCase(html.substr(i, tag.size()), tag))
                return true;
        return false;
    };
    return has(u"<IMG") || has(u"<EMBED");
}

std::u16string FixImagePathsOneLine(std::u16string_view html, const std::string& projectFolder) {
    // Most pages hold no picture; for them the fix-up only adds line breaks that go again.
    if (!HasImageTag(html)) return RemoveLineBreaks(html);
    return RemoveLineBreaks(FixImagePaths(html, projectFolder));
}

void TProject::NewProject(bool standard, std::string fileName) {
    fileName_ = std::move(fileName);
    author.clear();
    email.clear();
    name.clear();
    code.clear();
    family.clear();
    copyright = kCopyrightPlaceholder;
    summary.clear();
    description.clear();
    tenses_.clear();
    words_.clear();
    sourceText_.reset();  // after the pages that viewed it
    selectedWord_ = -1;
    selectedTense_ = -1;
    standard_ = standard;
    if (standard) {
        tenses_.push_back({std::u16string(kAllTensesName), 0});
        selectedTense_ = 0;
    }
    modified_ = false;
}

std::string TProject::ProjectFolder() const {
    const std::size_t slash = fileName_.rfind('/');
    return slash == std::string::npos ? std::string() : fileName_.substr(0, slash + 1);
}

std::int32_t TProject::NextTenseNumber() const {
    // The pages of a deleted tense stay with their words; a new tense under that number would
    // show them as its own.
    std::vector<std::int32_t> taken;
    taken.reserve(tenses_.size());
    for (const TTense& t : tenses_) taken.push_back(t.number);
    for (const TWord& w : words_)
        for (const TPageLine& page : w.pages)
            if (const auto number = NumberOfLine(page.Text())) taken.push_back(*number);
    std::sort(taken.begin(), taken.end());
    std::int32_t n = 1;
    for (const std::int32_t t : taken)
        if (t == n) ++n;
    return n;
}

bool TProject::AddTense(std::u16string_view tenseName) {
    if (tenseName.empty()) return false;
    AppendTense(std::u16string(tenseName), NextTenseNumber());
    if (selectedTense_ < 0) selectedTense_ = 0;
    modified_ = true;
    return true;
}

void TProject::AppendTense(std::u16string tenseName, std::int32_t number) {
    tenses_.push_back({std::move(tenseName), number});
}

bool TProject::DeleteTense(int index) {
    if (index < 0 || index >= static_cast<int>(tenses_.size())) return false;
    tenses_.erase(tenses_.begin() + index);
    // The chooser keeps the tense it showed; when that one went, it shows the first left, so a
    // page typed next is never stored under a tense the author no longer sees.
    if (selectedTense_ == index)
        selectedTense_ = tenses_.empty() ? -1 : 0;
    else if (selectedTense_ > index)
        --selectedTense_;
    modified_ = true;
    return true;
}

int TProject::AddWord(std::u16string_view word) {
    return word.empty() ? -1 : InsertWord(word);
}

int TProject::InsertWord(std::u16string_view word) {
    const auto at = std::upper_bound(
        words_.begin(), words_.end(), word,
        [](std::u16string_view w, const TWord& e) { return text::compareText(w, e.word) < 0; });
    const int index = static_cast<int>(at - words_.begin());
    words_.insert(at, TWord{std::u16string(word), {}});
    if (selectedWord_ >= index) ++selectedWord_;
    modified_ = true;
    return index;
}

void TProject::AddWords(std::vector<TWord> words) {
    if (words.empty()) return;
    const auto less = [](const TWord& a, const TWord& b) {
        return text::compareText(a.word, b.word) < 0;
    };
    // A file the window wrote is sorted already: one pass tells.
    if (!std::is_sorted(words.begin(), words.end(), less))
        std::stable_sort(words.begin(), words.end(), less);
    const auto middle = static_cast<std::ptrdiff_t>(words_.size());
    if (words_.empty()) {
        words_ = std::move(words);
    } else {
        words_.insert(words_.end(), std::make_move_iterator(words.begin()),
                      std::make_move_iterator(words.end()));
        std::inplace_merge(words_.begin(), words_.begin() + middle, words_.end(), less);
    }
    selectedWord_ = -1;
    modified_ = true;
}

bool TProject::DeleteWord(int index) {
    if (index < 0 || index >= static_cast<int>(words_.size())) return false;
    words_.erase(words_.begin() + index);
    if (selectedWord_ == index)
        selectedWord_ = -1;
    else if (selectedWord_ > index)
        --selectedWord_;
    modified_ = true;
    return true;
}

void TProject::AppendPage(int wordIndex, TPageLine line) {
    words_.at(static_cast<std::size_t>(wordIndex)).pages.push_back(std::move(line));
}

void TProject::SelectWord(int index) {
    selectedWord_ = index >= 0 && index < static_cast<int>(words_.size()) ? index : -1;
}

void TProject::SelectTense(int index) {
    selectedTense_ = index >= 0 && index < static_cast<int>(tenses_.size()) ? index : -1;
}

std::optional<std::int32_t> TProject::ChosenNumber() const {
    if (selectedWord_ < 0 || selectedTense_ < 0) return std::nullopt;
    return tenses_[static_cast<std::size_t>(selectedTense_)].number;
}

void TProject::StoreCurrentPage(std::u16string_view html) {
    const auto number = ChosenNumber();
    if (!number) return;
    auto& pages = words_[static_cast<std::size_t>(selectedWord_)].pages;
    modified_ = true;
    std::u16string line = IntToStr(*number) + u":";
    line += html;
    const auto same = std::find_if(pages.begin(), pages.end(), [&](const TPageLine& page) {
        return NumberOfLine(page.Text()) == number;
    });
    // The page leaves the file's block for text of its own; the other pages go on viewing it.
    if (same != pages.end())
        *same = std::move(line);
    else
        pages.emplace_back(std::move(line));
}

std::u16string TProject::LoadCurrentPage() const {
    const auto number = ChosenNumber();
    if (!number) return {};
    const auto& pages = words_[static_cast<std::size_t>(selectedWord_)].pages;
    const auto same = std::find_if(pages.begin(), pages.end(), [&](const TPageLine& page) {
        return NumberOfLine(page.Text()) == number;
    });
    if (same == pages.end()) return std::u16string(kNewPageTemplate);
    std::u16string page(same->Text());
    const std::u16string prefix = IntToStr(*number) + u":";
    if (const std::size_t at = page.find(prefix); at != std::u16string::npos)
        page.erase(at, prefix.size());
    return FixImagePaths(page, ProjectFolder());
}

}  // namespace parlan::constructor
