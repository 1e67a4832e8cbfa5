#ifndef PARLAN_ENGINE_XML_CONJUGATOR_H
#define PARLAN_ENGINE_XML_CONJUGATOR_H

#include "common/BaseConjugator.h"

namespace parlan::lexmon {

/// The verb object of the XML build.
class TMyVerb : public TBaseverb {
public:
    using TBaseverb::TBaseverb;

    void SelectWord(int32_t languageId, int32_t partOfSpeech, const std::u16string& word) override;
    int32_t GetTenseRowCount(int32_t tenseId) override;
    std::u16string GetTenseHtml(int32_t tenseId) override;
    std::u16string GetTenseRaw(int32_t tenseId) override;
};

/// The engine facade of the XML build.
class TConjugator : public TBaseConjugator {
public:
    explicit TConjugator(std::u16string dataFolder);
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

    /// The language's extra information and pictures as HTML; writes the picture files.
    std::u16string GetLanguageHtml();
    /// A word through the input and native-script tables.
    std::u16string GetWordW(const std::u16string& word);
    /// The newest of the language's and the file's dates, as an automation date.
    double GetLanguageDate();
    TBaseMorpho& Morpho() { return morpho_; }

private:
    TBaseMorpho morpho_;
};

}  // namespace parlan::lexmon

#endif
