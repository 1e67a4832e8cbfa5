#ifndef PARLAN_ENGINE_XML_LOADER_XML_VERB_H
#define PARLAN_ENGINE_XML_LOADER_XML_VERB_H

// The XML backend's loader: one TXMLVerb holds one XML language-definition document, the
// language selected in it with its information, the current part of speech (tenses,
// dictionary, compiled rule steps) and the current word. The engine's "8-bit strings" are
// kept as UTF-16 so that no character of the document is lost. Where the format speaks of the
// children of an element, the loaders take its child elements: comments, processing
// instructions and text between them are no children.
//
// What the engine keeps between calls, and what drops it:
// - with the document: the language names split into lines, and the language elements by name
//   (a file lists each language by its index, and each is selected by name once);
// - with the language information: its countries and published parts of speech split into lines;
// - the rule tables (`Rules`), per language node and part-of-speech name, with an index of the
//   first line of each rule id for items that name their check;
// - the dictionary items, loaded whole from one `items` element: a reload of the part of speech
//   from the same element of the same tree keeps them; `ItemsGeneration` changes whenever they
//   may have changed, and the conjugator remakes its word list only then. Made with them: their
//   ICU sort keys and an index of their exact words, searched by key bytes;
// - the tense forms by id, rebuilt when the tense lines are read again (`TensesGeneration`
//   counts those reads);
// - each verb type's step program per tense (`TStepIndex::Compiled`): whether each form has a
//   step of its own and can be written straight into the tense text, and, where its steps only
//   set, add to and transduce forms, its HTML table laid out for the number of forms it was
//   last asked for (one byte a character where every character is below U+0100); dropped with
//   its index. The index finds the steps of canonical keys by their numbers too, and reads the
//   compiled text it was made from instead of keeping a copy (its steps' masks and parts are
//   views into that text), so that text must outlive it: `TStepIndex` refuses a temporary;
// - the verb object's tense list per tense mask, replaced and never changed in place:
//   inflection objects share their lines of it, and the tense collections they hand out share
//   the same line, whose leading tense ids are read as numbers once for every `Item` asked;
// - per thread: argument-expression values (per decimal point), what the rule steps need to
//   know of the last root (kept under the stamp `SetVerb` gives each new word), the table
//   writer's scratch buffer (given back after a table of over 64 K characters) and the list
//   the step-text splitter gathers pieces in (given back past 256 pieces).
// Failures are never kept. The plain forms of each stay in the tests
// (tests/engine/xml/interpreter_reference.*, the transducer's in
// tests/engine/xml/rewriting_transducer.h) and are compared with the kept ones on generated
// input; a new shortcut gets the same.

#include <compare>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/common/objectmodel/RecordLine.h"
#include "engine/xml/loader/step_index.h"
#include "engine/xml/transducer/transducer.h"
#include "engine/xml/transducer/transliterator.h"
#include "platform/imaging/image.h"
#include "platform/memory/large_blocks.h"
#include "platform/text/convert.h"
#include "platform/xml/dom.h"

namespace parlan::xml {

/// A pattern as the format writes it, with "{" and "}" standing for "(" and ")".
std::u16string BracesToParentheses(std::u16string text);
/// The same in place, for a pattern that is part of a longer text.
void BracesToParenthesesIn(std::span<char16_t> text);

/// Reads a date written day.month.year as an automation date (days since 30 December 1899);
/// nothing when the text is no valid date. `currentYear` completes a date without a year and
/// places two-digit years (see the definition for the rules).
std::optional<double> ReadDate(std::u16string_view text, int currentYear);

/// The current local year.
int CurrentYear();

/// The automation date of a calendar day; the day must exist.
double EncodeDate(int year, int month, int day);

/// Today's local date as an automation date.
double Today();

/// Today's local date written "d.m.yyyy" (no leading zeros).
std::u16string TodayText();

/// Fields of a dictionary item line (`Items`); the lines are sorted by the word.
enum ItemField : std::int32_t {
    kItemWord,
    kItemType,
    kItemChecks,
    kItemImeTransducer,
    kItemSetVariable,
    kItemId,
    kItemContext,
    kItemTenseMask
};

/// Fields of a tense line of the current part of speech (`Tenses`).
enum TenseField : std::int32_t {
    kTenseLineName,
    kTenseLineId,
    kTenseLineForms,
    kTenseLineIndent,
    kTenseLineType
};

/// Fields of a book line of the language information, in the order the format gives them.
enum InfoBookField : std::int32_t {
    kInfoBookAuthor,
    kInfoBookName,
    kInfoBookPublisher,
    kInfoBookEdition,
    kInfoBookPrintplace,
    kInfoBookPrintyear,
    kInfoBookSerie,
    kInfoBookId
};

/// A parser version: major, minor, sub and its text.
struct TVersionInfo {
    std::int32_t major = 0;
    std::int32_t minor = 0;
    std::int32_t sub = 0;
    std::u16string text;
};

/// The parser version this engine implements (1.0.5).
const TVersionInfo& EngineParserVersion();

/// The header of a language-definition file, texts as they stand in the file.
struct TFileInfo {
    std::u16string created;
    std::u16string modified;
    std::u16string description;
    std::u16string firstname;
    std::u16string lastname;
    std::u16string email;
    std::u16string web;
};

/// One entry of a language's extra information.
struct TExtraInfoEntry {
    std::u16string name;  ///< the heading: the name attribute, empty when absent
    std::u16string text;  ///< the element's text without the blank lines around it

    bool operator==(const TExtraInfoEntry&) const = default;
};

/// The information of the selected language.
struct TLanguageInfo {
    std::u16string name;
    std::u16string code;
    std::u16string family;
    std::u16string wherespoken;  ///< one line per child, CR LF between lines
    /// `wherespoken` split into its lines (a line of it may itself hold a line break).
    std::vector<std::u16string> wherespokenLines;
    std::int32_t speakers = 0;
    std::int32_t typedSpeakers = 0;
    std::int32_t codeNumber = 0;
    TVersionInfo parserVersion;
    double statusPercentage = 0;
    std::u16string PublishedPartsOfSpeech;  ///< part-of-speech lines with flag "1", each + CR LF
    /// `PublishedPartsOfSpeech` split into its lines (a description may hold a line break).
    std::vector<std::u16string> PublishedPartOfSpeechLines;
    std::u16string AllPartsOfSpeech;  ///< every part-of-speech line, each + CR LF
    std::u16string status;
    std::vector<TExtraInfoEntry> extrainfo;  ///< one entry per child of info/extrainfo
    std::vector<std::u16string> books;
    bool HasWherespoken = false;
    bool HasSpeakers = false;
    bool HasPicture = false;
    bool HasBooks = false;
    bool HasParser = false;
    bool HasExtrainfo = false;
    bool HasWords = false;
    bool HasGroups = false;
    bool HasPreprocess = false;
    bool HasIme = false;
    bool HasImenative = false;
    double created = 0;   ///< automation date, 0 = none
    double modified = 0;  ///< automation date, 0 = none
    bool severalPartsOfSpeech = false;
    std::int32_t pictureCount = 0;
};

/// The picture last loaded by `LoadPicture`.
struct TImageType {
    imaging::Bitmap picture;     ///< empty when nothing was found
    std::u16string format;       ///< lower case after decoding
    std::u16string kind;         ///< the type attribute
    std::u16string description;  ///< the caption
    std::u16string data;         ///< the hexadecimal text; empty when the last search found nothing
};

/// The word of the last dictionary lookup and the fields of the item found.
struct TVerb {
    std::u16string word;
    std::u16string root;
    std::int32_t verbType = 0;
    std::int32_t homographNumber = 0;
    std::u16string checks;
    std::u16string itemTransducer;
    std::u16string variableAssignments;
    std::u16string tenseMask;
};

/// Fields of a rule line (`LoadRules`).
enum RuleField : std::int32_t {
    kRulePattern,
    kRuleResultType,
    kRuleReplace,
    kRuleSetVariable,
    kRuleId,
    kRulePrivate
};

/// The rules of one group of the current part of speech as the lookup reads them for every
/// word: the lines `LoadRules` gives, with the fields read on every try split out once.
struct TRuleTable {
    std::vector<std::u16string> lines;
    std::vector<std::u16string> patterns;
    std::vector<std::int32_t> resultTypes;
    std::vector<bool> isPrivate;
    /// The first line of each id text (field `kRuleId`): an item that names its check finds
    /// its rule here instead of reading the id of every line before it.
    std::unordered_map<std::u16string, std::int32_t> firstById;

    /// The table of these lines, their fields split out as the lookup reads them.
    static TRuleTable Of(std::vector<std::u16string> lines);
};

/// The dictionary item lines of the current part of speech (fields `ItemField`), sorted, with
/// their texts side by side in one buffer. A dictionary holds thousands of short lines: a string
/// of its own for each would cost an allocation and more memory than its text, and the first
/// word count of a process pays for every fresh page. Reordering moves only the positions; the
/// texts stay where they were appended.
class TItemLines {
public:
    /// Random access over the lines as views into the buffer.
    class Iterator {
    public:
        using iterator_category = std::random_access_iterator_tag;
        using value_type = std::u16string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::u16string_view;

        Iterator() = default;
        Iterator(const TItemLines* lines, std::size_t at) : lines_(lines), at_(at) {}
        std::u16string_view operator*() const { return (*lines_)[at_]; }
        std::u16string_view operator[](difference_type n) const { return *(*this + n); }
        Iterator& operator++() { return *this += 1; }
        Iterator operator++(int) { return std::exchange(*this, *this + 1); }
        Iterator& operator--() { return *this -= 1; }
        Iterator operator--(int) { return std::exchange(*this, *this - 1); }
        Iterator& operator+=(difference_type n) {
            at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
            return *this;
        }
        Iterator& operator-=(difference_type n) { return *this += -n; }
        friend Iterator operator+(Iterator it, difference_type n) { return it += n; }
        friend Iterator operator+(difference_type n, Iterator it) { return it += n; }
        friend Iterator operator-(Iterator it, difference_type n) { return it -= n; }
        friend difference_type operator-(const Iterator& a, const Iterator& b) {
            return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.at_ == b.at_; }
        friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.at_ <=> b.at_; }

    private:
        const TItemLines* lines_ = nullptr;
        std::size_t at_ = 0;
    };

    std::size_t size() const { return FSpans.size(); }
    bool empty() const { return FSpans.empty(); }
    std::u16string_view operator[](std::size_t i) const {
        return std::u16string_view(FText).substr(FSpans[i].begin, FSpans[i].length);
    }
    /// The word of line `i` (its field 0).
    std::u16string_view Word(std::size_t i) const {
        return std::u16string_view(FText).substr(FSpans[i].begin, FSpans[i].wordLength);
    }
    Iterator begin() const { return {this, 0}; }
    Iterator end() const { return {this, size()}; }

    void clear();
    /// Makes room for `lines` lines of `units` code units in all. Room that is never written
    /// costs no memory: the system gives pages on first touch.
    void reserve(std::size_t lines, std::size_t units);
    /// Appends a line after the last one.
    void push_back(std::u16string_view line);
    /// Puts the line now at position `order[i]` at position i; `order` is a permutation.
    void Reorder(std::vector<std::uint32_t> order);

private:
    // 32-bit offsets: the document limits keep the text of all lines far below 4 G units, and
    // `push_back` refuses a line beyond them.
    struct Span {
        std::uint32_t begin;
        std::uint32_t length;
        std::uint32_t wordLength;
    };
    // A whole dictionary's lines are the largest arrays of a part of speech: blocks of their
    // own, written into huge pages where the system gives them.
    memory::LargeString<char16_t> FText;
    memory::LargeVector<Span> FSpans;
};

/// The sort keys (`text::Collation::sortKey`) of the dictionary items' words, in item order,
/// side by side in one buffer. The lookup makes the key of the word it looks for once and
/// compares bytes with these, where collating the word with every line it passes would cost a
/// collator run per comparison. A word that is exactly some line's word does not even need its
/// key: equal texts have equal keys, so the search lands at the start of the run of lines
/// whose words' keys equal that line's, which an index of the exact words finds directly.
///
/// Dictionaries are mostly written in order, and their lines then need no key to be sorted;
/// their keys are made when first asked for (a lookup of a word that no line has), which may
/// never happen. Like the loader's other caches they are made in a const member: one object
/// is used by one thread at a time.
class TItemKeys {
public:
    /// Where one key lies in the buffer (bytes `begin` to `end`).
    struct Span {
        std::uint32_t begin;
        std::uint32_t end;
    };

    void Clear();
    /// Takes the keys: `bytes` holds them in any order, `spans` says where item i's lies.
    void Assign(std::string bytes, std::vector<Span> spans);
    /// The keys will be those of the words of `items`, made on first use; `items` must stay
    /// as they are until `Clear` or `Assign`.
    void Defer(const TItemLines& items);
    std::size_t Size() const {
        MakeDeferred();
        return FSpans.size();
    }
    std::string_view operator[](std::size_t i) const {
        MakeDeferred();
        return std::string_view(FBytes).substr(FSpans[i].begin, FSpans[i].end - FSpans[i].begin);
    }
    /// The first position whose key does not sort before `key` (bytes compared unsigned, a
    /// proper prefix first); `Size()` when there is none.
    std::size_t LowerBound(std::string_view key) const;

    /// Indexes the exact words of `items`, the sorted lines these keys are for;
    /// `sameKeyAsPrevious[i]` tells whether line i's word has the key of line i - 1's.
    void IndexWords(const TItemLines& items, std::vector<bool> sameKeyAsPrevious);
    /// Whether line `i` of `items`, the lines `IndexWords` indexed, has a word whose key is line
    /// i - 1's (false for line 0); nothing when they were not indexed.
    std::optional<bool> SameKeyAsPrevious(const TItemLines& items, std::size_t i) const {
        if (items.size() != FSameKeyAsPrevious.size()) return std::nullopt;
        return static_cast<bool>(FSameKeyAsPrevious[i]);
    }
    /// `LowerBound` of the key of `word` found without making that key, when some line's word
    /// is exactly `word`; nothing otherwise (also before `IndexWords`).
    std::optional<std::size_t> ExactWordPosition(const TItemLines& items,
                                                 std::u16string_view word) const;

private:
    void MakeDeferred() const {
        if (FPending != nullptr) MakeKeys();
    }
    void MakeKeys() const;

    mutable std::string FBytes;
    mutable std::vector<Span> FSpans;
    // The lines whose words' keys are still to be made, or null.
    mutable const TItemLines* FPending = nullptr;
    // Open addressing over the lines' words: a line number plus one, 0 for a free slot; the
    // size is a power of two at least twice the number of lines.
    memory::LargeVector<std::uint32_t> FWordSlots;
    // Per line: its word's key equals the previous line's (lines whose words collate alike).
    std::vector<bool> FSameKeyAsPrevious;
};

/// Loader and interpreter of one XML language definition.
class TXMLVerb {
public:
    /// Called with the loader as sender when a lookup finds another tense mask.
    using TWordChangedEvent = std::function<void(TXMLVerb& sender)>;

    TXMLVerb();
    ~TXMLVerb();
    TXMLVerb(const TXMLVerb&) = delete;
    TXMLVerb& operator=(const TXMLVerb&) = delete;

    // ---- document, header and language list ----

    /// Opens the file and reads its header and language names; fails with the parser's
    /// message, leaving everything as it was.
    void LoadFile(std::u16string_view path);
    /// `LoadFile` for a document held in memory; `name` stands for the file in messages.
    void LoadXml(std::string_view bytes, const std::string& name = "(memory)");
    /// Selects the language of that name and reads its information.
    void LoadLanguage(std::u16string_view name, std::u16string_view partOfSpeech);
    /// Sets the presence flags of the selected language.
    void ReadInfoFlags();
    /// The attribute as a decimal integer; 0 when absent.
    static std::int32_t GetIntAttribute(const dom::Node& node, std::string_view name);
    /// The same for an attribute found with `dom::Node::findAttributes`.
    static std::int32_t GetIntAttribute(const dom::AttributeValue& value);
    /// The attribute's text; empty when absent.
    static std::u16string GetStrAttribute(const dom::Node& node, std::string_view name);

    // ---- language information and pictures ----

    /// Fills the language information from the selected language, then lists its parts of speech.
    void ParseInfo(std::u16string_view partOfSpeech);
    /// Selects and decodes the picture of `key` ("flag" or a picture number).
    void LoadPicture(std::u16string_view key);
    /// Loads the pictures numbered 0 to the picture count less one in turn, as `LoadPicture`
    /// with each number's decimal text would, calling `loaded` with the number after each; the
    /// language's pictures are looked through once for all of them.
    void LoadNumberedPictures(const std::function<void(std::int32_t)>& loaded);
    /// The bytes of a picture's hexadecimal text: pairs of digits, an odd last one ignored;
    /// blanks and line breaks are skipped.
    static std::vector<std::uint8_t> HexToBytes(std::u16string_view hex);

    // ---- parts of speech, tenses and dictionary ----

    /// Lists the parts of speech of the selected language.
    void LoadPartsOfSpeech(std::u16string_view defaultName);
    /// Makes `name` the current part of speech and loads it when not empty.
    void SelectPartOfSpeech(std::u16string_view name);
    /// Loads tenses, items, steps, groups, transliteration tables and preprocess pairs of the
    /// current part of speech. A load that fails leaves all of them empty (see
    /// `PartOfSpeechFailed`) and fails with a message naming the file, the line and the element.
    void LoadPartOfSpeech();
    /// Whether the last load of the current part of speech failed. Its tenses, items, steps,
    /// groups, tables and preprocess pairs are then empty, and no word of it is looked up: what
    /// another part of speech or language left must never answer for this one.
    bool PartOfSpeechFailed() const { return FPartOfSpeechFailed; }
    /// Reads and sorts the dictionary items of the current part of speech.
    void LoadItems();
    /// Makes the tense with that id current.
    void SelectTense(std::int32_t id);
    /// The words of the items of a verb type (0: every item), CR-separated.
    std::u16string GetWordList(std::int32_t type) const;
    /// The tense-name list of the current word, CR-separated.
    std::u16string GetTenseNameList() const;
    /// The language names, CR-separated.
    std::u16string GetLanguageNames() const;

    // ---- rule steps ----

    /// `MergeInheritedSteps` of the compiled step texts `inherited` and `own` in mode "A" or
    /// "C"; raises the step count when a merged tense has more steps. A tense id that the
    /// tense lines repeat is merged once (see `MergeSteps`).
    std::u16string MergeInheritedSteps(std::u16string_view inherited, std::u16string_view own,
                                       char16_t mode);
    /// The step of `key` in the compiled steps of `verbType`, through the index.
    bool FindCompiledStep(std::int32_t verbType, std::u16string_view key, std::u16string& mask,
                          std::u16string& part1, std::u16string& part2) const;
    /// The rules of one group of words/<part of speech>/rules, one line per child, read once
    /// per language and part of speech; null when the group is missing or empty, which is
    /// asked of the document again on every call.
    const TRuleTable* Rules(std::u16string_view group) const;
    /// Text of the last item of words/<partOfSpeech>/items of the selected language with that
    /// id and type, empty when none; indexed per part of speech.
    std::u16string ItemText(std::u16string_view partOfSpeech, std::int32_t id,
                            std::int32_t type) const;

    // ---- state ----

    /// The header of the loaded file.
    const TFileInfo& FileInfo() const { return FFileInfo; }
    /// The path of the loaded document (for LoadXml, the name it was given).
    const std::u16string& FileName() const { return FFileName; }
    /// The information of the selected language.
    const TLanguageInfo& Info() const { return FInfo; }
    /// The picture last loaded.
    const TImageType& Image() const { return FImage; }
    /// The names of the listed languages, in document order.
    const std::vector<std::u16string>& LanguageNames() const { return FLanguageNames; }
    /// The lines of `GetLanguageNames` (a name may hold a line break), split once per document.
    const std::vector<std::u16string>& LanguageNameLines() const { return FLanguageNameLines; }
    /// A number that changes whenever the language information is read anew.
    std::uint64_t InfoGeneration() const { return FInfoGeneration; }
    /// The selected language element; the null node when none is selected.
    const dom::Node& LanguageNode() const { return FLanguageNode; }
    /// The element name of the current part of speech.
    const std::u16string& PartOfSpeech() const { return FPartOfSpeech; }
    /// The tense lines of the current part of speech.
    const std::vector<std::u16string>& Tenses() const { return FTenses; }
    /// A number that changes whenever the tense lines are read anew, so that what is made from
    /// them can be kept until then.
    std::uint64_t TensesGeneration() const { return FTensesGeneration; }
    /// The dictionary items of the current part of speech, sorted.
    const TItemLines& Items() const { return FItems; }
    /// A number that changes whenever the dictionary items may have changed, never shared by
    /// two different dictionaries of any two objects: a caller that keeps what it made of the
    /// items remakes it only when this differs.
    std::uint64_t ItemsGeneration() const { return FItemsGeneration; }
    /// The sort keys of the items' words, one per item; empty (never partial or stale) when
    /// the last `LoadItems` failed or the items were dropped.
    const TItemKeys& ItemKeys() const { return FItemKeys; }
    /// The compiled step texts, one per verb type.
    const TCompiledSteps& Code() const { return FCode; }
    /// The largest step number of the compiled steps.
    std::int32_t MaxStep() const { return FMaxStep; }
    /// The preprocess pairs of the language.
    const std::vector<std::u16string>& Preprocess() const { return FPreprocess; }
    /// The "#" variables of the current lookup, sorted.
    std::vector<std::u16string>& Variables() { return FVariables; }
    /// The id of the selected tense, -1 for none.
    std::int32_t TenseId() const { return FTenseId; }
    /// The number of forms of the selected tense.
    std::int32_t Forms() const { return FForms; }
    /// The pattern transducer holding the language's character groups.
    const TTransducer& Transducer() const { return FTransducer; }
    /// The input transliterator (table language/ime).
    const TTransliterator& Ime() const { return FIme; }
    /// The native-script transliterator (table language/imenative).
    const TTransliterator& ImeNative() const { return FImeNative; }
    /// The current word.
    const TVerb& Verb() const { return FVerb; }
    /// Replaces the current word (the lookup's result).
    void SetVerb(TVerb verb) {
        FVerb = std::move(verb);
        FVerbStamp = NextVerbStamp();
    }
    /// A number that no other word set on any engine of the process has: what is worked out of
    /// the current word (the rule steps look at its root for every tense) is kept under it.
    std::uint64_t VerbStamp() const { return FVerbStamp; }
    /// The parser version this engine implements.
    const TVersionInfo& SupportedVersion() const { return FSupportedVersion; }
    /// The heuristic setting of the current part of speech (read by nothing).
    bool Heuristic() const { return FHeuristic; }
    /// The word-changed hook; no part of the project sets it.
    TWordChangedEvent& OnWordChanged() { return FOnWordChanged; }

    /// Largest indent the tense-name list writes out; deeper nesting is shown at this depth
    /// so that a malformed indent cannot make the list gigabytes long.
    static constexpr std::int32_t kMaxIndent = 255;

    /// Default of the most code units the compiled steps of a part of speech may hold. Chains
    /// of inheriting verb types copy steps from type to type; a file built to multiply them
    /// fails its load (silently, like any other failure of it) instead of exhausting memory.
    /// Real languages stay well below a megabyte.
    static constexpr std::size_t kMaxCompiledSize = std::size_t{1} << 26;

    /// Sets the most code units the compiled steps may hold (default `kMaxCompiledSize`).
    void SetCompiledSizeLimit(std::size_t limit) { FCompiledSizeLimit = limit; }

private:
    // Takes the picture of `found` into FImage (none: no picture) and decodes it.
    void TakePicture(const dom::Node& found);
    void TakeDocument(dom::Document document);
    void CompileCode(const dom::Node& code);
    std::u16string TransliterationTable(const dom::Node& table) const;
    void SortItems();
    dom::Node PartOfSpeechNode(std::u16string_view name) const;
    // Empties everything a part of speech loads, after a load that failed.
    void ClearPartOfSpeech();

    TTransducer FTransducer;
    TVerb FVerb;
    /// 0 for the empty word every engine starts with.
    std::uint64_t FVerbStamp = 0;
    static std::uint64_t NextVerbStamp();
    dom::Node FLanguageNode;
    std::vector<std::u16string> FLanguageNames;
    // The language elements by the text of their info/name: the last element of each name, and
    // whether an element of that name before it has no words element (selecting it cleared the
    // dictionary items on the way). A file may hold many languages, each selected once when
    // the file is listed: a search through all of them for every selection would cost the
    // square of their number.
    struct LanguageByName {
        dom::Node last;
        bool anEarlierLacksWords = false;
    };
    std::unordered_map<std::u16string, LanguageByName> FLanguagesByName;
    std::vector<std::u16string> FLanguageNameLines;
    std::uint64_t FInfoGeneration = 0;
    std::vector<std::u16string> FTenses;
    std::u16string FPartOfSpeech;
    TCompiledSteps FCode;
    TItemLines FItems;
    TItemKeys FItemKeys;
    // The items element the dictionary was last loaded from whole, or none. The tree never
    // changes, so loading that element again would give the same lines in the same order.
    dom::Node FItemsSource;
    // Changes whenever the dictionary items may have changed; unique across objects.
    std::uint64_t FItemsGeneration = 0;
    std::vector<std::u16string> FVariables;
    std::vector<std::u16string> FPreprocess;
    std::int32_t FTenseId = 0;
    std::int32_t FForms = 0;
    std::int32_t FMaxStep = 0;
    TTransliterator FIme;
    TTransliterator FImeNative;
    TWordChangedEvent FOnWordChanged;
    TImageType FImage;
    TVersionInfo FSupportedVersion;
    TFileInfo FFileInfo;
    std::u16string FFileName;
    TLanguageInfo FInfo;
    dom::Document FDocument;
    bool FHeuristic = false;
    bool FPartOfSpeechFailed = false;
    // The element a failing load was reading, for its message; the loops that read one element
    // after another set it when a read fails, the load clears it.
    dom::Node FFailedElement;
    std::size_t FCompiledSizeLimit = kMaxCompiledSize;

    // ItemText's index: per part-of-speech name, (id, type) -> text of the last such item.
    struct ItemKeyHash {
        std::size_t operator()(std::uint64_t key) const { return std::hash<std::uint64_t>{}(key); }
    };
    using ItemIndex = std::unordered_map<std::uint64_t, std::u16string, ItemKeyHash>;
    mutable std::unordered_map<std::u16string, ItemIndex> FItemIndexes;
    mutable dom::Node FItemIndexLanguage;

    // Rules' tables by group, and the language and part of speech they were read for.
    mutable std::unordered_map<std::u16string, TRuleTable> FRules;
    mutable dom::Node FRulesLanguage;
    mutable std::u16string FRulesPartOfSpeech;

    // SelectTense's index: the forms of the last tense line of each id, built when first asked
    // after the tense lines changed.
    mutable std::unordered_map<std::int32_t, std::int32_t> FTenseForms;
    mutable bool FTenseFormsValid = false;
    std::uint64_t FTensesGeneration = 0;
};

}  // namespace parlan::xml

#endif
