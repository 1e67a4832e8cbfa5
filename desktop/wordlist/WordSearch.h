#ifndef PARLAN_DESKTOP_WORDLIST_WORDSEARCH_H
#define PARLAN_DESKTOP_WORDLIST_WORDSEARCH_H

// The word list's comparison and its incremental search: the language's collation, the sort keys
// of the display names (made beside the main thread's reading of the names) and the search over
// them that a worker thread runs on every keystroke. The worker compares precomputed keys only
// and never touches the rows or the engine.

#include <QString>
#include <QThread>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/text/collation.h"

namespace parlan::desktop {

/// MAKELANGID: the primary language OR the sub-language shifted left by 10, unmasked.
constexpr std::uint32_t MakeLangID(std::uint32_t primary, std::uint32_t sub) {
    return primary | (sub << 10U);
}
/// MAKELCID: the language identifier OR the sort identifier shifted left by 16, unmasked.
constexpr std::uint32_t MakeLCID(std::uint32_t langId, std::uint32_t sortId) {
    return langId | (sortId << 16U);
}

/// The ICU locale a numeric locale identifier (LCID) names, or "" when it names none we know.
std::string LocaleOfLcid(std::uint32_t lcid);

/// The collation of a locale identifier: its language's where one is known, else the user's.
std::shared_ptr<const text::Collation> CollationOfLcid(std::uint32_t lcid);

/// Sets the program-wide comparison locale of the word list (applies from the next fill).
void SetComparisonLocale(std::uint32_t lcid);
/// The program-wide comparison of the word list.
std::shared_ptr<const text::Collation> ComparisonCollation();

/// The sort keys of a list's display names in row order and, when the rows are not in the
/// keys' order, the rows in that order; immutable once built.
class WordSearchIndex {
public:
    /// The keys of kBlockRows consecutive rows (fewer in the last block), end to end: key i of
    /// the block is bytes[ends[i - 1], ends[i]) with ends[-1] = 0. Blocks of a fixed size are
    /// made beside the reading of the names and kept as they are: no buffer of the whole list
    /// is assembled or copied.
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
    /// Waits for (and helps with) the keys still being made and gives the index of them all; the
    /// builder is empty afterwards. Rethrows what a worker could not key.
    std::shared_ptr<const WordSearchIndex> Finish();

private:
    struct Chunk;
    void Queue(std::unique_ptr<Chunk> chunk);
    void Work();
    void Key(Chunk& chunk) const;
    bool KeyNextQueued();
    /// Keys a chunk taken from the queue and counts it done, keeping what it threw.
    void KeyTaken(Chunk& chunk);
    void Stop();

    std::shared_ptr<const text::Collation> collation_;
    std::vector<std::unique_ptr<Chunk>> chunks_;
    std::unique_ptr<Chunk> open_;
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

}  // namespace parlan::desktop

#endif
