// The word list's comparison locale, its index of sort keys and the search over it.

#include "desktop/wordlist/WordSearch.h"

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

namespace parlan::desktop {

// ---------------------------------------------------------------------------------------------
// Comparison locale

namespace {

// Numeric language identifiers (LCIDs, as the engines report a language's locale) of the
// languages users conjugate most, and their ICU locales.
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
    KeyTaken(*chunk);
    shared_->changed.notify_all();
    return true;
}

void SortKeyBuilder::KeyTaken(Chunk& chunk) {
    // A failure is kept for the reader, which rethrows it when it finishes the index.
    std::exception_ptr error;
    try {
        Key(chunk);
    } catch (...) {
        error = std::current_exception();
    }
    const std::lock_guard lock(shared_->mutex);
    if (error && !shared_->error) shared_->error = error;
    --shared_->unfinished;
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
        KeyTaken(*chunk);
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

}  // namespace parlan::desktop
