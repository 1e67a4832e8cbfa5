// The QPM engine behind the object model: its conjugator answers from a compiled QPM file and
// its verb object reads the stored page of each tense.

#include "engine/qpm/conjugator/Conjugator.h"

#include <filesystem>

#include "engine/common/objectmodel/Languages.h"
#include "platform/automation/ole.h"
#include "platform/text/convert.h"
#include "platform/text/utf.h"

namespace parlan::lexmon {

namespace {

// ASCII letters only, as the engine compares codes.
std::u16string unlessUnknown(const std::u16string& value) {
    // Only a header value of exactly "?" becomes empty; any other value passes through unchanged.
    return value == u"?" ? std::u16string() : value;
}

}  // namespace

const int32_t ListColor = 0xCC0099;
const std::u16string_view kFileFilter = u"Parlan quick paradigm module|*.qpm";

std::shared_ptr<TBaseConjugator> CreateConjugator(const std::u16string& dataFolder) {
    return std::make_shared<TConjugator>(dataFolder);
}

TMyVerb::TMyVerb(std::u16string dataFolder)
    : TBaseverb(std::move(dataFolder)), reader_(std::make_unique<qpm::Tqpm>(std::string())) {}

void TMyVerb::SelectWord(int32_t languageId, int32_t, const std::u16string& word) {
    // Selecting the same word again returns early, which keeps the cached page. A new word resets
    // the page cache, so the next Page call reads from the file. The verb index becomes 1 when the
    // file has the word and 0 when it does not.
    if (word == word_) return;
    conjugator_->SelectLanguage(languageId);
    language_ = languageId;
    verbIndex_ = reader_->FindWord(word) ? 1 : 0;
    cachedTense_ = -1;
    tenseList_ = reader_->Tenses();
    relatedWords_.clear();
    extraInfo_.clear();
    word_ = word;
}

int32_t TMyVerb::GetTenseRowCount(int32_t) {
    // Each tense is one stored page, so it reports a single row.
    return 1;
}

BSTR TMyVerb::GetTenseHtml(int32_t tenseId) {
    return ole::allocBstr(Page(tenseId));
}

std::u16string TMyVerb::GetTenseRaw(int32_t tenseId) {
    return Page(tenseId);
}

const std::u16string& TMyVerb::Page(int32_t tenseId) {
    // One page is cached per tense id; SelectWord resets the cache with -1. The returned reference
    // is good until a call asks for a different tense.
    if (tenseId != cachedTense_) {
        cachedTense_ = tenseId;
        cachedPage_ = reader_->ReadNumberedText(word_, reader_->TenseNumber(tenseId));
    }
    return cachedPage_;
}

TConjugator::TConjugator(const std::u16string& dataFolder)
    : TBaseConjugator(dataFolder, std::make_unique<TMyVerb>(dataFolder)) {
    // The verb reaches its conjugator through this back-link, which can only be set once the base
    // has taken ownership of the verb.
    verb_->SetConjugator(this);
}

TConjugator::~TConjugator() = default;

void TConjugator::LoadLanguageFile(const std::u16string& path) {
    // The language list is emptied first, so a missing file leaves no languages.
    languages_.clear();
    const std::string file = text::toUtf8(path);
    std::error_code error;
    if (file.empty() || !std::filesystem::is_regular_file(file, error)) return;
    // A file whose root streams cannot be decoded fails the load; the engine then keeps an
    // empty reader rather than the one it has let go.
    myVerb().SetReader(std::make_unique<qpm::Tqpm>(std::string()));
    // Clearing the index stops SelectLanguage(0) from returning early after a reload.
    languageIndex_ = -1;
    auto loaded = std::make_unique<qpm::Tqpm>(file);
    // A file with a header offers exactly one language, whose id is "0"; a file without one offers
    // none.
    if (loaded->HasHeader()) languages_.emplace_back(u"0");
    myVerb().SetReader(std::move(loaded));
}

std::u16string TConjugator::GetLanguageName() {
    return reader().HeaderValue(u"NAME");
}
std::u16string TConjugator::GetFamily() {
    return reader().HeaderValue(u"FAMILY");
}
std::u16string TConjugator::GetSilCode() {
    return reader().HeaderValue(u"SIL");
}
std::u16string TConjugator::GetSummary() {
    return unlessUnknown(reader().HeaderValue(u"SUMMARY"));
}
std::u16string TConjugator::GetLanguageHtml() {
    std::u16string html = reader().HeaderValue(u"DESCRIPTION");
    ExtractPictures(html);
    return html;
}

void TConjugator::PreparePage(std::u16string_view html) {
    ExtractPictures(html);
}

std::u16string TConjugator::GetCopyright() {
    // The four header values are always joined with three tabs, so a reader finds each one at a
    // fixed position even when a value is unknown and empty.
    return unlessUnknown(reader().HeaderValue(u"COPYRIGHT")) + u"\t" +
           unlessUnknown(reader().HeaderValue(u"AUTHOR")) + u"\t" +
           unlessUnknown(reader().HeaderValue(u"EMAIL")) + u"\t" +
           unlessUnknown(reader().HeaderValue(u"WWW"));
}

void TConjugator::SelectLanguage(int32_t index) {
    if (index == languageIndex_) return;
    if (index < 0 || index >= GetLanguageCount()) ListIndexError(index);
    languageId_ = StrToInt(languages_[static_cast<size_t>(index)]);
    languageIndex_ = index;
    // The part of speech and the verb index are reset, so that nothing selected under the previous
    // language carries over.
    partOfSpeech_ = -1;
    verb_->SetVerbIndex(-1);
}

int32_t TConjugator::IndexOfCode(const std::u16string& code) {
    // The file holds one language, so its SIL code matched without ASCII case is index 0; any
    // other code gives -1.
    return AsciiUpperCase(reader().HeaderValue(u"SIL")) == AsciiUpperCase(code) ? 0 : -1;
}

int32_t TConjugator::GetPartOfSpeechCount() {
    // A loaded file has exactly one part of speech, "Verbs".
    return reader().HasHeader() ? 1 : 0;
}

std::u16string TConjugator::GetPartOfSpeechName(int32_t index) {
    return index == 0 ? u"Verbs" : std::u16string();
}

void TConjugator::SetPartOfSpeech(int32_t partOfSpeech) {
    SetPartOfSpeechId(partOfSpeech);
}

int32_t TConjugator::GetWordCount(int32_t partOfSpeech) {
    SetPartOfSpeech(partOfSpeech);
    return reader().WordCount();
}

std::u16string TConjugator::GetWord(int32_t partOfSpeech, int32_t index) {
    SetPartOfSpeech(partOfSpeech);
    return reader().WordAt(index);
}

std::u16string TConjugator::GetActiveWordW() {
    return activeWord_;
}

bool TConjugator::FindWord(const std::u16string& word) {
    return reader().FindWord(word);
}

TenseListEntry TConjugator::GetTenseListEntry(int32_t index) {
    // Each tense-list line stands for one tense, and its last member is the index written as
    // decimal text.
    return {0, reader().TenseName(index), 1, IntToStr(index)};
}

void TConjugator::ExtractPictures(std::u16string_view page) {
    // Pictures found in the page are written to the HTML folder, whose path is first converted to
    // UTF-8.
    reader().ExtractPictures(page, text::toUtf8(HtmlFolder()));
}

}  // namespace parlan::lexmon
