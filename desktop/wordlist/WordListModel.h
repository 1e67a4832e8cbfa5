#ifndef PARLAN_DESKTOP_WORDLIST_WORDLISTMODEL_H
#define PARLAN_DESKTOP_WORDLIST_WORDLISTMODEL_H

// The word list of the conjugation view: the words of one part of speech, read from the engine
// only when a row is first needed, sorted with the language's comparison where the engine does
// not keep them sorted, and searched by a worker thread on every keystroke. Engine objects are
// called from the main thread only: the worker compares precomputed sort keys of the display
// names and never touches the rows, and no change of the list happens while it runs.

#include <QAbstractListModel>
#include <QString>

class QTimer;

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "desktop/wordlist/WordSearch.h"
#include "desktop/wordlist/WordSource.h"
#include "platform/text/collation.h"

namespace parlan::desktop {

/// What the list's consistency check compares: the code, ProgID and file path of a language.
struct LanguageIdentity {
    QString code;
    QString progId;
    QString filePath;
};

/// Custom roles of the model besides Qt::DisplayRole (the display name).
enum WordRole : int {
    kNameRole = Qt::UserRole + 1,
    kWordIndexRole,
    kTypeRole,
    kCommonRole,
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
    /// A row whose display name is exactly text, or -1; reads the display names it has not
    /// read yet, as a search does.
    int FindDisplayName(const QString& text);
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
