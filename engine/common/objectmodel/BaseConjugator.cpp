// The state that every object of one root shares, and the neutral answers a backend may leave
// to the base classes.

#include "engine/common/objectmodel/BaseConjugator.h"

#include <stdexcept>
#include <string>

#include "platform/text/convert.h"

namespace parlan::lexmon {

void ListIndexError(int32_t index) {
    throw std::out_of_range("List index out of bounds (" + std::to_string(index) + ")");
}

TBaseverb::TBaseverb(std::u16string dataFolder) : dataFolder_(std::move(dataFolder)) {}

TBaseverb::~TBaseverb() = default;

int32_t TBaseverb::GetTenseListCount() const {
    return hasLookup() ? static_cast<int32_t>(tenseList_.size()) : 0;
}

int32_t TBaseverb::GetRelatedCount() const {
    return hasLookup() ? static_cast<int32_t>(relatedWords_.size()) : 0;
}

std::u16string TBaseverb::GetRelatedLine(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(relatedWords_.size())) return {};
    return relatedWords_[static_cast<size_t>(index)];
}

std::u16string TBaseverb::GetExtraInfo() const {
    return hasLookup() ? extraInfo_ : std::u16string();
}

std::u16string TBaseverb::GetTensesRaw() const {
    if (!hasLookup()) return {};
    std::u16string text;
    for (const auto& line : tenseList_) {
        text += line;
        text += u"\r\n";
    }
    return text;
}

const std::u16string* TBaseverb::GetTensesRawLine(int32_t index) const {
    // The lines hold no line break, so they are exactly the lines of the joined text.
    if (!hasLookup() || index < 0 || index >= static_cast<int32_t>(tenseList_.size()))
        return nullptr;
    return &tenseList_[static_cast<size_t>(index)];
}

bool TBaseverb::GetFound() const {
    return hasLookup() && found_;
}

std::u16string TBaseverb::GetSameTypeLine(int32_t index) const {
    if (index < 0 || index >= static_cast<int32_t>(sameTypes_.size())) return {};
    return sameTypes_[static_cast<size_t>(index)];
}

std::u16string TBaseverb::GetTenseCell(int32_t, int32_t, int32_t) {
    return {};
}
std::u16string TBaseverb::GetTenseCellHtml(int32_t, int32_t, int32_t) {
    return {};
}
int32_t TBaseverb::GetTenseColCount(int32_t) {
    return 0;
}

TBaseConjugator::TBaseConjugator(std::u16string dataFolder, std::unique_ptr<TBaseverb> verb)
    : dataFolder_(std::move(dataFolder)), verb_(std::move(verb)) {}

TBaseConjugator::~TBaseConjugator() = default;

void TBaseConjugator::SetActiveWord(const std::u16string& word) {
    activeWord_ = word;
    verb_->SelectWord(languageId_, partOfSpeech_, word);
}

std::shared_ptr<const std::vector<std::u16string>> TBaseConjugator::GetReferenceLines() {
    return std::make_shared<const std::vector<std::u16string>>(TextLines(GetReferences()));
}

std::u16string TBaseConjugator::HtmlFolder() const {
    if (!htmlDir_.empty()) return htmlDir_;
    // The data folder ends with a separator: drop it, cut after the library's folder and add
    // "html/", which names the folder beside the library.
    std::u16string folder = dataFolder_;
    if (!folder.empty()) folder.pop_back();
    const auto slash = folder.find_last_of(u'/');
    folder = slash == std::u16string::npos ? std::u16string() : folder.substr(0, slash + 1);
    return folder + u"html/";
}

}  // namespace parlan::lexmon
