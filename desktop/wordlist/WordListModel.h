#ifndef PARLAN_DESKTOP_WORDLIST_WORDLISTMODEL_H
#define PARLAN_DESKTOP_WORDLIST_WORDLISTMODEL_H

// The word list of the conjugation view: the words of one part of speech, read from the engine
// only when a row is first needed, sorted with the language's comparison where the engine does
// not keep them sorted, and searched by a worker thread on every keystroke. Engine objects are
// called from the main thread only: the worker compares precomputed sort keys of the display
// names and never touches the rows, and no change of the list happens while it runs.

#include <QAbstractListModel>
#include <QString>
#include <QThread>

class QTimer;

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/client.h"
#include "platform/text/collation.h"

namespace parlan::desktop {

/// One word of the list, as the engine describes it.
struct TWordRecord {
    QString name;            ///< `name`: what a pick puts into the word box
    QString displayName;     ///< `nameW`: what the list shows, sorts by and searches
    std::int32_t index = 0;  ///< the engine's word index
    std::int32_t type = 0;   ///< `ty`
    bool common = false;     ///< `IsCommon`
};

/// Where the list's words come from: a count and the record of word i.
class WordSource {
public:
    virtual ~WordSource() = default;
    /// The number of words; throws when it cannot be read.
    virtual std::int32_t count() = 0;
    /// Fills `record` with word `index`, field by field; throws where a read fails, leaving the
    /// fields read before it.
    virtual void read(std::int32_t index, TWordRecord& record) = 0;
    /// The display name of word `index` alone, which is all the search needs; throws where the
    /// read fails.
    virtual QString displayName(std::int32_t index);
    /// Appends the display name of word `index` to `out`, which is how the search reads every
    /// word; throws where the read fails, after which the caller drops what was appended.
    virtual void appendDisplayName(std::int32_t index, std::u16string& out);
    /// Fills the type and the common flag of word `index`, where read() leaves them; throws
    /// where a read fails.
    virtual void readKind(std::int32_t index, TWordRecord& record);
};

/// The words of one part of speech of an engine's language object, read late-bound.
class EngineWordSource : public WordSource {
public:
    EngineWordSource(ole::Object language, std::int32_t partOfSpeechIndex);
    std::int32_t count() override;
    /// Reads `name` and `nameW`. The engine makes a word whose `ty` or `IsCommon` is read its
    /// current word, which a later conjugation of an unchanged active word would then show;
    /// those two wait for readKind.
    void read(std::int32_t index, TWordRecord& record) override;
    QString displayName(std::int32_t index) override;
    void appendDisplayName(std::int32_t index, std::u16string& out) override;
    void readKind(std::int32_t index, TWordRecord& record) override;

private:
    const ole::Object& words();
    ole::Object word(std::int32_t index);
    /// Reads a property of `object` by the DISPID in `id`, which the first call looks up by
    /// `name`; a failure names the member as the late-bound reads do.
    ole::Variant readCached(IDispatch* object, DISPID& id, std::u16string_view name, VARIANT* args,
                            UINT count);

    ole::Object language_;
    std::int32_t partOfSpeechIndex_;
    /// The part of speech's words, fetched once: every fetch walks three objects, and reading
    /// a long list word by word would repeat that walk for each word.
    ole::Object words_;
    /// The DISPIDs of the collection's `item` and the word's `nameW`: every object of one
    /// interface answers the same ones, and reading all the words of a long list would otherwise
    /// ask for them by name twice a word.
    DISPID itemId_ = DISPID_UNKNOWN;
    DISPID nameWId_ = DISPID_UNKNOWN;
};

/// MAKELANGID: the primary language OR the sub-language shifted left by 10, unmasked.
constexpr std::uint32_t MakeLangID(std::uint32_t primary, std::uint32_t sub) {
    return primary | (sub << 10U);
}
/// MAKELCID: the language identifier OR the sort identifier shifted left by 16, unmasked.
constexpr std::uint32_t MakeLCID(std::uint32_t langId, std::uint32_t sortId) {
    return langId | (sortId << 16U);
}

/// The ICU locale a Windows locale identifier names, or "" when it names none we know.
std::string LocaleOfLcid(std::uint32_t lcid);

/// The collation of a locale identifier: its language's where one is known, else the user's.
std::shared_ptr<const text::Collation> CollationOfLcid(std::uint32_t lcid);

/// Sets the program-wide comparison locale of the word list (applies from the next fill).
void SetComparisonLocale(std::uint32_t lcid);
/// The program-wide comparison of the word list.
std::shared_ptr<const text::Collation> ComparisonCollation();

/// What the list's consistency check compares: the code, ProgID and file path of a language.
struct LanguageIdentity {
    QString code;
    QString progId;
    QString filePath;
};

/// The sort keys of a list's display names in row order and, when the rows are not in the
/// keys' order, the rows in that order; immutable once built.
class WordSearchIndex {
public:
    /// The keys of kBlockRows consecutive rows (fewer in the last block), end to end: key i of
    /// the block is bytes[ends[i - 1], ends[i]) with ends[-1] = 0. Blocks of a fixed size are
    /// made side by side, each by its own thread, and kept as they are: no buffer of the whole
    /// list is assembled or copied.
    struct KeyBlock {
        std::string bytes;
        std::vector<std::uint32_t> ends;
    };
    static constexpr std::size_t kBlockRows = 1024;

    WordSearchIndex(std::shared_ptr<const text::Collation> collation,
                    const std::vector<QString>& displayNames);
    /// An index of keys already made by `collation`, in row order.
    WordSearchIndex(std::shared_ptr<const text::Collation> collation,
                    const std::vector<std::string>& keys);
    /// An index of key blocks already made by `collation`, in row order.
    WordSearchIndex(std::shared_ptr<const text::Collation> collation, std::vector<KeyBlock> blocks);
    const text::Collation& collation() const { return *collation_; }
    /// The collation the keys were made by, shared.
    std::shared_ptr<const text::Collation> collationPtr() const { return collation_; }
    std::size_t size() const { return size_; }
    /// The sort key of row i.
    std::string_view key(std::size_t row) const;
    /// Whether the rows are in ascending order of their keys.
    bool ordered() const { return order_.empty(); }
    /// The row at position i of ascending key order (equal keys in row order).
    std::size_t rowAt(std::size_t position) const {
        return order_.empty() ? position : order_[position];
    }

private:
    /// The block to append the next row's key to.
    KeyBlock& NextBlock();
    void Order();

    std::shared_ptr<const text::Collation> collation_;
    std::vector<KeyBlock> blocks_;
    std::size_t size_ = 0;
    /// Empty when the rows are ordered already.
    std::vector<std::uint32_t> order_;
};

/// Makes the sort keys of a list's display names, given in row order, a block at a time on a
/// worker thread while the caller reads the next names: only the main thread may call the
/// engine, and it reads names more slowly than the collation keys them, so the keys cost it
/// little more than handing them over. A list shorter than a block is keyed by the caller.
class SortKeyBuilder {
public:
    explicit SortKeyBuilder(std::shared_ptr<const text::Collation> collation);
    /// Abandons the keys not made yet and waits for the workers.
    ~SortKeyBuilder();
    SortKeyBuilder(const SortKeyBuilder&) = delete;
    SortKeyBuilder& operator=(const SortKeyBuilder&) = delete;

    /// The text to append the next row's name to; EndName() closes it.
    std::u16string& BeginName();
    void EndName();
    /// Adds the next row's name.
    void Add(std::u16string_view name);
    /// The number of names added.
    std::size_t size() const { return rows_; }
    /// Waits for (and helps with) the keys still being made and gives the index of them all; the
    /// builder is empty afterwards. Rethrows what a worker could not key.
    std::shared_ptr<const WordSearchIndex> Finish();

private:
    struct Chunk;
    void Queue(std::unique_ptr<Chunk> chunk);
    void Work();
    void Key(Chunk& chunk) const;
    bool KeyNextQueued();
    void Stop();

    std::shared_ptr<const text::Collation> collation_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::unique_ptr<Chunk> open_;
    std::size_t rows_ = 0;
    struct Shared;
    std::unique_ptr<Shared> shared_;
};

/// What a search found: the first row not less than the text (-1 for none) and whether equal.
struct SearchResult {
    int row = -1;
    bool exact = false;
    bool operator==(const SearchResult&) const = default;
};

/// The row whose key is the least not less than the text's (the first such row in row order
/// among equal keys), and whether it is equal; on a list in ascending order that is the first
/// row not less than the text. `stop`, when it answers true, ends the search without a result.
SearchResult FindFirstNotLess(const WordSearchIndex& index, const QString& text,
                              const std::function<bool()>& stop = {});

/// One incremental search, run in a thread of its own over a finished index.
class TMyThread : public QThread {
    Q_OBJECT
public:
    explicit TMyThread(QObject* parent = nullptr) : QThread(parent) {}
    /// Gives the search its index and text; call before start().
    void SetSearch(std::shared_ptr<const WordSearchIndex> index, const QString& text);
    /// The result; valid once the thread has finished.
    SearchResult GetResult() const { return result_; }

protected:
    void run() override;

private:
    std::shared_ptr<const WordSearchIndex> index_;
    QString text_;
    SearchResult result_;
};

/// Custom roles of the model besides Qt::DisplayRole (the display name).
enum WordRole : int {
    NameRole = Qt::UserRole + 1,
    WordIndexRole,
    TypeRole,
    CommonRole,
};

/// The word list's model: rows told by count, each read from its source when first needed.
///
/// Views should ask for visible rows only (QListView::setUniformItemSizes(true) or
/// QTreeView::setUniformRowHeights(true)), or every word is read at once.
class TWordListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit TWordListModel(QObject* parent = nullptr);
    ~TWordListModel() override;

    /// Ends any search, clears the list and makes one row per word of `source`; false (and an
    /// empty list) when the count cannot be read.
    bool FillWordList(std::shared_ptr<WordSource> source, std::int32_t partOfSpeechIndex);
    /// As above with a count the caller already knows.
    void FillWordList(std::shared_ptr<WordSource> source, std::int32_t partOfSpeechIndex,
                      std::int32_t count);
    /// Ends any search and empties the list.
    void Clear();
    /// Reads every row and sorts the list ascending by the comparison of the display names.
    void Sort();

    /// Sets what the consistency check compares when a row is read: the frame's language and
    /// the active-language record's; without them no check is made.
    void SetLanguageCheck(std::function<LanguageIdentity()> frame,
                          std::function<LanguageIdentity()> active);
    /// Whether a consistency check has failed; it stays set.
    bool WordListError() const { return wordListError_; }

    /// The record of a row, read from the source first if needed; an engine's words leave the
    /// type and the common flag to Kind.
    const TWordRecord& Record(int row) const;
    /// The record of a row with its type and common flag read, for the roles that show them.
    const TWordRecord& Kind(int row) const;
    /// Whether a row has been read.
    bool IsRead(int row) const;
    /// Compares two rows' display names with the list's comparison: -1, 0 or 1.
    int WordListCompareNodes(int first, int second) const;

    /// Reads the display names and makes their sort keys for the search a few milliseconds at
    /// a time while the event loop is idle, so that the first keystroke finds them ready; a
    /// search started before the end reads the rest at once.
    void PrepareSearch();
    /// Whether the search's index is complete.
    bool SearchPrepared() const { return index_ != nullptr; }
    /// Ends the running search, if any, and starts one for `text`; an empty text starts none.
    void StartSearch(const QString& text);
    /// Asks the running search to stop and waits for it; its finished signal is sent now.
    void EndSearch();
    /// Whether a search is running.
    bool Searching() const { return search_ != nullptr; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
    /// A search has started (the view tints the list).
    void searchStarted();
    /// A search has ended with its result (the view restores the colour, scrolls, selects).
    void searchFinished(int row, bool exact);

private:
    void Initialise(int row) const;
    void ReadAll() const;
    void FinishSearch();
    std::shared_ptr<const WordSearchIndex> SearchIndex();
    void PrepareSlice();
    void PrepareRow(std::size_t row);
    void StopPreparing();

    struct Row {
        TWordRecord record;
        bool read = false;
        /// The type and the common flag have been read.
        bool kindRead = false;
    };

    std::shared_ptr<WordSource> source_;
    std::shared_ptr<const text::Collation> collation_;
    std::int32_t partOfSpeechIndex_ = -1;
    mutable std::vector<Row> rows_;
    mutable bool wordListError_ = false;
    std::function<LanguageIdentity()> frameLanguage_;
    std::function<LanguageIdentity()> activeLanguage_;
    std::shared_ptr<const WordSearchIndex> index_;
    /// The sort keys of the rows before prepared_, while the index is being prepared.
    std::unique_ptr<SortKeyBuilder> preparedKeys_;
    std::size_t prepared_ = 0;
    QTimer* prepare_ = nullptr;
    std::unique_ptr<TMyThread> search_;
    std::uint64_t generation_ = 0;
};

}  // namespace parlan::desktop

#endif
