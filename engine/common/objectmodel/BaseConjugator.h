#ifndef PARLAN_ENGINE_COMMON_OBJECTMODEL_BASECONJUGATOR_H
#define PARLAN_ENGINE_COMMON_OBJECTMODEL_BASECONJUGATOR_H

// The contract between the object model and a backend. The base classes hold the state every
// object of one root shares and answer a neutral default (empty text, 0, -1, no bitmap) for each
// question a backend may leave out; the backend operations have no default.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/com.h"
#include "platform/imaging/image.h"

namespace parlan::lexmon {

class TBaseConjugator;

/// The active word's lookup result, tense list and tense tables.
class TBaseverb {
public:
    explicit TBaseverb(std::u16string dataFolder);
    virtual ~TBaseverb();
    TBaseverb(const TBaseverb&) = delete;
    TBaseverb& operator=(const TBaseverb&) = delete;

    void SetConjugator(TBaseConjugator* conjugator) { conjugator_ = conjugator; }

    int32_t GetTenseListCount() const;
    int32_t GetRelatedCount() const;
    std::u16string GetRelatedLine(int32_t index) const;
    std::u16string GetExtraInfo() const;
    void SetVerbIndex(int32_t index) { verbIndex_ = index; }
    int32_t GetVerbIndex() const { return verbIndex_; }
    /// The tense list as one text, every line followed by CR LF.
    std::u16string GetTensesRaw() const;
    /// Line `index` of `GetTensesRaw` without joining the list; null when there is none.
    const std::u16string* GetTensesRawLine(int32_t index) const;
    bool GetFound() const;
    void ClearSameTypes() { sameTypes_.clear(); }
    int32_t GetSameTypeCount() const { return static_cast<int32_t>(sameTypes_.size()); }
    std::u16string GetSameTypeLine(int32_t index) const;

    virtual std::u16string GetTenseCell(int32_t tenseId, int32_t row, int32_t column);
    virtual std::u16string GetTenseCellHtml(int32_t tenseId, int32_t row, int32_t column);
    virtual int32_t GetTenseColCount(int32_t tenseId);

    // Backend operations.
    virtual void SelectWord(int32_t languageId, int32_t partOfSpeech,
                            const std::u16string& word) = 0;
    virtual int32_t GetTenseRowCount(int32_t tenseId) = 0;
    /// The tense as an HTML table, in a new string that the caller frees. The string is what
    /// the client is handed, so a backend that knows the table's length before its text writes
    /// the table straight into it.
    virtual BSTR GetTenseHtml(int32_t tenseId) = 0;
    virtual std::u16string GetTenseRaw(int32_t tenseId) = 0;

    /// Read access to the tense list lines for the object model (no guard).
    const std::vector<std::u16string>& tenseList() const { return tenseList_; }

protected:
    /// Whether a word was found since the last language change: the guard of the getters.
    bool hasLookup() const { return verbIndex_ >= 1; }

    std::vector<std::u16string> tenseList_;
    std::vector<std::u16string> relatedWords_;
    std::vector<std::u16string> sameTypes_;
    int32_t language_ = 0;
    int32_t partOfSpeech_ = 0;
    std::u16string word_;
    bool found_ = false;
    std::u16string extraInfo_;
    int32_t verbIndex_ = -1;
    std::u16string dataFolder_;
    TBaseConjugator* conjugator_ = nullptr;
};

/// Morphological analysis; neither backend implements it, so every answer is neutral.
class TBaseMorpho {
public:
    TBaseMorpho() = default;
    virtual ~TBaseMorpho() = default;

    virtual std::u16string GetGuessesText() { return {}; }
    virtual std::u16string GetGuessName(const std::u16string&) { return {}; }
    virtual std::u16string GetGuessInfo(const std::u16string&) { return {}; }
    virtual int32_t GetGuessPercentage() { return 0; }
    virtual std::u16string GetNextWord() { return {}; }

    // Written and read directly by the morphology object of the object model.
    bool implemented = false;
    int32_t partOfSpeech = 0;
    int32_t languageId = 0;
    std::u16string inflection;
};

/// Fields of a book line of the references text (`GetReferences`), one book a line.
enum BookField : int32_t {
    kBookAuthor,
    kBookName,
    kBookPublisher,
    kBookEdition,
    kBookPrintplace,
    kBookPrintYear,
    kBookLanguage,
    kBookSerie,
    kBookIsbn
};

/// Fields of a line of the verb object's tense list (`GetTensesRaw`).
enum TenseListField : int32_t { kTenseListIndent, kTenseListName, kTenseListCount, kTenseListIds };

/// Fields of a related-word line: the kind ("+", "-" or a target language), the word and its
/// meaning, each also in the language's own script.
enum RelatedWordField : int32_t {
    kRelatedKind,
    kRelatedName,
    kRelatedNameW,
    kRelatedMeaning,
    kRelatedMeaningW
};

/// Fields of a same-type line.
enum SameTypeField : int32_t { kSameTypeName, kSameTypeNameW };

/// One line of the active word's tense list as the object model reports it.
struct TenseListEntry {
    int32_t indent = 0;
    std::u16string name;
    /// How many tenses the line shows; the ids are "|"-separated.
    int32_t tenseCount = 0;
    std::u16string tenseIds;
    /// The leading "|"-separated ids that read as numbers, as numbers, where a backend reads them
    /// once for the many Items a client asks of a kept line (empty where it does not). The ids
    /// from the first that is no number on are read when asked, and refused as they are.
    std::vector<int32_t> tenseIdNumbers;
};

/// The engine facade: languages, parts of speech, words and the active word.
class TBaseConjugator {
public:
    /// Takes the build's verb object, created over the same data folder.
    TBaseConjugator(std::u16string dataFolder, std::unique_ptr<TBaseverb> verb);
    virtual ~TBaseConjugator();
    TBaseConjugator(const TBaseConjugator&) = delete;
    TBaseConjugator& operator=(const TBaseConjugator&) = delete;

    std::u16string GetDataFolder() const { return dataFolder_; }
    int32_t GetLanguageCount() const { return static_cast<int32_t>(languages_.size()); }
    int32_t GetLanguageIndex() const { return languageIndex_; }
    int32_t GetLanguageId() const { return languageId_; }
    virtual int32_t GetPopulation() { return 0; }
    virtual std::u16string GetCountry(int32_t) { return {}; }
    virtual int32_t GetCountryCount() { return 0; }
    virtual std::u16string GetReferences() { return {}; }
    /// The lines of `GetReferences`, one book a line, shared by the book collections handed
    /// out (which never change them). A client reads the books one by one, each through a
    /// collection of its own: a backend with many books keeps the lines instead of making them
    /// again for every book.
    virtual std::shared_ptr<const std::vector<std::u16string>> GetReferenceLines();
    virtual int32_t GetNLSlangid() { return 0; }
    virtual int32_t GetNLSsublangid() { return 0; }
    virtual int32_t GetNLSsortid() { return 0; }
    virtual bool GetIsSorted() { return true; }
    virtual int32_t GetPartOfSpeechId(int32_t index) { return index; }
    virtual int32_t GetWordType(int32_t, int32_t) { return -1; }
    void SetPartOfSpeechId(int32_t partOfSpeech) { partOfSpeech_ = partOfSpeech; }
    /// Stores the word and asks the verb object to look it up.
    virtual void SetActiveWord(const std::u16string& word);
    std::u16string GetActiveWord() const { return activeWord_; }
    /// The flag of the selected language; an empty bitmap when there is none.
    virtual void GetFlag(imaging::Bitmap& bitmap) { bitmap = imaging::Bitmap{}; }
    /// The htmldir override, else the folder "html/" beside the library.
    std::u16string HtmlFolder() const;
    void SetHtmlDir(std::u16string folder) { htmlDir_ = std::move(folder); }
    std::u16string GetHtmlDir() const { return htmlDir_; }
    int32_t GetPartOfSpeech() const { return partOfSpeech_; }

    TBaseverb& verb() { return *verb_; }
    TBaseMorpho& Morpho() { return morpho_; }

    // Where the backends differ in what they answer; the defaults are the neutral answers.

    /// The language's own page; a backend may write the pictures it refers to into the html
    /// folder.
    virtual std::u16string GetLanguageHtml() { return {}; }
    /// A word as the user reads it (in the language's own script where it has one).
    virtual std::u16string GetWordW(const std::u16string& word) { return word; }
    /// The newest date the language carries, as an automation date; 0 when it has none.
    virtual double GetLanguageDate() { return 0; }
    /// Writes the flag of the selected language as a file and answers its path; "" without one.
    virtual std::u16string WriteFlagImage() { return {}; }
    /// Sees every tense page before it is handed out, so a backend can copy out the pictures
    /// the page refers to.
    virtual void PreparePage(std::u16string_view /*html*/) {}
    /// The position of the first word in GetWord's numbering.
    virtual int32_t FirstWordIndex() const { return 0; }
    /// Line index of the active word's tense list.
    virtual TenseListEntry GetTenseListEntry(int32_t index) = 0;
    /// Whether an inflection object copies its line when it is made (the line belongs to the
    /// word active then) rather than reading it whenever it is asked.
    virtual bool TenseListEntryIsCopied() const { return false; }
    /// Line `index` as such an object keeps it. The default copies the line; a backend that
    /// never changes its lines in place hands out a share of them instead.
    virtual std::shared_ptr<const TenseListEntry> KeptTenseListEntry(int32_t index) {
        return std::make_shared<const TenseListEntry>(GetTenseListEntry(index));
    }

    // Backend operations.
    virtual void LoadLanguageFile(const std::u16string& path) = 0;
    virtual std::u16string GetLanguageName() = 0;
    virtual std::u16string GetSummary() = 0;
    virtual std::u16string GetCopyright() = 0;
    virtual void SelectLanguage(int32_t index) = 0;
    virtual int32_t IndexOfCode(const std::u16string& code) = 0;
    virtual std::u16string GetFamily() = 0;
    virtual std::u16string GetSilCode() = 0;
    virtual int32_t GetPartOfSpeechCount() = 0;
    virtual std::u16string GetPartOfSpeechName(int32_t index) = 0;
    virtual void SetPartOfSpeech(int32_t partOfSpeech) = 0;
    virtual int32_t GetWordCount(int32_t partOfSpeech) = 0;
    virtual std::u16string GetWord(int32_t partOfSpeech, int32_t index) = 0;
    virtual std::u16string GetActiveWordW() = 0;
    virtual bool FindWord(const std::u16string& word) = 0;

protected:
    std::vector<std::u16string> languages_;
    std::u16string dataFolder_;
    int32_t languageIndex_ = -1;
    int32_t languageId_ = 0;
    std::u16string activeWord_;
    int32_t partOfSpeech_ = 0;
    std::u16string htmlDir_;
    std::unique_ptr<TBaseverb> verb_;
    TBaseMorpho morpho_;
};

/// The build's engine facade over dataFolder; each backend defines it.
std::shared_ptr<TBaseConjugator> CreateConjugator(const std::u16string& dataFolder);

/// "List index out of bounds (%d)", the failure of every index outside its list.
[[noreturn]] void ListIndexError(int32_t index);

}  // namespace parlan::lexmon

#endif
