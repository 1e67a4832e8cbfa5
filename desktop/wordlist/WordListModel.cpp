// The word list's model: a row per word, each read from its source when first shown, and the
// search's index, prepared while the event loop is idle or at the first keystroke.

#include "desktop/wordlist/WordListModel.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace parlan::desktop {

TWordListModel::TWordListModel(QObject* parent) : QAbstractListModel(parent) {}

TWordListModel::~TWordListModel() {
    if (search_) {
        search_->requestInterruption();
        search_->wait();
    }
}

bool TWordListModel::FillWordList(std::shared_ptr<WordSource> source,
                                  std::int32_t partOfSpeechIndex) {
    EndSearch();
    std::int32_t count = 0;
    try {
        count = source->count();
    } catch (...) {
        // The caller reports it; the list stays empty.
        Clear();
        return false;
    }
    FillWordList(std::move(source), partOfSpeechIndex, count);
    return true;
}

void TWordListModel::FillWordList(std::shared_ptr<WordSource> source,
                                  std::int32_t partOfSpeechIndex, std::int32_t count) {
    EndSearch();
    beginResetModel();
    source_ = std::move(source);
    partOfSpeechIndex_ = partOfSpeechIndex;
    collation_ = ComparisonCollation();
    index_.reset();
    StopPreparing();
    rows_.clear();
    rows_.resize(static_cast<std::size_t>(std::max(count, 0)));
    endResetModel();
}

void TWordListModel::Clear() {
    EndSearch();
    beginResetModel();
    source_.reset();
    index_.reset();
    StopPreparing();
    rows_.clear();
    endResetModel();
}

void TWordListModel::SetLanguageCheck(std::function<LanguageIdentity()> frame,
                                      std::function<LanguageIdentity()> active) {
    frameLanguage_ = std::move(frame);
    activeLanguage_ = std::move(active);
}

void TWordListModel::Initialise(int row) const {
    Row& entry = rows_.at(static_cast<std::size_t>(row));
    if (entry.read) return;
    entry.read = true;
    TWordRecord& record = entry.record;
    if (!wordListError_ && frameLanguage_ && activeLanguage_) {
        const LanguageIdentity frame = frameLanguage_();
        const LanguageIdentity active = activeLanguage_();
        const bool differs[] = {active.code != frame.code, active.progId != frame.progId,
                                active.filePath != frame.filePath};
        if (differs[0] || differs[1] || differs[2]) {
            // The list outlived its language (a switch between filling and showing); the row
            // says so once instead of reading words of another language.
            wordListError_ = true;
            record.name = QStringLiteral("Error: ");
            for (const bool d : differs) record.name += d ? QLatin1Char('1') : QLatin1Char('0');
            record.name += QString::asprintf(" part of speech (%d)", partOfSpeechIndex_);
            record.displayName = QStringLiteral("<Error>");
            return;
        }
    }
    if (!source_) return;
    try {
        source_->read(row, record);
    } catch (...) {
        // A word the engine cannot give stays as far as it was read; the list goes on.
    }
}

void TWordListModel::ReadAll() const {
    for (int row = 0; row < static_cast<int>(rows_.size()); ++row) Initialise(row);
}

const TWordRecord& TWordListModel::Record(int row) const {
    if (row < 0 || row >= static_cast<int>(rows_.size()))
        throw std::out_of_range("List index out of bounds (" + std::to_string(row) + ")");
    Initialise(row);
    return rows_[static_cast<std::size_t>(row)].record;
}

const TWordRecord& TWordListModel::Kind(int row) const {
    const TWordRecord& record = Record(row);
    Row& entry = rows_[static_cast<std::size_t>(row)];
    if (entry.kindRead || !source_ || record.displayName == QLatin1String("<Error>")) return record;
    entry.kindRead = true;
    try {
        source_->readKind(record.index, entry.record);
    } catch (...) {
        // As with the other fields: what could not be read stays as it was.
    }
    return entry.record;
}

bool TWordListModel::IsRead(int row) const {
    return row >= 0 && row < static_cast<int>(rows_.size()) &&
           rows_[static_cast<std::size_t>(row)].read;
}

int TWordListModel::WordListCompareNodes(int first, int second) const {
    const QString& a = Record(first).displayName;
    const QString& b = Record(second).displayName;
    const auto view = [](const QString& s) {
        return std::u16string_view(reinterpret_cast<const char16_t*>(s.utf16()),
                                   static_cast<std::size_t>(s.size()));
    };
    const int order =
        (collation_ ? *collation_ : text::sharedCollation()).compare(view(a), view(b));
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

void TWordListModel::PrepareRow(std::size_t row) {
    if (!preparedKeys_)
        preparedKeys_ =
            std::make_unique<SortKeyBuilder>(collation_ ? collation_ : CollationOfLcid(0));
    const Row& entry = rows_[row];
    if (entry.read || !source_) {
        const QString& name = entry.record.displayName;
        preparedKeys_->Add(std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()),
                                               static_cast<std::size_t>(name.size())));
        return;
    }
    std::u16string& names = preparedKeys_->BeginName();
    const std::size_t start = names.size();
    try {
        source_->appendDisplayName(static_cast<std::int32_t>(row), names);
    } catch (...) {
        // As in a full read: a word the engine cannot give is searched as empty.
        names.resize(start);
    }
    preparedKeys_->EndName();
}

void TWordListModel::StopPreparing() {
    if (prepare_) prepare_->stop();
    preparedKeys_.reset();
    prepared_ = 0;
}

void TWordListModel::PrepareSearch() {
    if (index_ || rows_.empty()) return;
    if (!prepare_) {
        prepare_ = new QTimer(this);
        prepare_->setInterval(0);
        connect(prepare_, &QTimer::timeout, this, &TWordListModel::PrepareSlice);
    }
    prepare_->start();
}

void TWordListModel::PrepareSlice() {
    // A slice short enough that typing and painting in between stay smooth.
    constexpr qint64 kSliceMs = 8;
    QElapsedTimer clock;
    clock.start();
    while (prepared_ < rows_.size() && clock.elapsed() < kSliceMs) PrepareRow(prepared_++);
    if (prepared_ == rows_.size()) SearchIndex();
}

std::shared_ptr<const WordSearchIndex> TWordListModel::SearchIndex() {
    if (!index_) {
        // Every display name is read here, on the main thread, so the worker never needs the
        // engine; the other fields wait until a row is shown or picked.
        if (prepare_) prepare_->stop();
        while (prepared_ < rows_.size()) PrepareRow(prepared_++);
        if (preparedKeys_) {
            index_ = preparedKeys_->Finish();
        } else {
            index_ = std::make_shared<const WordSearchIndex>(
                collation_ ? collation_ : CollationOfLcid(0), std::vector<std::string>{});
        }
        preparedKeys_.reset();
    }
    return index_;
}

int TWordListModel::FindDisplayName(const QString& text) {
    if (text.isEmpty() || rows_.empty()) return -1;
    const SearchResult found = FindFirstNotLess(*SearchIndex(), text);
    // The comparison ignores case; the word must be the one the list shows.
    if (!found.exact || found.row < 0) return -1;
    return Record(found.row).displayName == text ? found.row : -1;
}

void TWordListModel::Sort() {
    EndSearch();
    // A sorted row no longer tells its word's index, so every word is read before it moves.
    ReadAll();
    const auto index = SearchIndex();
    std::vector<std::size_t> order(rows_.size());
    // Keys order exactly as the comparison does; the index's order keeps equal words in the
    // engine's order.
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = index->rowAt(i);
    std::vector<Row> sorted;
    std::vector<std::string> keys;
    sorted.reserve(rows_.size());
    keys.reserve(rows_.size());
    for (const std::size_t from : order) {
        sorted.push_back(std::move(rows_[from]));
        keys.emplace_back(index->key(from));
    }
    beginResetModel();
    rows_ = std::move(sorted);
    index_ = std::make_shared<const WordSearchIndex>(index->collationPtr(), keys);
    endResetModel();
}

void TWordListModel::StartSearch(const QString& text) {
    if (text.isEmpty()) return;
    EndSearch();
    auto index = SearchIndex();
    emit searchStarted();
    search_ = std::make_unique<TMyThread>();
    search_->SetSearch(std::move(index), text);
    const std::uint64_t generation = ++generation_;
    // The completion reaches the main thread through the event loop; one that arrives after
    // the search was ended by hand (and finished there) is recognised by its generation.
    connect(
        search_.get(), &QThread::finished, this,
        [this, generation] {
            if (generation == generation_ && search_) FinishSearch();
        },
        Qt::QueuedConnection);
    search_->start();
}

void TWordListModel::EndSearch() {
    if (!search_) return;
    search_->requestInterruption();
    FinishSearch();
}

void TWordListModel::FinishSearch() {
    search_->wait();
    const SearchResult result = search_->GetResult();
    search_.reset();
    ++generation_;
    emit searchFinished(result.row, result.exact);
}

int TWordListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant TWordListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
    switch (role) {
        case Qt::DisplayRole:
            return Record(index.row()).displayName;
        case kNameRole:
            return Record(index.row()).name;
        case kWordIndexRole:
            return Record(index.row()).index;
        case kTypeRole:
            return Kind(index.row()).type;
        case kCommonRole:
            return Kind(index.row()).common;
        default:
            return {};
    }
}

}  // namespace parlan::desktop
