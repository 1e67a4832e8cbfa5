/*
 * TConjugator loads nothing: LoadLanguageFile only clears the language list and sets the selected
 * index to -1, and the lookup methods answer empty text, zero, -1 or false. The constructor gives
 * TBaseConjugator a TMyVerb over the same data folder, then points that verb back at this object.
 * A word selected on the verb therefore picks its language through SelectLanguage before the
 * verb's own fields change. GetWordW returns its argument unchanged, and GetActiveWordW returns
 * whatever activeWord_ holds.
 */
#include "Conjugator.h"

// The frame of the backend: it answers the base contract and loads no file yet, so a root over
// it reports no language.

namespace parlan::lexmon {

// The language is selected first, and the extra information and found_ are reset, so nothing of
// the previous word outlives the new selection.
void TMyVerb::SelectWord(int32_t languageId, int32_t partOfSpeech, const std::u16string& word) {
    conjugator_->SelectLanguage(languageId);
    language_ = languageId;
    partOfSpeech_ = partOfSpeech;
    word_ = word;
    extraInfo_.clear();
    found_ = false;
}
int32_t TMyVerb::GetTenseRowCount(int32_t) {
    return 0;
}
std::u16string TMyVerb::GetTenseHtml(int32_t) {
    return {};
}
std::u16string TMyVerb::GetTenseRaw(int32_t) {
    return {};
}

TConjugator::TConjugator(std::u16string dataFolder)
    : TBaseConjugator(dataFolder, std::make_unique<TMyVerb>(dataFolder)) {
    // The verb is built before this object can hand out a pointer to itself, so the back link is
    // set only once the base is constructed.
    verb_->SetConjugator(this);
}
TConjugator::~TConjugator() = default;

void TConjugator::LoadLanguageFile(const std::u16string&) {
    // Resetting languageIndex_ to -1 means a later SelectLanguage(-1) returns at once, while any
    // other index goes through the range check.
    languages_.clear();
    languageIndex_ = -1;
}
std::u16string TConjugator::GetLanguageName() {
    return {};
}
std::u16string TConjugator::GetSummary() {
    return {};
}
std::u16string TConjugator::GetCopyright() {
    return u"\t\t\t";
}
void TConjugator::SelectLanguage(int32_t index) {
    // Reselecting the current index is accepted without a range check; for example, after
    // LoadLanguageFile, index -1 passes here, and 0 is checked against GetLanguageCount.
    if (index == languageIndex_) return;
    if (index < 0 || index >= GetLanguageCount()) ListIndexError(index);
}
int32_t TConjugator::IndexOfCode(const std::u16string&) {
    return -1;
}
std::u16string TConjugator::GetFamily() {
    return {};
}
std::u16string TConjugator::GetSilCode() {
    return {};
}
int32_t TConjugator::GetPartOfSpeechCount() {
    return 0;
}
std::u16string TConjugator::GetPartOfSpeechName(int32_t) {
    return {};
}
void TConjugator::SetPartOfSpeech(int32_t partOfSpeech) {
    // The part of speech is stored only through the base class's SetPartOfSpeechId.
    SetPartOfSpeechId(partOfSpeech);
}
int32_t TConjugator::GetWordCount(int32_t) {
    return 0;
}
std::u16string TConjugator::GetWord(int32_t, int32_t) {
    return {};
}
std::u16string TConjugator::GetActiveWordW() {
    return activeWord_;
}
bool TConjugator::FindWord(const std::u16string&) {
    return false;
}

std::u16string TConjugator::GetLanguageHtml() {
    return {};
}
std::u16string TConjugator::GetWordW(const std::u16string& word) {
    return word;
}
double TConjugator::GetLanguageDate() {
    return 0;
}

}  // namespace parlan::lexmon
