#ifndef PARLAN_ENGINE_QPM_CONJUGATOR_CONJUGATOR_H
#define PARLAN_ENGINE_QPM_CONJUGATOR_CONJUGATOR_H

// The QPM build's verb object and engine facade over one QPM file.

#include <memory>

#include "engine/common/objectmodel/BaseConjugator.h"
#include "engine/qpm/reader/qpm.h"

namespace parlan::lexmon {

/// The verb object of the QPM build: the active word and the one page it has read last. It holds
/// the reader of the loaded file.
class TMyVerb : public TBaseverb {
public:
    explicit TMyVerb(std::u16string dataFolder);

    void SelectWord(int32_t languageId, int32_t partOfSpeech, const std::u16string& word) override;
    int32_t GetTenseRowCount(int32_t tenseId) override;
    BSTR GetTenseHtml(int32_t tenseId) override;
    std::u16string GetTenseRaw(int32_t tenseId) override;

    const qpm::Tqpm& Reader() const { return *reader_; }
    void SetReader(std::unique_ptr<qpm::Tqpm> reader) { reader_ = std::move(reader); }

private:
    const std::u16string& Page(int32_t tenseId);

    int32_t cachedTense_ = -1;
    std::u16string cachedPage_;
    std::unique_ptr<qpm::Tqpm> reader_;
};

/// The engine facade of the QPM build: one language, one part of speech, the file's words.
class TConjugator : public TBaseConjugator {
public:
    explicit TConjugator(const std::u16string& dataFolder);
    ~TConjugator() override;

    void LoadLanguageFile(const std::u16string& path) override;
    std::u16string GetLanguageName() override;
    std::u16string GetSummary() override;
    std::u16string GetCopyright() override;
    void SelectLanguage(int32_t index) override;
    int32_t IndexOfCode(const std::u16string& code) override;
    std::u16string GetFamily() override;
    std::u16string GetSilCode() override;
    int32_t GetPartOfSpeechCount() override;
    std::u16string GetPartOfSpeechName(int32_t index) override;
    void SetPartOfSpeech(int32_t partOfSpeech) override;
    int32_t GetWordCount(int32_t partOfSpeech) override;
    std::u16string GetWord(int32_t partOfSpeech, int32_t index) override;
    std::u16string GetActiveWordW() override;
    bool FindWord(const std::u16string& word) override;

    /// The language page stored in the file (header value DESCRIPTION), its pictures copied
    /// into the html folder.
    std::u16string GetLanguageHtml() override;
    void PreparePage(std::u16string_view html) override;
    /// Every line of the file's tense list shows the one tense of its own position.
    TenseListEntry GetTenseListEntry(int32_t index) override;

private:
    TMyVerb& myVerb() { return static_cast<TMyVerb&>(*verb_); }
    const qpm::Tqpm& reader() { return myVerb().Reader(); }
    /// Copies the pictures a page refers to into the html folder.
    void ExtractPictures(std::u16string_view page);
};

}  // namespace parlan::lexmon

#endif
