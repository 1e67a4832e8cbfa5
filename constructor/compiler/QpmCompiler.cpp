// Compiles a project source file into a QPM file: pictures first, then every page compressed
// into a storage per word, then the lists the reader finds them by, verified before the file
// replaces the last one.
#include "constructor/compiler/QpmCompiler.h"

#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <numeric>
#include <optional>
#include <thread>
#include <unordered_set>

#include "constructor/project/ProjectFile.h"
#include "engine/qpm/reader/qpm.h"
#include "engine/qpm/reader/qpm_writer.h"
#include "platform/files/atomic_file.h"
#include "platform/files/regular_file.h"
#include "platform/storage/compound_file_stream_writer.h"
#include "platform/storage/compound_file_writer.h"
#include "platform/storage/element_name.h"
#include "platform/text/ascii.h"
#include "platform/text/collation.h"
#include "platform/text/convert.h"
#include "platform/text/text_lines.h"
#include "platform/text/utf.h"

namespace parlan::constructor {

namespace {

namespace fs = std::filesystem;

// Whether text holds pattern (ASCII) without regard to case, from position from on.
bool containsNoCase(std::u16string_view text, std::u16string_view pattern) {
    if (pattern.size() > text.size()) return false;
    for (std::size_t i = 0; i + pattern.size() <= text.size(); ++i) {
        if (text::asciiUpper(text[i]) != pattern[0]) continue;
        if (text::asciiEqualNoCase(text.substr(i, pattern.size()), pattern)) return true;
    }
    return false;
}

bool startsWithNoCase(std::u16string_view text, std::u16string_view prefix) {
    return text.size() >= prefix.size() &&
           text::asciiEqualNoCase(text.substr(0, prefix.size()), prefix);
}

std::u16string replaceAll(std::u16string_view text, std::u16string_view from,
                          std::u16string_view to) {
    if (from.empty()) return std::u16string(text);
    std::u16string out;
    std::size_t start = 0;
    for (std::size_t at = text.find(from); at != std::u16string_view::npos;
         at = text.find(from, start)) {
        out.append(text.substr(start, at - start)).append(to);
        start = at + from.size();
    }
    out.append(text.substr(start));
    return out;
}

std::u16string removeFirst(std::u16string_view text, std::u16string_view what) {
    const std::size_t at = text.find(what);
    if (at == std::u16string_view::npos) return std::u16string(text);
    std::u16string out(text.substr(0, at));
    out.append(text.substr(at + what.size()));
    return out;
}

// The text split before every "<": the text before the first one, then one piece per tag.
std::vector<std::u16string_view> splitBeforeTags(std::u16string_view html) {
    std::vector<std::u16string_view> pieces;
    std::size_t start = 0;
    for (std::size_t at = html.find(u'<', 1); at != std::u16string_view::npos;
         at = html.find(u'<', at + 1)) {
        pieces.push_back(html.substr(start, at - start));
        start = at;
    }
    pieces.push_back(html.substr(start));
    return pieces;
}

bool isPictureTag(std::u16string_view piece) {
    return startsWithNoCase(piece, u"<IMG") || startsWithNoCase(piece, u"<EMBED");
}

// Whether the text holds "<IMG" or "<EMBED" in any letter case: every such text starts at a "<".
// Every line of a large project passes through here, most of them markup without a picture, so
// eight units at a time are looked at for a "<" followed by an I or an E, before any comparison.
bool mentionsPicture(std::u16string_view text) {
    const std::size_t n = text.size();
    const char16_t* const p = text.data();
    std::size_t at = 0;
#if defined(__SSE2__)
    const __m128i open = _mm_set1_epi16(u'<');
    const __m128i small = _mm_set1_epi16(0x20);  // ASCII letters in small case
    const __m128i i = _mm_set1_epi16(u'i');
    const __m128i e = _mm_set1_epi16(u'e');
    for (; at + 9 <= n; at += 8) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at));
        const __m128i next =
            _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + at + 1)), small);
        const __m128i letter = _mm_or_si128(_mm_cmpeq_epi16(next, i), _mm_cmpeq_epi16(next, e));
        if (_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi16(here, open), letter)) == 0) continue;
        for (std::size_t k = at; k < at + 8; ++k)
            if (p[k] == u'<' && isPictureTag(text.substr(k))) return true;
    }
#endif
    for (; at + 1 < n; ++at) {
        if (p[at] != u'<') continue;
        const char16_t next = p[at + 1] | 0x20;
        if ((next == u'i' || next == u'e') && isPictureTag(text.substr(at))) return true;
    }
    return false;
}

// The text after the last "\", ":" or "/": paths in old projects may be written either way.
std::u16string_view fileNameOf(std::u16string_view path) {
    const std::size_t cut = path.find_last_of(u"\\:/");
    return cut == std::u16string_view::npos ? path : path.substr(cut + 1);
}

// A text from the project as a message quotes it.
std::string inQuotes(std::u16string_view text) {
    return "\"" + text::toUtf8(text) + "\"";
}

// Whether the bytes begin as a picture file that a page can show: GIF, PNG, JPEG or a bitmap
// (BMP). Only such files go into a QPM file: whoever opens it gets every stored picture
// written to disk, so a page must not be able to carry any other file of the author's along.
bool isPictureData(std::span<const std::uint8_t> b) {
    const auto starts = [b](std::initializer_list<std::uint8_t> sig) {
        return b.size() >= sig.size() && std::equal(sig.begin(), sig.end(), b.begin());
    };
    if (starts({'G', 'I', 'F', '8', '7', 'a'}) || starts({'G', 'I', 'F', '8', '9', 'a'}))
        return true;
    if (starts({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A})) return true;
    if (starts({0xFF, 0xD8, 0xFF})) return true;
    // "BM" alone begins too many texts: the bitmap's own header must follow with a known size.
    if (starts({'B', 'M'}) && b.size() >= 18) {
        const std::uint32_t header =
            b[14] | (b[15] << 8) | (b[16] << 16) | (static_cast<std::uint32_t>(b[17]) << 24);
        for (const std::uint32_t known : {12u, 40u, 52u, 56u, 64u, 108u, 124u})
            if (header == known) return true;
    }
    return false;
}

constexpr std::size_t kPictureSignatureBytes = 18;

// An open descriptor, closed on every way out.
struct FileDescriptor {
    int fd;
    ~FileDescriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Opens path for reading when it is a regular file: nothing else (folders, devices, pipes) can
// be a picture, and a pipe must not hold the compilation up. Answers -1 with errno set.
int openPictureFile(const std::string& path) {
    try {
        return files::openRegularFile(path);
    } catch (const files::FileError& failure) {
        errno = failure.error();
    } catch (const files::NotRegularFileError&) {
        errno = EINVAL;
    }
    return -1;
}

// Reads up to count bytes; fewer only at the end of the file.
bool readUpTo(int fd, std::vector<std::uint8_t>& out, std::size_t count) {
    std::size_t have = out.size();
    out.resize(have + count);
    while (count > 0) {
        const ssize_t got = ::read(fd, out.data() + have, count);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return false;
        if (got == 0) break;
        have += static_cast<std::size_t>(got);
        count -= static_cast<std::size_t>(got);
    }
    out.resize(have);
    return true;
}

enum class PictureFile { Missing, NotPicture, Picture };

PictureFile checkPictureFile(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return PictureFile::Missing;
    const FileDescriptor file{openPictureFile(path)};
    if (file.fd < 0) return PictureFile::NotPicture;
    std::vector<std::uint8_t> head;
    if (!readUpTo(file.fd, head, kPictureSignatureBytes)) return PictureFile::NotPicture;
    return isPictureData(head) ? PictureFile::Picture : PictureFile::NotPicture;
}

// The whole picture file, checked again as it is read: it may have changed since the pages
// were checked.
std::vector<std::uint8_t> readPictureFile(const std::string& path) {
    const FileDescriptor file{openPictureFile(path)};
    if (file.fd < 0)
        throw CompileError("Cannot open the picture \"" + path + "\". " + std::strerror(errno));
    std::vector<std::uint8_t> bytes;
    for (;;) {
        const std::size_t before = bytes.size();
        if (!readUpTo(file.fd, bytes, std::size_t{1} << 16))
            throw CompileError("Cannot read the picture \"" + path + "\". " + std::strerror(errno));
        if (bytes.size() - before < (std::size_t{1} << 16)) break;
    }
    if (!isPictureData(bytes))
        throw CompileError("The file \"" + path + "\" is not a picture file.");
    return bytes;
}

// Where the SRC value begins in a picture tag, as qpm::SrcValue finds it.
std::size_t srcValueStart(std::u16string_view piece) {
    constexpr std::u16string_view kSrc = u"SRC=\"";
    for (std::size_t i = 0; i + kSrc.size() <= piece.size(); ++i)
        if (text::asciiEqualNoCase(piece.substr(i, kSrc.size()), kSrc)) return i + kSrc.size();
    return std::u16string_view::npos;
}

// The picture list's order: the shared comparison, then code units, so paths that differ only
// in case (two files here) have a fixed order too.
bool pictureLess(std::u16string_view a, std::u16string_view b) {
    const int c = text::compareText(a, b);
    return c != 0 ? c < 0 : a < b;
}

// What tells one file from another: device and inode, so that links to a file share its
// stream; a path that cannot be looked at stands for itself.
std::string fileKey(std::u16string_view path) {
    const std::string utf8 = text::toUtf8(path);
    struct stat info {};
    if (::stat(utf8.c_str(), &info) == 0)
        return std::to_string(info.st_dev) + ":" + std::to_string(info.st_ino);
    return "path:" + utf8;
}

class StreamingOutput final : public QpmOutput {
public:
    explicit StreamingOutput(const std::string& path) : writer_(path) {}
    void CreateImages() override {
        images_ = writer_.openOrCreateStorage(Writer::kRoot, u"_images");
    }
    void WriteImage(std::u16string_view name, std::span<const std::uint8_t> bytes) override {
        writer_.writeStream(images_, name, bytes);
    }
    void WriteStream(std::u16string_view storage, std::u16string_view name,
                     std::span<const std::uint8_t> bytes) override {
        // A word's pages come one after another: its storage is looked up once for them all.
        // Only the very same name is taken as the same storage; another spelling of it is looked
        // up, as the writer compares names without regard to case.
        if (storage.empty()) {
            lastStorage_.reset();  // the stream may take a storage's name
            writer_.writeStream(Writer::kRoot, name, bytes);
            return;
        }
        if (!lastStorage_ || storage != lastStorageName_) {
            lastStorage_.reset();
            lastStorageName_ = storage;
            lastStorage_ = writer_.openOrCreateStorage(Writer::kRoot, storage);
        }
        writer_.writeStream(*lastStorage_, name, bytes);
    }
    void Commit(const std::function<void(const std::string&)>& check) override {
        writer_.commit([&check](const fs::path& written) { check(written.string()); });
    }

private:
    using Writer = storage::CompoundFileStreamWriter;
    Writer writer_;
    Writer::StorageId images_ = Writer::kRoot;
    std::optional<Writer::StorageId> lastStorage_;
    std::u16string lastStorageName_;
};

class InMemoryOutput final : public QpmOutput {
public:
    explicit InMemoryOutput(std::string path) : path_(std::move(path)) {}
    void CreateImages() override { file_.root().openOrCreateStorage(u"_images"); }
    void WriteImage(std::u16string_view name, std::span<const std::uint8_t> bytes) override {
        file_.root()
            .openOrCreateStorage(u"_images")
            .writeStream(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void WriteStream(std::u16string_view storage, std::u16string_view name,
                     std::span<const std::uint8_t> bytes) override {
        storage::StorageBuilder parent =
            storage.empty() ? file_.root() : file_.root().openOrCreateStorage(storage);
        parent.writeStream(name, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    }
    void Commit(const std::function<void(const std::string&)>& check) override {
        file_.commit(path_, {}, [&check](const fs::path& written) { check(written.string()); });
    }

private:
    std::string path_;
    storage::CompoundFileWriter file_;
};

}  // namespace

// Compressors kept for every page: setting up zlib at level 9 costs more than compressing a
// page. Resetting one clears its hash table, whose size the memory level sets (2^(level+7)
// entries): at the default that is 64 KB cleared for a page of one or two, most of the work of a
// large project. So each page goes through a compressor whose table suits its size; the level
// stays 9 and the stream inflates to the same bytes.
struct TQpmCompiler::Deflater {
    static constexpr int kMinMemLevel = 2;
    static constexpr int kMaxMemLevel = 8;  // zlib's default, for anything large

    Deflater() = default;
    ~Deflater() {
        for (z_stream& stream : streams)
            if (stream.state) deflateEnd(&stream);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // The smallest memory level whose table has an entry per input byte, at least the minimum.
    static int MemLevelFor(std::size_t bytes) {
        int level = kMinMemLevel;
        while (level < kMaxMemLevel && (std::size_t{1} << (level + 7)) < bytes) ++level;
        return level;
    }

    const std::vector<std::uint8_t>& Compress(std::span<const std::uint8_t> bytes) {
        Compress(bytes, out);
        return out;
    }

    void Compress(std::span<const std::uint8_t> bytes, std::vector<std::uint8_t>& into) {
        z_stream& stream = streams[static_cast<std::size_t>(MemLevelFor(bytes.size()))];
        if (!stream.state) {
            if (deflateInit2(&stream, 9, Z_DEFLATED, MAX_WBITS, MemLevelFor(bytes.size()),
                             Z_DEFAULT_STRATEGY) != Z_OK)
                throw CompileError("Cannot start the compressor.");
        } else {
            deflateReset(&stream);
        }
        into.resize(deflateBound(&stream, static_cast<uLong>(bytes.size())));
        stream.next_in = const_cast<Bytef*>(bytes.data());
        stream.avail_in = static_cast<uInt>(bytes.size());
        stream.next_out = into.data();
        stream.avail_out = static_cast<uInt>(into.size());
        if (deflate(&stream, Z_FINISH) != Z_STREAM_END)
            throw CompileError("Cannot compress a stream.");
        into.resize(stream.total_out);
    }

    std::array<z_stream, kMaxMemLevel + 1> streams{};
    std::vector<std::uint8_t> out;
};

namespace {

// Frees a container's storage: assigning {} would pick the initializer-list assignment, which
// keeps the capacity.
template <class Container>
void freeAll(Container& container) {
    Container().swap(container);
}

// Returns memory freed in bulk to the system: a large compilation frees lists of hundreds of
// thousands of entries between its steps, which the allocator would otherwise keep resident
// while the next step grows its own.
void giveBackFreedMemory() {
    ::malloc_trim(0);
}

// The cores this process may run on: a compilation started on part of the machine keeps to it.
unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0)
        return static_cast<unsigned>(CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

// Pages travel in batches: the compiling thread fills one while it reads the source, the
// compressors take whole batches, and the writing thread writes them in the order they were
// handed over, so the file is the same however many compressors there are. The compiling thread
// only reads, checks and hands over; it waits only when so many batches are under way that
// memory would grow.
class TQpmCompiler::PagePipeline {
public:
    struct Page {
        std::u16string storage;
        std::u16string stream;
        std::u16string text;                // the page's one line, when oneLine
        std::vector<std::u16string> lines;  // otherwise its lines
        bool oneLine = true;
        std::size_t textBytes = 0;  // of the text stream: the mark, then each line and CR LF
        std::vector<std::uint8_t> compressed;
    };

    PagePipeline(QpmOutput& output, unsigned compressors)
        : output_(output), maxBatches_(4 * std::size_t{compressors} + 4) {
        try {
            threads_.reserve(compressors + 1);
            for (unsigned i = 0; i < compressors; ++i)
                threads_.emplace_back([this] { CompressBatches(); });
            threads_.emplace_back([this] { WriteBatches(); });
        } catch (...) {
            Stop();
            throw;
        }
    }
    PagePipeline(const PagePipeline&) = delete;
    PagePipeline& operator=(const PagePipeline&) = delete;
    ~PagePipeline() { Stop(); }

    /// Hands a page over; throws what failed in the pipeline so far.
    void Add(Page page) {
        if (!filling_) {
            filling_ = std::make_unique<Batch>();
            filling_->pages.reserve(kBatchPages);
        }
        filling_->bytes += page.textBytes;
        filling_->pages.push_back(std::move(page));
        if (filling_->pages.size() >= kBatchPages || filling_->bytes >= kBatchBytes) Submit();
    }

    /// Waits until every page handed over is written; throws the first failure.
    void Finish() {
        if (const std::exception_ptr failure = Settle()) std::rethrow_exception(failure);
    }

    /// Waits until every page handed over is written or dropped after a failure, and answers
    /// the first failure: it belongs to a page before any the compiling thread meets later.
    std::exception_ptr Settle() {
        if (filling_ && !filling_->pages.empty()) {
            try {
                Submit();
            } catch (...) {
                // The failure is kept; the page that met it comes first.
            }
        }
        filling_.reset();
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return inOrder_.empty(); });
        return failure_;
    }

private:
    static constexpr std::size_t kBatchPages = 128;
    static constexpr std::size_t kBatchBytes = std::size_t{1} << 20;

    struct Batch {
        std::vector<Page> pages;
        std::size_t bytes = 0;
        bool compressed = false;
        std::exception_ptr failure;
    };

    void Submit() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return failure_ || inOrder_.size() < maxBatches_; });
        if (failure_) std::rethrow_exception(failure_);
        toCompress_.push_back(filling_.get());
        inOrder_.push_back(std::move(filling_));
        lock.unlock();
        changed_.notify_all();
    }

    void Stop() {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        threads_.clear();
    }

    // The text stream of a page, as qpm::EncodeTextStream writes its lines.
    static void Encode(const Page& page, std::vector<std::uint8_t>& bytes) {
        bytes.resize(page.textBytes);
        std::uint8_t* out = bytes.data();
        *out++ = 0xFF;
        *out++ = 0xFE;
        const auto put = [&out](std::u16string_view line) {
            for (const char16_t c : line) {
                *out++ = static_cast<std::uint8_t>(c);
                *out++ = static_cast<std::uint8_t>(c >> 8);
            }
            *out++ = '\r';
            *out++ = 0;
            *out++ = '\n';
            *out++ = 0;
        };
        if (page.oneLine) {
            put(page.text);
        } else {
            for (const std::u16string& line : page.lines) put(line);
        }
        if (out != bytes.data() + bytes.size()) throw CompileError("A page changed its size.");
    }

    void CompressBatches() {
        ::pthread_setname_np(::pthread_self(), "qpm compress");
        Deflater deflater;
        std::vector<std::uint8_t> text;
        std::vector<std::uint8_t> packed;
        for (;;) {
            Batch* batch = nullptr;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return stopping_ || !toCompress_.empty(); });
                if (stopping_) return;
                batch = toCompress_.front();
                toCompress_.pop_front();
                if (failure_) batch->pages.clear();  // nothing more is written
            }
            try {
                for (Page& page : batch->pages) {
                    Encode(page, text);
                    deflater.Compress(text, packed);
                    page.compressed.assign(packed.begin(), packed.end());
                    freeAll(page.text);
                    freeAll(page.lines);
                }
            } catch (...) {
                batch->failure = std::current_exception();
            }
            {
                const std::lock_guard lock(mutex_);
                batch->compressed = true;
            }
            changed_.notify_all();
        }
    }

    void WriteBatches() {
        ::pthread_setname_np(::pthread_self(), "qpm write");
        for (;;) {
            Batch* batch = nullptr;
            bool write = false;
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] {
                    return stopping_ || (!inOrder_.empty() && inOrder_.front()->compressed);
                });
                if (stopping_) return;
                batch = inOrder_.front().get();
                if (batch->failure && !failure_) failure_ = batch->failure;
                write = !failure_;
            }
            std::exception_ptr failure;
            if (write) {
                try {
                    for (const Page& page : batch->pages)
                        output_.WriteStream(page.storage, page.stream, page.compressed);
                } catch (...) {
                    failure = std::current_exception();
                }
            }
            std::unique_ptr<Batch> done;
            {
                const std::lock_guard lock(mutex_);
                if (failure && !failure_) failure_ = failure;
                done = std::move(inOrder_.front());
                inOrder_.pop_front();
            }
            changed_.notify_all();
        }
    }

    QpmOutput& output_;
    const std::size_t maxBatches_;
    std::unique_ptr<Batch> filling_;  // the compiling thread's alone
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<Batch>> inOrder_;  // handed over and not yet written
    std::deque<Batch*> toCompress_;
    bool stopping_ = false;
    std::exception_ptr failure_;  // the first, in the order of the pages
    std::vector<std::jthread> threads_;
};

void TPictureList::Add(std::u16string path) {
    if (files_.contains(path)) return;
    std::string key = fileKey(path);
    files_.emplace(path, key);
    const auto [first, isNew] = first_.try_emplace(std::move(key), path);
    if (!isNew) {
        if (!pictureLess(path, first->second)) return;
        paths_.erase(std::lower_bound(paths_.begin(), paths_.end(), first->second, pictureLess));
        first->second = path;
    }
    paths_.insert(std::lower_bound(paths_.begin(), paths_.end(), path, pictureLess),
                  std::move(path));
}

std::optional<std::size_t> TPictureList::IndexOf(std::u16string_view path) const {
    const auto file = files_.find(path);
    if (file == files_.end()) return std::nullopt;
    const std::u16string& listed = first_.at(file->second);
    return static_cast<std::size_t>(
        std::lower_bound(paths_.begin(), paths_.end(), listed, pictureLess) - paths_.begin());
}

std::u16string TPictureList::StreamName(std::size_t j) const {
    const std::u16string_view name = fileNameOf(paths_.at(j));
    const std::size_t dot = name.rfind(u'.');
    return u"lexmon5qpm" + IntToStr(static_cast<std::int64_t>(j)) +
           std::u16string(dot == std::u16string_view::npos ? std::u16string_view()
                                                           : name.substr(dot));
}

TQpmCompiler::TQpmCompiler(LogFunction log, QpmOutputKind output)
    : log_(std::move(log)), outputKind_(output) {}

TQpmCompiler::~TQpmCompiler() = default;

namespace {

// Characters that show as nothing, or break a line, in the word lists that show a word.
bool isControl(char16_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

// Blanks of every width: a word typed with one before or after it looks like the word without,
// and a user who types the word he sees is told it cannot be conjugated.
bool isBlank(char16_t c) {
    return c == u' ' || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B) || c == 0x202F ||
           c == 0x205F || c == 0x3000 || c == 0xFEFF;
}

}  // namespace

std::string QpmWordProblem(std::u16string_view word) {
    if (std::any_of(word.begin(), word.end(), isControl))
        return "a word cannot contain control characters (such as a tab or a line break)";
    if (!word.empty() && (isBlank(word.front()) || isBlank(word.back())))
        return "a word cannot begin or end with a blank";
    if (std::string problem = storage::elementNameProblem(word); !problem.empty()) return problem;
    if (word.find(u'=') != std::u16string_view::npos) return "a word cannot contain =";
    return {};
}

void TQpmCompiler::Log(std::u16string_view line) const {
    if (log_) log_(line);
}

void TQpmCompiler::Progress(const TSourceLines& lines, int pass) const {
    if (!progress_) return;
    const std::uint64_t done = static_cast<std::uint64_t>(pass) * sourceBytes_ +
                               std::min(lines.BytesTaken(), sourceBytes_);
    if (!progress_(done, 2 * sourceBytes_)) throw CompileCancelled();
}

std::int32_t TQpmCompiler::NumberPrefix(std::u16string_view line) {
    const std::size_t colon = line.find(u':');
    if (colon == std::u16string_view::npos) return -1;
    return TryStrToInt(line.substr(0, colon)).value_or(-1);
}

namespace {

// Only a full path names a file: a relative one would depend on where the program was started,
// which the author cannot see.
PictureFile classifyPicture(std::u16string_view path) {
    if (path.empty() || path.front() != u'/') return PictureFile::Missing;
    return checkPictureFile(text::toUtf8(path));
}

}  // namespace

bool TQpmCompiler::UsablePicture(std::u16string_view path) const {
    const PictureFile kind = classifyPicture(path);
    if (kind == PictureFile::NotPicture) Log(u"\tNot a picture file: " + std::u16string(path));
    return kind == PictureFile::Picture;
}

void TQpmCompiler::NoteOutsideProject(std::u16string_view path) const {
    // A page may point anywhere the author can read: what comes from outside the project's
    // folder is named in full, links resolved, so the author sees what goes into the file.
    std::error_code error;
    const fs::path real = fs::canonical(fs::path(text::toUtf8(path)), error);
    if (error) return;
    const std::string full = real.string();
    if (projectRealFolder_.empty() || !full.starts_with(projectRealFolder_))
        Log(u"\tPicture from outside the project folder: " + text::toUtf16(full));
}

std::pair<std::u16string, std::u16string> TQpmCompiler::CheckImageTag(std::u16string_view piece) {
    if (!containsNoCase(piece, u"SRC=\"")) return {std::u16string(piece), {}};
    const std::u16string value = qpm::SrcValue(piece);
    // The markup writes characters such as "&" as references: the path is what they stand for.
    const std::u16string path = qpm::DecodeCharacterReferences(value);
    const PictureFile direct = classifyPicture(path);
    if (direct == PictureFile::Picture) {
        Log(u"\t" + path);
        NoteOutsideProject(path);
        return {std::u16string(piece), path};
    }
    Log(u"\tERROR: " + path);
    if (direct == PictureFile::NotPicture) Log(u"\tNot a picture file: " + path);
    const auto found = [&](const std::u16string& candidate) {
        Log(u"\tShould be: " + candidate);
        NoteOutsideProject(candidate);
        if (autoCorrect_) Log(u"\tCorrected");
        return std::pair{replaceAll(piece, value, qpm::EncodeAttribute(candidate)), candidate};
    };
    std::u16string candidate = path;
    if (qpm::IsFileUrl(path)) {
        candidate = qpm::FileUrlPath(path);
        if (UsablePicture(candidate)) return found(candidate);
    }
    const std::u16string beside = projectFolder_ + std::u16string(fileNameOf(candidate));
    if (beside != path && beside != candidate && UsablePicture(beside)) return found(beside);
    Log(u"\tFATAL ERROR");
    return {std::u16string(piece), {}};
}

void TQpmCompiler::CheckPictures(const std::string& source, std::optional<TSourceLines>& lines,
                                 TPictureList& pictures) {
    Log(u"Checking pictures");
    lines.emplace(source);
    std::u16string line;
    while (lines->Next(line)) {
        Progress(*lines, 0);
        if (!mentionsPicture(line) || !containsNoCase(line, u":<HTML")) continue;
        std::u16string fixedLine;
        bool changed = false;
        for (const std::u16string_view piece : splitBeforeTags(line)) {
            if (!isPictureTag(piece)) {
                fixedLine.append(piece);
                continue;
            }
            auto [fixed, path] = CheckImageTag(piece);
            changed = changed || fixed != piece;
            fixedLine.append(fixed);
            if (!path.empty()) pictures.Add(std::move(path));
        }
        if (autoCorrect_ && changed) lines->Replace(lines->Index(), std::move(fixedLine));
    }
    lines->Rewind();
}

std::u16string TQpmCompiler::MapImagesToStreams(std::u16string_view html,
                                                const TPictureList& pictures) {
    if (!mentionsPicture(html)) return std::u16string(html);
    std::u16string out;
    out.reserve(html.size());
    for (const std::u16string_view piece : splitBeforeTags(html)) {
        // A piece holds one "<" at most, at its start. Only the whole SRC value is mapped, and
        // only to the picture it names: a path that begins another (a.png, a.png.png) or
        // differs from it in case must not take that one's stream.
        const std::size_t start = isPictureTag(piece) ? srcValueStart(piece) : piece.npos;
        const std::u16string value = start == piece.npos ? std::u16string() : qpm::SrcValue(piece);
        const std::optional<std::size_t> j =
            value.empty() ? std::nullopt : pictures.IndexOf(qpm::ReferencedPath(value));
        if (!j) {
            out.append(piece);
            continue;
        }
        out.append(piece.substr(0, start))
            .append(pictures.StreamName(*j))
            .append(piece.substr(start + value.size()));
    }
    return out;
}

unsigned TQpmCompiler::CompressThreads() const {
    return compressThreads_ ? compressThreads_ : usableCores();
}

QpmOutput& TQpmCompiler::Output() const {
    if (!output_ || !deflater_) throw CompileError("No QPM file is being written.");
    return *output_;
}

void TQpmCompiler::WriteImages(const TPictureList& pictures) {
    Output().CreateImages();
    for (std::size_t j = 0; j < pictures.Paths().size(); ++j) {
        const std::u16string& path = pictures.Paths()[j];
        const std::u16string name = pictures.StreamName(j);
        // The name is ours but ends in the picture file's extension.
        if (const std::string problem = storage::elementNameProblem(name); !problem.empty())
            throw CompileError("The picture " + inQuotes(path) + " cannot be stored as " +
                               inQuotes(name) + ": " + problem + ".");
        Output().WriteImage(name, readPictureFile(text::toUtf8(path)));
    }
}

namespace {

std::string megabytes(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MB";
}

// The reader refuses a file past its limits; so that the author learns it here, with the
// stream named, and not from a file that will not open, nothing past them is written.
void checkStreamLimits(std::u16string_view storage, std::u16string_view stream,
                       std::size_t lineCount, std::size_t bytes) {
    const std::string name =
        storage.empty() ? inQuotes(stream) : "of the word " + inQuotes(storage);
    if (storage.empty() && lineCount > qpm::kMaxListLines)
        throw CompileError("The list " + name + " has more than " +
                           std::to_string(qpm::kMaxListLines) +
                           " lines, more than a QPM file can hold.");
    const std::size_t limit = storage.empty() ? qpm::kMaxRootStreamBytes : qpm::kMaxPageBytes;
    if (bytes > limit)
        throw CompileError(
            (storage.empty() ? "The list " + name : "The page " + inQuotes(stream) + " " + name) +
            " is larger than the " + megabytes(limit) + " a QPM file can hold.");
}

// What a ".sizes" line adds to that stream, its CR LF included.
std::size_t sizeLineBytes(std::u16string_view storage, std::u16string_view stream,
                          std::size_t count) {
    return 2 * (storage.size() + stream.size() + 2 + std::to_string(count).size() + 2);
}

// Room kept in ".sizes" for the lines of the three root lists, written last.
constexpr std::size_t kRootSizeLines = 3;
constexpr std::size_t kRootSizeLineBytes = 2 * 40;

}  // namespace

void TQpmCompiler::WriteStream(std::u16string_view storage, std::u16string_view stream,
                               const std::vector<std::u16string>& lines, bool compress) {
    if (compress && !storage.empty()) {
        QueuePage(storage, stream, {}, lines, false);
        return;
    }
    // Root streams, and anything else not a page, follow every page handed over so far.
    if (pipeline_) pipeline_->Finish();
    const std::vector<std::uint8_t> text = qpm::EncodeTextStream(lines);
    checkStreamLimits(storage, stream, lines.size(), text.size());
    if (!compress) {
        Output().WriteStream(storage, stream, text);
        return;
    }
    sizesBytes_ += sizeLineBytes(storage, stream, text.size());
    Output().WriteStream(storage, stream, deflater_->Compress(text));
    sizes_.Add(storage, stream, IntToStr(static_cast<std::int64_t>(text.size())));
}

void TQpmCompiler::QueuePage(std::u16string_view storage, std::u16string_view stream,
                             std::u16string text, std::vector<std::u16string> lines, bool oneLine) {
    if (!pipeline_) throw CompileError("No QPM file is being written.");
    // The size of the text stream, known before it is made: the mark, then every line and CR LF.
    std::size_t units = 0;
    if (oneLine) {
        units = text.size() + 2;
    } else {
        for (const std::u16string& line : lines) units += line.size() + 2;
    }
    const std::size_t bytes = 2 + 2 * units;
    checkStreamLimits(storage, stream, oneLine ? 1 : lines.size(), bytes);
    // Every page adds a ".sizes" line; the root lists' lines must still fit after them.
    if (pageCount_ + 1 + kRootSizeLines > qpm::kMaxListLines)
        throw CompileError("The project has more than " +
                           std::to_string(qpm::kMaxListLines - kRootSizeLines) +
                           " pages, more than a QPM file can hold.");
    if (2 + sizesBytes_ + sizeLineBytes(storage, stream, bytes) +
            kRootSizeLines * kRootSizeLineBytes >
        qpm::kMaxRootStreamBytes)
        throw CompileError(
            "The list \".sizes\" of the project's pages would be larger than "
            "the " +
            megabytes(qpm::kMaxRootStreamBytes) +
            " a QPM file can hold: the project has too many pages.");
    sizesBytes_ += sizeLineBytes(storage, stream, bytes);
    ++pageCount_;
    // The line is made here, in source order, on the thread that frees the list later.
    sizes_.Add(storage, stream, IntToStr(static_cast<std::int64_t>(bytes)));
    pipeline_->Add(PagePipeline::Page{std::u16string(storage),
                                      std::u16string(stream),
                                      std::move(text),
                                      std::move(lines),
                                      oneLine,
                                      bytes,
                                      {}});
}

namespace {

// A page is one line (source lines hold no line break): it needs no list of lines.
bool isOneLine(std::u16string_view text) {
    return !text.empty() && text::findLineEnd(text, 0) == text.size();
}

}  // namespace

void TQpmCompiler::WriteText(std::u16string_view storage, std::u16string_view stream,
                             std::u16string_view text, bool compress) {
    if (compress && !storage.empty()) {
        if (isOneLine(text)) {
            QueuePage(storage, stream, std::u16string(text), {}, true);
        } else {
            QueuePage(storage, stream, {}, qpm::SplitTextLines(text), false);
        }
        return;
    }
    WriteStream(storage, stream,
                isOneLine(text) ? std::vector<std::u16string>{std::u16string(text)}
                                : qpm::SplitTextLines(text),
                compress);
}

constexpr std::size_t kSizeBlock = std::size_t{1} << 16;

void TQpmCompiler::SizeLines::Add(std::u16string_view storage, std::u16string_view stream,
                                  std::u16string_view count) {
    const std::size_t length = storage.size() + stream.size() + count.size() + 2;
    // Element names have at most 31 units, and the writer has taken both names already.
    if (storage.size() > 255 || stream.size() > 255 || length > 255)
        throw CompileError("A size line is too long.");
    if (blocks_.empty() || blocks_.back().size() + length > kSizeBlock) {
        if (blocks_.size() >= UINT32_MAX / kSizeBlock)
            throw CompileError("The project has too many pages.");
        blocks_.emplace_back();
        blocks_.back().reserve(kSizeBlock);
    }
    std::u16string& block = blocks_.back();
    const std::size_t offset = (blocks_.size() - 1) * kSizeBlock + block.size();
    block.append(storage).append(u";").append(stream).append(u"=").append(count);
    lines_.push_back(Entry{static_cast<std::uint32_t>(offset), static_cast<std::uint8_t>(length),
                           static_cast<std::uint8_t>(storage.size()),
                           static_cast<std::uint8_t>(stream.size())});
}

std::u16string_view TQpmCompiler::SizeLines::Line(std::size_t i) const {
    const Entry& e = lines_[i];
    return std::u16string_view(blocks_[e.offset / kSizeBlock])
        .substr(e.offset % kSizeBlock, e.length);
}

std::u16string_view TQpmCompiler::SizeLines::Storage(std::size_t i) const {
    return Line(i).substr(0, lines_[i].storageLength);
}

std::u16string_view TQpmCompiler::SizeLines::Stream(std::size_t i) const {
    return Line(i).substr(lines_[i].storageLength + 1, lines_[i].streamLength);
}

void TQpmCompiler::SizeLines::Free() {
    freeAll(blocks_);
    freeAll(lines_);
}

std::vector<std::u16string> TQpmCompiler::Sizes() const {
    std::vector<std::u16string> out;
    out.reserve(sizes_.Count());
    for (std::size_t i = 0; i < sizes_.Count(); ++i) out.emplace_back(sizes_.Line(i));
    return out;
}

void TQpmCompiler::WriteSizes() {
    // A stream written again (a word given twice, or again in other letters) keeps only the
    // line of its last writing: the reader takes the first line of a name, which would give
    // the new page the old page's size.
    // A project has one line per page: the latest writing of each name is found through a hash
    // set walked from the last line back, and the lines are ordered by sort keys made once, which
    // order exactly as the comparison does, rather than by comparing texts n log n times.
    const std::size_t count = sizes_.Count();
    std::vector<std::uint32_t> order;
    {
        // Open addressing over line numbers: a table of node sets would cost several times the
        // lines themselves.
        std::size_t slots = 16;
        while (slots < 2 * count) slots *= 2;
        constexpr std::uint32_t kEmpty = UINT32_MAX;
        std::vector<std::uint32_t> written(slots, kEmpty);
        std::vector<bool> keep(count, false);
        for (std::size_t i = count; i-- > 0;) {
            const std::u16string_view storage = sizes_.Storage(i);
            const std::u16string_view stream = sizes_.Stream(i);
            std::size_t slot =
                (storage::hashElementName(storage) * 31 + storage::hashElementName(stream)) &
                (slots - 1);
            for (;; slot = (slot + 1) & (slots - 1)) {
                const std::uint32_t other = written[slot];
                if (other == kEmpty) {
                    written[slot] = static_cast<std::uint32_t>(i);
                    keep[i] = true;
                    break;
                }
                if (storage::sameElementName(sizes_.Storage(other), storage) &&
                    storage::sameElementName(sizes_.Stream(other), stream))
                    break;
            }
        }
        freeAll(written);
        for (std::uint32_t i = 0; i < count; ++i)
            if (keep[i]) order.push_back(i);
    }
    // The keys are made side by side, a run of lines per thread, and each run is sorted there;
    // merging the runs in order keeps equal keys in line order, as one stable sort would. A
    // line's key is found by where it ends in its run's block: hundreds of thousands of views
    // would cost more than the keys.
    const std::size_t kept = order.size();
    const std::size_t runs =
        std::max<std::size_t>(1, std::min<std::size_t>(CompressThreads(), kept / 4096));
    std::vector<std::size_t> runStart(runs + 1);
    for (std::size_t r = 0; r <= runs; ++r) runStart[r] = kept * r / runs;
    std::vector<std::string> keys(runs);
    std::vector<std::uint32_t> keyEnd(kept);
    std::vector<std::uint32_t> position(kept);
    std::iota(position.begin(), position.end(), std::uint32_t{0});
    const auto keyIn = [&](std::size_t r, std::uint32_t k) {
        const std::size_t begin = k == runStart[r] ? 0 : keyEnd[k - 1];
        return std::string_view(keys[r]).substr(begin, keyEnd[k] - begin);
    };
    const auto keyOf = [&](std::uint32_t k) {
        const auto r = static_cast<std::size_t>(
            std::upper_bound(runStart.begin(), runStart.end(), std::size_t{k}) - runStart.begin() -
            1);
        return keyIn(r, k);
    };
    {
        std::vector<std::exception_ptr> failures(runs);
        const auto makeRun = [&](std::size_t r) {
            if (r > 0) ::pthread_setname_np(::pthread_self(), "qpm sort");
            try {
                const text::Collation& collation = text::sharedCollation();
                // Room for the keys at once: grown step by step, every step would leave its
                // old block resident.
                std::size_t units = 0;
                for (std::size_t k = runStart[r]; k < runStart[r + 1]; ++k)
                    units += sizes_.Line(order[k]).size();
                keys[r].reserve(4 * units + 16 * (runStart[r + 1] - runStart[r]));
                for (std::size_t k = runStart[r]; k < runStart[r + 1]; ++k) {
                    collation.appendSortKey(sizes_.Line(order[k]), keys[r]);
                    if (keys[r].size() > UINT32_MAX)
                        throw CompileError("The list \".sizes\" is too large to sort.");
                    keyEnd[k] = static_cast<std::uint32_t>(keys[r].size());
                }
                std::stable_sort(
                    position.begin() + static_cast<std::ptrdiff_t>(runStart[r]),
                    position.begin() + static_cast<std::ptrdiff_t>(runStart[r + 1]),
                    [&](std::uint32_t a, std::uint32_t b) { return keyIn(r, a) < keyIn(r, b); });
            } catch (...) {
                failures[r] = std::current_exception();
            }
        };
        {
            std::vector<std::jthread> threads;
            threads.reserve(runs - 1);
            for (std::size_t r = 1; r < runs; ++r) threads.emplace_back(makeRun, r);
            makeRun(0);
        }
        for (const std::exception_ptr& failure : failures)
            if (failure) std::rethrow_exception(failure);
    }
    for (std::size_t r = 1; r < runs; ++r)
        std::inplace_merge(position.begin(),
                           position.begin() + static_cast<std::ptrdiff_t>(runStart[r]),
                           position.begin() + static_cast<std::ptrdiff_t>(runStart[r + 1]),
                           [&](std::uint32_t a, std::uint32_t b) { return keyOf(a) < keyOf(b); });
    for (std::uint32_t& k : position) k = order[k];
    order = std::move(position);
    freeAll(keys);
    freeAll(keyEnd);
    giveBackFreedMemory();
    std::size_t units = 0;
    for (const std::uint32_t i : order) units += sizes_.Line(i).size() + 2;
    std::vector<std::uint8_t> bytes;
    bytes.reserve(2 + 2 * units);
    bytes.push_back(0xFF);
    bytes.push_back(0xFE);
    const auto put = [&bytes](char16_t c) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    };
    for (const std::uint32_t i : order) {
        for (const char16_t c : sizes_.Line(i)) put(c);
        put(u'\r');
        put(u'\n');
    }
    freeAll(order);
    sizes_.Free();
    Output().WriteStream(u"", u".sizes", bytes);
    freeAll(bytes);
    giveBackFreedMemory();
}

void TQpmCompiler::WritePage(std::u16string_view word, std::int32_t number,
                             std::u16string_view line, const TPictureList& pictures) {
    // A word names its storage: one the file cannot hold stops the compilation here, with the
    // word named, rather than deep in the storage layer. A word's pages follow one another, so
    // it is looked at once, at its first page.
    if (!checkedWord_ || word != *checkedWord_) {
        if (const std::string problem = QpmWordProblem(word); !problem.empty())
            throw CompileError("The word " + inQuotes(word) +
                               " cannot be a word of the QPM file: " + problem + ".");
        checkedWord_ = std::u16string(word);
    }
    const std::u16string n = IntToStr(number);
    const std::u16string prefix = n + u":";
    // Most pages show no picture: their line is copied once, without the number.
    std::u16string text = mentionsPicture(line)
                              ? removeFirst(MapImagesToStreams(line, pictures), prefix)
                              : removeFirst(line, prefix);
    if (isOneLine(text)) {
        QueuePage(word, n, std::move(text), {}, true);
    } else {
        QueuePage(word, n, {}, qpm::SplitTextLines(text), false);
    }
}

void TQpmCompiler::CompileSource(TSourceLines& lines, TPictureList& pictures,
                                 std::vector<std::u16string>& header,
                                 std::vector<std::u16string>& tenses,
                                 std::vector<std::u16string>& words) {
    struct Key {
        std::u16string_view source;
        std::u16string_view target;
    };
    static constexpr Key kKeys[] = {
        {u"#AUTHOR:", u"AUTHOR="},       {u"#EMAIL:", u"EMAIL="},
        {u"#FAMILY:", u"FAMILY="},       {u"#SIL:", u"SIL="},
        {u"#SUMMARY:", u"SUMMARY="},     {u"#NAME:", u"NAME="},
        {u"#COPYRIGHT:", u"COPYRIGHT="}, {u"#DESCRIPTION:", u"DESCRIPTION="},
    };
    enum class State { Header, Tenses, Words };
    State state = State::Header;
    std::u16string line;
    while (lines.Next(line)) {
        Progress(lines, 1);
        switch (state) {
            case State::Header: {
                const auto key =
                    std::find_if(std::begin(kKeys), std::end(kKeys),
                                 [&](const Key& k) { return startsWithNoCase(line, k.source); });
                if (key != std::end(kKeys)) {
                    // The key comes out as written here; a key in other letters stays in the
                    // value.
                    std::u16string value = removeFirst(line, key->source);
                    if (key->target == u"COPYRIGHT=" && value.empty()) break;
                    if (key->target == u"DESCRIPTION=") value = MapImagesToStreams(value, pictures);
                    header.push_back(std::u16string(key->target) + value);
                } else if (line.starts_with(u"#TENSES")) {
                    state = State::Tenses;
                }
                break;
            }
            case State::Tenses:
                if (startsWithNoCase(line, u"#WORDS")) {
                    Log(u"Processing words:");
                    state = State::Words;
                } else if (NumberPrefix(line) != -1) {
                    if (tenses.size() >= qpm::kMaxListLines)
                        throw CompileError("The project has more than " +
                                           std::to_string(qpm::kMaxListLines) +
                                           " tenses, more than a QPM file can hold.");
                    tenses.push_back(line);
                }
                break;
            case State::Words: {
                // The word list is checked as it grows: a project past the reader's limits
                // stops at the first word too many, not after writing every page.
                indexBytes_ += 2 * (line.size() + 2);
                if (words.size() >= qpm::kMaxListLines ||
                    2 + indexBytes_ > qpm::kMaxRootStreamBytes)
                    throw CompileError(
                        "The project has more words than a QPM file can hold (at "
                        "most " +
                        std::to_string(qpm::kMaxListLines) + " words, " +
                        megabytes(qpm::kMaxRootStreamBytes) + " of word list).");
                words.push_back(line);
                Log(u"\t" + line);
                const std::u16string& word = words.back();
                std::u16string page;
                for (;;) {
                    if (!lines.Next(page))
                        throw CompileError("The pages of the word " + inQuotes(word) +
                                           " are not closed by a \"#\" line.");
                    Progress(lines, 1);
                    if (page == u"#") break;
                    const std::int32_t n = NumberPrefix(page);
                    if (n != -1) WritePage(word, n, page, pictures);
                }
                break;
            }
        }
    }
}

void TQpmCompiler::Verify(const std::string& written) {
    giveBackFreedMemory();
    Log(u"READY");
    Log(u"File verified:");
    const qpm::Tqpm reader(written);
    Log(reader.HasHeader() ? u"OK." : u"Failed!");
    Log(reader.ReadNumberedText(u"be", reader.TenseNumber(0)));
}

void TQpmCompiler::CompileProject(const std::string& sourcePath) {
    Log(u"");
    Log(u"Compiling: " + text::toUtf16(sourcePath));
    fs::path qpmPath = fs::path(sourcePath).replace_extension(".qpm");
    qpmFileName_ = qpmPath.string();
    std::error_code error;
    if (fs::equivalent(sourcePath, qpmPath, error))
        throw CompileError("The project source file \"" + sourcePath +
                           "\" cannot be compiled into itself.");
    // A pipe or a device as the source would stall the compilation for good.
    files::requireRegularFile(sourcePath);
    // What does not begin as a project is refused from its first bytes, before the rest is read
    // or anything written: compiled, it would give an empty QPM file for the last good one.
    if (std::ifstream in(sourcePath, std::ios::binary); in) {
        std::vector<std::uint8_t> start(kProjectProbeBytes);
        in.read(reinterpret_cast<char*>(start.data()), static_cast<std::streamsize>(start.size()));
        start.resize(static_cast<std::size_t>(in.gcount()));
        if (!IsProjectSourceStart(start, start.size() < kProjectProbeBytes))
            throw CompileError("\"" + sourcePath +
                               "\" is not a project source file: it holds no project information, "
                               "tenses or words.");
    }
    sourceBytes_ = fs::file_size(sourcePath, error);
    if (error) sourceBytes_ = 0;
    // The file of the last compilation stays until the new one is complete and read back; the
    // temporaries of compilations that were killed go now.
    files::removeLeftoverTemporaries(qpmPath);
    std::u16string folder = text::toUtf16(fs::absolute(qpmPath).parent_path().string());
    if (!folder.ends_with(u'/')) folder.push_back(u'/');
    projectFolder_ = std::move(folder);
    projectRealFolder_ = fs::canonical(fs::absolute(qpmPath).parent_path(), error).string();
    if (error) projectRealFolder_.clear();
    if (!projectRealFolder_.empty() && !projectRealFolder_.ends_with('/'))
        projectRealFolder_.push_back('/');

    // Whatever happens, the writer lets go of its temporary and the lists are freed.
    struct Cleanup {
        TQpmCompiler& compiler;
        ~Cleanup() {
            // The pipeline's threads stop before the writer they write through goes.
            compiler.pipeline_.reset();
            compiler.output_.reset();
            compiler.deflater_.reset();
            compiler.sizes_.Free();
            giveBackFreedMemory();
        }
    } cleanup{*this};
    sizes_.Free();
    sizesBytes_ = 0;
    indexBytes_ = 0;
    TPictureList pictures;
    std::optional<TSourceLines> lines;
    try {
        // The first reading looks at every byte: a source that cannot be read whole stops here,
        // before anything is written.
        CheckPictures(sourcePath, lines, pictures);
    } catch (const UnreadableSourceError& unreadable) {
        throw CompileError(unreadable.what());
    }
    if (outputKind_ == QpmOutputKind::Streaming) {
        output_ = std::make_unique<StreamingOutput>(qpmFileName_);
    } else {
        output_ = std::make_unique<InMemoryOutput>(qpmFileName_);
    }
    deflater_ = std::make_unique<Deflater>();
    WriteImages(pictures);
    pageCount_ = 0;
    checkedWord_.reset();
    pipeline_ = std::make_unique<PagePipeline>(*output_, CompressThreads());

    std::vector<std::u16string> header;
    std::vector<std::u16string> tenses;
    std::vector<std::u16string> words;
    // A failed compilation commits nothing: the file of the last good one stays as it was. The
    // pages handed over before the failure are settled first: one of them that failed came
    // earlier in the source, and its failure is the one to report.
    try {
        CompileSource(*lines, pictures, header, tenses, words);
    } catch (...) {
        const std::exception_ptr earlier = pipeline_->Settle();
        if (earlier) std::rethrow_exception(earlier);
        throw;
    }
    lines.reset();
    pipeline_->Finish();
    pipeline_.reset();
    giveBackFreedMemory();
    WriteStream(u"", u".header", header, true);
    WriteStream(u"", u".tenses", tenses, true);
    WriteStream(u"", u".index", words, true);
    freeAll(header);
    freeAll(tenses);
    freeAll(words);
    WriteSizes();
    WriteText(u"", u".compress", u"YES", false);
    // The last chance to stop: once the file is in place, the compilation stands.
    if (progress_ && !progress_(2 * sourceBytes_, 2 * sourceBytes_)) throw CompileCancelled();
    output_->Commit([this](const std::string& written) { Verify(written); });
    output_.reset();
    deflater_.reset();
}

}  // namespace parlan::constructor
