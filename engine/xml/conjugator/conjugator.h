#ifndef PARLAN_ENGINE_XML_CONJUGATOR_CONJUGATOR_H
#define PARLAN_ENGINE_XML_CONJUGATOR_CONJUGATOR_H

// The XML build's verb object and engine facade over one language definition.

#include <memory>

#include "engine/common/objectmodel/BaseConjugator.h"
#include "engine/xml/loader/xml_verb.h"

namespace parlan::lexmon {

/// The fields of a line of the tense list; an empty line reads as indent and count -1.
TenseListEntry ParseTenseListLine(std::u16string_view line);

/// The verb object of the XML build: the active word's lookup result, its indented tense list
/// and the conjugation of one tense at a time, cut into rows and cells or rendered as a table.
class TMyVerb : public TBaseverb {
public:
    using TBaseverb::TBaseverb;

    void SelectWord(int32_t languageId, int32_t partOfSpeech, const std::u16string& word) override;
    int32_t GetTenseRowCount(int32_t tenseId) override;
    BSTR GetTenseHtml(int32_t tenseId) override;
    std::u16string GetTenseRaw(int32_t tenseId) override;
    std::u16string GetTenseCell(int32_t tenseId, int32_t row, int32_t column) override;
    std::u16string GetTenseCellHtml(int32_t tenseId, int32_t row, int32_t column) override;
    int32_t GetTenseColCount(int32_t tenseId) override;

    void SetDocument(xml::TXMLVerb* document) { document_ = document; }
    /// The tense list's lines read into their fields, line for line. A new list replaces the
    /// old one instead of changing it, so a share of it stays as it was.
    const std::shared_ptr<const std::vector<TenseListEntry>>& TenseListEntries() const {
        return entries_;
    }

private:
    // The conjugation of the tense conjugated last; rows and cells are read from it in place.
    const std::u16string& Raw(int32_t tenseId);
    void MakeTenseList();

    int32_t cacheId_ = 0;
    std::u16string cacheText_;
    // The tense list made last and what it was made from: the tense lines and the word's mask.
    std::vector<std::u16string> madeTenseList_;
    std::shared_ptr<const std::vector<TenseListEntry>> entries_ =
        std::make_shared<const std::vector<TenseListEntry>>();
    uint64_t madeTensesGeneration_ = 0;
    std::u16string madeTenseMask_;
    bool madeTenseListValid_ = false;
    // The base's tense list holds the made list's lines: false while a list is being made, so
    // that one left half made by a failure is replaced.
    bool tenseListIsMade_ = false;
    std::u16string html_;  // reused for every table, so a page costs no fresh allocations
    xml::TXMLVerb* document_ = nullptr;
};

/// The engine facade of the XML build over one language-definition document.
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
    std::u16string GetCountry(int32_t index) override;
    int32_t GetCountryCount() override;
    std::u16string GetReferences() override;
    /// Kept while the language information stays as it was read.
    std::shared_ptr<const std::vector<std::u16string>> GetReferenceLines() override;
    void GetFlag(imaging::Bitmap& bitmap) override;
    int32_t GetPartOfSpeechCount() override;
    std::u16string GetPartOfSpeechName(int32_t index) override;
    void SetPartOfSpeech(int32_t partOfSpeech) override;
    int32_t GetWordCount(int32_t partOfSpeech) override;
    std::u16string GetWord(int32_t partOfSpeech, int32_t index) override;
    int32_t GetWordType(int32_t partOfSpeech, int32_t index) override;
    std::u16string GetActiveWordW() override;
    bool FindWord(const std::u16string& word) override;

    /// The language's extra information and pictures as HTML; writes the picture files.
    std::u16string GetLanguageHtml() override;
    /// A word through the input and native-script tables.
    std::u16string GetWordW(const std::u16string& word) override;
    /// The newest of the language's and the file's dates, as an automation date.
    double GetLanguageDate() override;
    /// Writes the flag as a bitmap under a new name in the html folder (else the data folder).
    std::u16string WriteFlagImage() override;
    /// The word list keeps an empty placeholder at 0.
    int32_t FirstWordIndex() const override { return 1; }
    TenseListEntry GetTenseListEntry(int32_t index) override;
    bool TenseListEntryIsCopied() const override { return true; }
    /// A share of the verb object's list, which a new word's list replaces but never changes.
    std::shared_ptr<const TenseListEntry> KeptTenseListEntry(int32_t index) override;
    xml::TXMLVerb& Document() { return *document_; }

private:
    // Entry 0 is an empty placeholder: words count from 1.
    memory::LargeVector<std::u16string> words_;
    std::uint64_t wordsGeneration_ = 0;  // the items' generation that words_ was made from
    std::unique_ptr<xml::TXMLVerb> document_;
    // GetReferenceLines' lines and the information they were made from.
    std::shared_ptr<const std::vector<std::u16string>> referenceLines_;
    std::uint64_t referencesGeneration_ = 0;
};

}  // namespace parlan::lexmon

#endif
