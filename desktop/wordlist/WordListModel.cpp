#include "desktop/wordlist/WordListModel.h"

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>
#include <utility>

#include "gui/ole_bridge.h"
#include "platform/text/utf.h"

namespace parlan::desktop {

// ---------------------------------------------------------------------------------------------
// Engine source

EngineWordSource::EngineWordSource(ole::Object language, std::int32_t partOfSpeechIndex)
    : language_(std::move(language)), partOfSpeechIndex_(partOfSpeechIndex) {}

const ole::Object& EngineWordSource::words() {
    if (!words_) {
        // The engine receives the part-of-speech index by reference, as the program always
        // passed it.
        std::int32_t partOfSpeech = partOfSpeechIndex_;
        words_ = language_.getObject(u"partsofspeech")
                     .getObject(u"item", {ole::Arg::byRef(partOfSpeech)})
                     .getObject(u"words");
    }
    return words_;
}

ole::Object EngineWordSource::word(std::int32_t index) {
    std::int32_t wordIndex = index;
    return words().getObject(u"item", {ole::Arg::byRef(wordIndex)});
}

std::int32_t EngineWordSource::count() {
    return gui::getInt(words(), u"count");
}

void EngineWordSource::read(std::int32_t index, TWordRecord& record) {
    record.index = index;
    const ole::Object item = word(index);
    record.name = gui::getString(item, u"name");
    record.displayName = gui::getString(item, u"nameW");
}

void EngineWordSource::readKind(std::int32_t index, TWordRecord& record) {
    const ole::Object item = word(index);
    record.type = gui::getInt(item, u"ty");
    record.common = gui::toBool(item.get(u"IsCommon"));
}

void WordSource::readKind(std::int32_t /*index*/, TWordRecord& /*record*/) {}

QString EngineWordSource::displayName(std::int32_t index) {
    return gui::getString(word(index), u"nameW");
}

ole::Variant EngineWordSource::readCached(IDispatch* object, DISPID& id, std::u16string_view name,
                                          VARIANT* args, UINT count) {
    const auto fail = [name](HRESULT hr, std::string message) {
        if (message.empty()) message = ole::statusText(hr);
        throw ole::AutomationError::ofMember(hr, message, text::toUtf8(name));
    };
    if (object == nullptr) fail(E_POINTER, "Object is not assigned");
    if (id == DISPID_UNKNOWN) {
        std::u16string text(name);
        LPOLESTR names[1] = {text.data()};
        DISPID found = DISPID_UNKNOWN;
        const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &found);
        if (FAILED(hr)) fail(hr, {});
        id = found;
    }
    DISPPARAMS params{args, nullptr, count, 0};
    ole::Variant result;
    EXCEPINFO excep{};
    UINT argErr = 0;
    const HRESULT hr = object->Invoke(id, IID_NULL, 0, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                                      &params, result.out(), &excep, &argErr);
    // What the member raised is ours to free, whether or not the call failed.
    const ole::Bstr source = ole::Bstr::attach(excep.bstrSource);
    const ole::Bstr description = ole::Bstr::attach(excep.bstrDescription);
    const ole::Bstr help = ole::Bstr::attach(excep.bstrHelpFile);
    if (FAILED(hr)) {
        fail(hr, hr == DISP_E_EXCEPTION && description.get() ? text::toUtf8(description.view())
                                                             : std::string());
    }
    return result;
}

void EngineWordSource::appendDisplayName(std::int32_t index, std::u16string& out) {
    // The same reads as word(index) and then `nameW`, by DISPIDs looked up once and without a
    // QString in between: this runs for every word of the list before the first search.
    std::int32_t wordIndex = index;
    VARIANT argument;
    VariantInit(&argument);
    argument.vt = VT_BYREF | VT_I4;
    argument.plVal = &wordIndex;
    const ole::Object item(readCached(words().get(), itemId_, u"item", &argument, 1).toDispatch());
    const ole::Variant name = readCached(item.get(), nameWId_, u"nameW", nullptr, 0);
    if (name.type() == VT_BSTR) {
        out += ole::bstrView(name.get()->bstrVal);
    } else {
        out += gui::toU16(gui::toQString(name));
    }
}

QString WordSource::displayName(std::int32_t index) {
    TWordRecord record;
    read(index, record);
    return record.displayName;
}

void WordSource::appendDisplayName(std::int32_t index, std::u16string& out) {
    const QString name = displayName(index);
    out.append(reinterpret_cast<const char16_t*>(name.utf16()),
               static_cast<std::size_t>(name.size()));
}

// ---------------------------------------------------------------------------------------------
// Comparison locale

namespace {

// Windows language identifiers of the languages users conjugate most, and their ICU locales.
// A sub-language not listed falls back to its primary language's entry (sub-language 0).
const std::map<std::uint32_t, const char*>& localeTable() {
    static const std::map<std::uint32_t, const char*> table = {
        {0x01, "ar"},      {0x0401, "ar_SA"}, {0x04, "zh"},      {0x0404, "zh_TW"},
        {0x0804, "zh_CN"}, {0x0c04, "zh_HK"}, {0x1004, "zh_SG"}, {0x05, "cs"},
        {0x0405, "cs_CZ"}, {0x06, "da"},      {0x0406, "da_DK"}, {0x07, "de"},
        {0x0407, "de_DE"}, {0x0807, "de_CH"}, {0x0c07, "de_AT"}, {0x08, "el"},
        {0x0408, "el_GR"}, {0x09, "en"},      {0x0409, "en_US"}, {0x0809, "en_GB"},
        {0x0c09, "en_AU"}, {0x1009, "en_CA"}, {0x0a, "es"},      {0x040a, "es_ES"},
        {0x080a, "es_MX"}, {0x0c0a, "es_ES"}, {0x2c0a, "es_AR"}, {0x0b, "fi"},
        {0x040b, "fi_FI"}, {0x0c, "fr"},      {0x040c, "fr_FR"}, {0x080c, "fr_BE"},
        {0x0c0c, "fr_CA"}, {0x100c, "fr_CH"}, {0x0d, "he"},      {0x040d, "he_IL"},
        {0x10, "it"},      {0x0410, "it_IT"}, {0x0810, "it_CH"}, {0x11, "ja"},
        {0x0411, "ja_JP"}, {0x12, "ko"},      {0x0412, "ko_KR"}, {0x13, "nl"},
        {0x0413, "nl_NL"}, {0x0813, "nl_BE"}, {0x14, "nb"},      {0x0414, "nb_NO"},
        {0x0814, "nn_NO"}, {0x15, "pl"},      {0x0415, "pl_PL"}, {0x16, "pt"},
        {0x0416, "pt_BR"}, {0x0816, "pt_PT"}, {0x19, "ru"},      {0x0419, "ru_RU"},
        {0x1d, "sv"},      {0x041d, "sv_SE"}, {0x081d, "sv_FI"}, {0x1f, "tr"},
        {0x041f, "tr_TR"},
    };
    return table;
}

std::shared_ptr<const text::Collation> userCollation() {
    // The shared collation lives as long as the process; the pointer only borrows it.
    return {&text::sharedCollation(), [](const text::Collation*) {}};
}

std::mutex& comparisonMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<const text::Collation>& comparisonSlot() {
    static std::shared_ptr<const text::Collation> slot;
    return slot;
}

}  // namespace

std::string LocaleOfLcid(std::uint32_t lcid) {
    // The sort identifier (bits 16 and up) picks an alternative order of a few languages that
    // the shared collation does not offer; the language's default order stands in for it.
    const std::uint32_t langId = lcid & 0xFFFFU;
    const std::uint32_t primary = langId & 0x3FFU;
    if (primary == 0) return {};
    const auto& table = localeTable();
    if (auto found = table.find(langId); found != table.end()) return found->second;
    if (auto found = table.find(primary); found != table.end()) return found->second;
    return {};
}

std::shared_ptr<const text::Collation> CollationOfLcid(std::uint32_t lcid) {
    const std::string locale = LocaleOfLcid(lcid);
    if (locale.empty()) return userCollation();
    // Building a collator costs milliseconds (more with tailored rules), and a language is
    // selected again and again, so each locale's collation is made once.
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<const text::Collation>> cache;
    const std::lock_guard lock(mutex);
    auto& slot = cache[locale];
    if (!slot) slot = std::make_shared<const text::Collation>(locale);
    return slot;
}

void SetComparisonLocale(std::uint32_t lcid) {
    auto collation = CollationOfLcid(lcid);
    const std::lock_guard lock(comparisonMutex());
    comparisonSlot() = std::move(collation);
}

std::shared_ptr<const text::Collation> ComparisonCollation() {
    const std::lock_guard lock(comparisonMutex());
    return comparisonSlot() ? comparisonSlot() : userCollation();
}

// ---------------------------------------------------------------------------------------------
// Search index and search

WordSearchIndex::WordSearchIndex(std::shared_ptr<const text::Collation> collation,
                                 const std::vector<QString>& displayNames)
    : collation_(std::move(collation)) {
    for (const QString& name : displayNames) {
        KeyBlock& block = NextBlock();
        collation_->appendSortKey(
            std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()),
                                static_cast<std::size_t>(name.size())),
            block.bytes);
        block.ends.push_back(static_cast<std::uint32_t>(block.bytes.size()));
        ++size_;
    }
    Order();
}

WordSearchIndex::WordSearchIndex(std::shared_ptr<const text::Collation> collation,
                                 const std::vector<std::string>& keys)
    : collation_(std::move(collation)) {
    for (const std::string& key : keys) {
        KeyBlock& block = NextBlock();
        block.bytes += key;
        block.ends.push_back(static_cast<std::uint32_t>(block.bytes.size()));
        ++size_;
    }
    Order();
}

WordSearchIndex::WordSearchIndex(std::shared_ptr<const text::Collation> collation,
                                 std::vector<KeyBlock> blocks)
    : collation_(std::move(collation)), blocks_(std::move(blocks)) {
    for (std::size_t i = 0; i < blocks_.size(); ++i) {
        const std::size_t rows = blocks_[i].ends.size();
        if (rows > kBlockRows || (rows < kBlockRows && i + 1 < blocks_.size()))
            throw std::invalid_argument("Sort key blocks of the wrong size");
        size_ += rows;
    }
    Order();
}

WordSearchIndex::KeyBlock& WordSearchIndex::NextBlock() {
    if (blocks_.empty() || blocks_.back().ends.size() == kBlockRows) {
        blocks_.emplace_back();
        blocks_.back().ends.reserve(kBlockRows);
    }
    return blocks_.back();
}

void WordSearchIndex::Order() {
    // An engine that keeps its words sorted may sort them by another field than the one the
    // list shows (a romanisation, say); bisecting such a list would miss words that are there.
    bool ascending = true;
    for (std::size_t row = 1; row < size() && ascending; ++row)
        ascending = key(row - 1) <= key(row);
    if (ascending) return;
    order_.resize(size());
    std::iota(order_.begin(), order_.end(), std::uint32_t{0});
    std::stable_sort(order_.begin(), order_.end(),
                     [this](std::uint32_t a, std::uint32_t b) { return key(a) < key(b); });
}

std::string_view WordSearchIndex::key(std::size_t row) const {
    const KeyBlock& block = blocks_[row / kBlockRows];
    const std::size_t i = row % kBlockRows;
    const std::uint32_t start = i == 0 ? 0 : block.ends[i - 1];
    return {block.bytes.data() + start, block.ends[i] - start};
}

// ---------------------------------------------------------------------------------------------
// Sort keys made beside the reading

/// A block of consecutive rows: their names end to end, then their keys.
struct SortKeyBuilder::Chunk {
    std::u16string names;
    std::vector<std::uint32_t> nameEnds;
    WordSearchIndex::KeyBlock keys;
};

/// What the workers share with the reader.
struct SortKeyBuilder::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Chunk*> queue;
    /// Chunks queued or being keyed.
    std::size_t unfinished = 0;
    bool stopping = false;
    std::exception_ptr error;
    std::vector<std::thread> workers;
};

namespace {

// Rows per chunk: enough that handing one over costs nothing beside its keys, few enough that
// the last one, keyed after the reading ends, takes well under a millisecond.
constexpr std::size_t kChunkRows = WordSearchIndex::kBlockRows;

}  // namespace

SortKeyBuilder::SortKeyBuilder(std::shared_ptr<const text::Collation> collation)
    : collation_(std::move(collation)), shared_(std::make_unique<Shared>()) {}

SortKeyBuilder::~SortKeyBuilder() {
    Stop();
}

void SortKeyBuilder::Stop() {
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->stopping = true;
        shared_->queue.clear();
    }
    shared_->changed.notify_all();
    for (std::thread& worker : shared_->workers) worker.join();
    shared_->workers.clear();
}

std::u16string& SortKeyBuilder::BeginName() {
    if (!open_) {
        open_ = std::make_unique<Chunk>();
        open_->nameEnds.reserve(kChunkRows);
        // Room for words of a typical length; longer ones grow it once or twice.
        open_->names.reserve(kChunkRows * 12);
    }
    return open_->names;
}

void SortKeyBuilder::EndName() {
    BeginName();
    open_->nameEnds.push_back(static_cast<std::uint32_t>(open_->names.size()));
    ++rows_;
    if (open_->nameEnds.size() == kChunkRows) Queue(std::move(open_));
}

void SortKeyBuilder::Add(std::u16string_view name) {
    BeginName() += name;
    EndName();
}

void SortKeyBuilder::Queue(std::unique_ptr<Chunk> chunk) {
    Chunk* queued = chunk.get();
    chunks_.push_back(std::move(chunk));
    {
        const std::lock_guard lock(shared_->mutex);
        shared_->queue.push_back(queued);
        ++shared_->unfinished;
    }
    shared_->changed.notify_one();
    if (shared_->workers.empty()) {
        // One worker: the collation keys a name faster than the engine gives the next one, and
        // more threads only take turns from the reader where the machine is busy. Whatever the
        // worker has not reached when the reading ends, the reader keys itself.
        shared_->workers.emplace_back([this] { Work(); });
    }
}

void SortKeyBuilder::Key(Chunk& chunk) const {
    WordSearchIndex::KeyBlock& keys = chunk.keys;
    keys.bytes.reserve(chunk.names.size() * 3);
    keys.ends.reserve(chunk.nameEnds.size());
    std::uint32_t start = 0;
    const std::u16string_view names(chunk.names);
    for (const std::uint32_t end : chunk.nameEnds) {
        collation_->appendSortKey(names.substr(start, end - start), keys.bytes);
        keys.ends.push_back(static_cast<std::uint32_t>(keys.bytes.size()));
        start = end;
    }
    // The names served their purpose; the rows keep their own copies once read.
    chunk.names = {};
    chunk.nameEnds = {};
}

bool SortKeyBuilder::KeyNextQueued() {
    Chunk* chunk = nullptr;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock,
                              [this] { return shared_->stopping || !shared_->queue.empty(); });
        if (shared_->stopping) return false;
        chunk = shared_->queue.front();
        shared_->queue.pop_front();
    }
    std::exception_ptr error;
    try {
        Key(*chunk);
    } catch (...) {
        error = std::current_exception();
    }
    {
        const std::lock_guard lock(shared_->mutex);
        if (error && !shared_->error) shared_->error = error;
        --shared_->unfinished;
    }
    shared_->changed.notify_all();
    return true;
}

void SortKeyBuilder::Work() {
    while (KeyNextQueued()) {
    }
}

std::shared_ptr<const WordSearchIndex> SortKeyBuilder::Finish() {
    if (open_ && !open_->nameEnds.empty()) {
        if (shared_->workers.empty()) {
            // A short list: handing it over would cost more than keying it here.
            Key(*open_);
            chunks_.push_back(std::move(open_));
        } else {
            Queue(std::move(open_));
        }
    }
    open_.reset();
    // The reader helps with what is still queued, then waits for the chunks being keyed.
    for (;;) {
        Chunk* chunk = nullptr;
        {
            const std::lock_guard lock(shared_->mutex);
            if (shared_->queue.empty()) break;
            chunk = shared_->queue.back();
            shared_->queue.pop_back();
        }
        std::exception_ptr error;
        try {
            Key(*chunk);
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard lock(shared_->mutex);
        if (error && !shared_->error) shared_->error = error;
        --shared_->unfinished;
    }
    std::exception_ptr error;
    {
        std::unique_lock lock(shared_->mutex);
        shared_->changed.wait(lock, [this] { return shared_->unfinished == 0; });
        error = shared_->error;
    }
    Stop();
    if (error) std::rethrow_exception(error);

    std::vector<WordSearchIndex::KeyBlock> blocks;
    blocks.reserve(chunks_.size());
    for (const auto& chunk : chunks_) blocks.push_back(std::move(chunk->keys));
    chunks_.clear();
    rows_ = 0;
    return std::make_shared<const WordSearchIndex>(collation_, std::move(blocks));
}

SearchResult FindFirstNotLess(const WordSearchIndex& index, const QString& text,
                              const std::function<bool()>& stop) {
    const std::string key = index.collation().sortKey(std::u16string_view(
        reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())));
    std::size_t low = 0;
    std::size_t high = index.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (index.key(index.rowAt(middle)) < key) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (stop && stop()) return {};
    if (low == index.size()) return {};
    const std::size_t row = index.rowAt(low);
    return {static_cast<int>(row), index.key(row) == key};
}

void TMyThread::SetSearch(std::shared_ptr<const WordSearchIndex> index, const QString& text) {
    index_ = std::move(index);
    text_ = text;
}

void TMyThread::run() {
    result_ = {};
    if (!index_) return;
    result_ = FindFirstNotLess(*index_, text_, [this] { return isInterruptionRequested(); });
}

// ---------------------------------------------------------------------------------------------
// Model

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
        preparedKeys_ = std::make_unique<SortKeyBuilder>(collation_ ? collation_ : userCollation());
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
                collation_ ? collation_ : userCollation(), std::vector<std::string>{});
        }
        preparedKeys_.reset();
    }
    return index_;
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
        case NameRole:
            return Record(index.row()).name;
        case WordIndexRole:
            return Record(index.row()).index;
        case TypeRole:
            return Kind(index.row()).type;
        case CommonRole:
            return Kind(index.row()).common;
        default:
            return {};
    }
}

}  // namespace parlan::desktop
