// The process-wide runtime services: BSTR allocation, VARIANT handling and per-thread error
// information. They live in one shared library so that a server library and its client agree
// on one error-information slot per thread and on one allocator for strings.

#include "platform/automation/com.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <string>
#include <vector>

#include "platform/text/ascii.h"
#include "platform/text/utf.h"

namespace {

// BSTR layout: a 32-bit byte count, then the characters, then a NUL character; the BSTR
// points at the first character.
constexpr size_t kPrefix = sizeof(uint32_t);

class ErrorInfo final : public IErrorInfo, public ICreateErrorInfo {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IErrorInfo) {
            *ppv = static_cast<IErrorInfo*>(this);
        } else if (riid == IID_ICreateErrorInfo) {
            *ppv = static_cast<ICreateErrorInfo*>(this);
        } else {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs_; }
    ULONG Release() override {
        ULONG r = --refs_;
        if (r == 0) delete this;
        return r;
    }
    HRESULT GetGUID(GUID* g) override {
        if (!g) return E_POINTER;
        *g = guid_;
        return S_OK;
    }
    HRESULT GetSource(BSTR* b) override { return copyOut(source_, b); }
    HRESULT GetDescription(BSTR* b) override { return copyOut(description_, b); }
    HRESULT GetHelpFile(BSTR* b) override { return copyOut(helpFile_, b); }
    HRESULT GetHelpContext(DWORD* c) override {
        if (!c) return E_POINTER;
        *c = helpContext_;
        return S_OK;
    }
    HRESULT SetGUID(REFGUID g) override {
        guid_ = g;
        return S_OK;
    }
    HRESULT SetSource(LPOLESTR s) override { return assign(source_, s); }
    HRESULT SetDescription(LPOLESTR s) override { return assign(description_, s); }
    HRESULT SetHelpFile(LPOLESTR s) override { return assign(helpFile_, s); }
    HRESULT SetHelpContext(DWORD c) override {
        helpContext_ = c;
        return S_OK;
    }

private:
    ~ErrorInfo() = default;
    static HRESULT copyOut(const std::u16string& s, BSTR* b) {
        if (!b) return E_POINTER;
        *b = SysAllocStringLen(s.data(), static_cast<UINT>(s.size()));
        return S_OK;
    }
    static HRESULT assign(std::u16string& target, LPOLESTR s) {
        target = s ? std::u16string(s) : std::u16string();
        return S_OK;
    }

    std::atomic<ULONG> refs_{1};
    GUID guid_ = GUID_NULL;
    std::u16string source_, description_, helpFile_;
    DWORD helpContext_ = 0;
};

// One slot per thread, as the platform keeps it; it holds a reference.
struct ErrorSlot {
    IErrorInfo* info = nullptr;
    ~ErrorSlot() {
        if (info) info->Release();
    }
};
thread_local ErrorSlot tErrorSlot;

// The exported entry points are interposable symbols, so a call from one of them to another goes
// through the PLT. VariantClear runs for every value a client drops, so these helpers keep the
// work inside the library.
inline void emptyVariant(VARIANT& v) {
    std::memset(&v, 0, sizeof v);
    v.vt = VT_EMPTY;
}

// Freed strings of middling size are kept for reuse, a few per thread. A client reading one page
// after another frees each string just before the engine makes the next of about the same size,
// and the allocator's path for blocks past its small-size caches costs several times the copy of
// the text. Small blocks take that fast path anyway and large ones are rare, so only the sizes
// between are kept. Under the sanitizers every block goes back to the allocator, so a string used
// after it was freed is still caught.
#if defined(__SANITIZE_ADDRESS__)
#define PARLAN_RUNTIME_CACHES 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PARLAN_RUNTIME_CACHES 0
#endif
#endif
#ifndef PARLAN_RUNTIME_CACHES
#define PARLAN_RUNTIME_CACHES 1
#endif

class BstrCache {
public:
    static constexpr size_t kMinBytes = 1024;
    static constexpr size_t kMaxBytes = 64 * 1024;
    static constexpr int kBlocks = 4;

    /// A kept block of at least `bytes` and at most twice that, or nullptr.
    void* take(size_t bytes) {
        if (bytes < kMinBytes / 2 || bytes > kMaxBytes) return nullptr;
        for (int i = 0; i < count_; ++i) {
            if (blocks_[i].capacity >= bytes && blocks_[i].capacity / 2 <= bytes) {
                void* base = blocks_[i].base;
                blocks_[i] = blocks_[--count_];
                return base;
            }
        }
        return nullptr;
    }
    /// Keeps the block; false when it is not of a kept size or the cache is full or closed.
    bool keep(void* base) {
        if (count_ < 0 || count_ == kBlocks) return false;
        const size_t capacity = malloc_usable_size(base);
        if (capacity < kMinBytes || capacity > kMaxBytes) return false;
        blocks_[count_++] = Block{base, capacity};
        return true;
    }
    /// Frees the kept blocks and keeps none from then on (the thread is ending).
    void close() {
        for (int i = 0; i < count_; ++i) std::free(blocks_[i].base);
        count_ = -1;
    }

private:
    struct Block {
        void* base;
        size_t capacity;
    };
    Block blocks_[kBlocks];
    int count_;
};

// Small objects of the automation layer (each Item of a collection makes one, and a client
// drops it a moment later) are kept the same way, a few of each size per thread: the allocator's
// way of freeing a block costs more than the object's whole construction. Sizes are rounded up
// to a granule, so a block made for one size serves every later object of its granule; the
// caller names the size again when it frees, as C++'s sized deallocation does.
class ObjectCache {
public:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kMaxBytes = 256;
    static constexpr int kBlocksPerSize = 8;

    /// The bytes a block for `bytes` is made with.
    static size_t blockBytes(size_t bytes) {
        return bytes == 0 ? kGranule : (bytes + kGranule - 1) / kGranule * kGranule;
    }
    /// A kept block for `bytes`, or nullptr.
    void* take(size_t bytes) {
        if (bytes > kMaxBytes) return nullptr;
        Shelf& shelf = shelfOf(bytes);
        return shelf.count > 0 ? shelf.blocks[--shelf.count] : nullptr;
    }
    /// Keeps a block made for `bytes`; false when it is too large, its shelf is full, or the
    /// cache is closed.
    bool keep(void* block, size_t bytes) {
        if (closed_ || bytes > kMaxBytes) return false;
        Shelf& shelf = shelfOf(bytes);
        if (shelf.count == kBlocksPerSize) return false;
        shelf.blocks[shelf.count++] = block;
        return true;
    }
    void close() {
        for (Shelf& shelf : shelves_) {
            for (int i = 0; i < shelf.count; ++i) std::free(shelf.blocks[i]);
            shelf.count = 0;
        }
        closed_ = true;
    }

private:
    struct Shelf {
        void* blocks[kBlocksPerSize];
        int count;
    };
    Shelf& shelfOf(size_t bytes) { return shelves_[blockBytes(bytes) / kGranule - 1]; }
    Shelf shelves_[kMaxBytes / kGranule];
    bool closed_;
};

// The object counters of server libraries (see parlan_ole_counter_open): which are open, and
// what the threads without a slot of their own counted (ended threads, every thread under the
// sanitizers, a thread whose slot could not be made).
constexpr int kCounters = 32;
struct CounterTable {
    bool open[kCounters];
    std::atomic<long> unslotted[kCounters];
};
std::mutex gCountersMutex;
CounterTable& counterTable() {
    static auto* table = new CounterTable{};  // outlives every thread's last count
    return *table;
}
bool isCounter(int counter) {
    return counter >= 0 && counter < kCounters;
}

// Both caches of a thread, and its counter slots. They are reached several times for every
// object and string a client drops, so the thread's pointer to them takes the initial-exec model
// (a fixed offset from the thread pointer) instead of a call into the loader each time; the
// caches themselves live on the heap, so that what this library asks of the loader's space for
// libraries opened later stays a few bytes.
struct ThreadCaches {
    BstrCache strings;
    ObjectCache objects;
    // Written by this thread alone, with plain loads and stores; read by whoever sums them.
    std::atomic<long> counts[kCounters];
    // False for the shared closed caches, which are never written.
    bool counting;
};

// The threads whose slots count now, under gCountersMutex.
std::vector<ThreadCaches*>& countingThreads() {
    static auto* threads = new std::vector<ThreadCaches*>();
    return *threads;
}

#if PARLAN_RUNTIME_CACHES
// What a thread reads once its caches are gone: closed caches keep nothing and hand out nothing,
// so they are never written and every ending thread may share them.
ThreadCaches& closedCaches() {
    static ThreadCaches& closed = []() -> ThreadCaches& {
        static ThreadCaches caches{};
        caches.strings.close();
        caches.objects.close();
        caches.counting = false;
        return caches;
    }();
    return closed;
}

// A plain pointer, so a string or object freed while the thread's other thread-locals are
// destroyed still finds the caches (or the closed ones); the closer frees them at the thread's end.
__attribute__((tls_model("initial-exec"))) thread_local ThreadCaches* tCaches = nullptr;
struct CacheCloser {
    CacheCloser() = default;
    CacheCloser(const CacheCloser&) = delete;
    CacheCloser& operator=(const CacheCloser&) = delete;
    ~CacheCloser() {
        ThreadCaches* caches = tCaches;
        tCaches = &closedCaches();
        if (!caches) return;
        {
            // What this thread counted stays in the sums.
            const std::lock_guard lock(gCountersMutex);
            auto& threads = countingThreads();
            const auto listed = std::find(threads.begin(), threads.end(), caches);
            if (listed != threads.end()) threads.erase(listed);
            CounterTable& table = counterTable();
            for (int i = 0; i < kCounters; ++i) {
                table.unslotted[i].fetch_add(caches->counts[i].load(std::memory_order_relaxed),
                                             std::memory_order_relaxed);
            }
        }
        caches->strings.close();
        caches->objects.close();
        delete caches;
    }
};
thread_local CacheCloser tCacheCloser;

__attribute__((noinline)) ThreadCaches& makeThreadCaches() {
    auto* caches = new (std::nothrow) ThreadCaches{};
    if (!caches) return closedCaches();
    caches->counting = true;
    try {
        const std::lock_guard lock(gCountersMutex);
        countingThreads().push_back(caches);
    } catch (const std::bad_alloc&) {
        delete caches;
        return closedCaches();
    }
    static_cast<void>(&tCacheCloser);  // from now on the thread's end frees them
    tCaches = caches;
    return *caches;
}
inline ThreadCaches& threadCaches() {
    ThreadCaches* caches = tCaches;
    return caches ? *caches : makeThreadCaches();
}
#endif

// Counts where no slot of the calling thread can: the counter's shared total.
__attribute__((noinline)) void countUnslotted(int counter, long delta) {
    if (isCounter(counter))
        counterTable().unslotted[counter].fetch_add(delta, std::memory_order_acq_rel);
}

#if PARLAN_RUNTIME_CACHES
inline void countIn(ThreadCaches& caches, int counter, long delta) {
    if (caches.counting && isCounter(counter)) {
        // Only this thread writes its slot: no locked read-modify-write is needed.
        std::atomic<long>& slot = caches.counts[counter];
        slot.store(slot.load(std::memory_order_relaxed) + delta, std::memory_order_release);
        return;
    }
    countUnslotted(counter, delta);
}
#endif

inline void countOn(int counter, long delta) {
#if PARLAN_RUNTIME_CACHES
    countIn(threadCaches(), counter, delta);
#else
    countUnslotted(counter, delta);
#endif
}

inline void* allocBstrBlock(size_t bytes) {
#if PARLAN_RUNTIME_CACHES
    if (void* base = threadCaches().strings.take(bytes)) return base;
#endif
    return std::malloc(bytes);
}

// Out of line: VariantClear mostly meets values with nothing to free, and this path's registers
// would otherwise be saved and restored on every one of those calls.
__attribute__((noinline)) void freeBstr(BSTR b) {
    if (!b) return;
    void* base = reinterpret_cast<unsigned char*>(b) - kPrefix;
#if PARLAN_RUNTIME_CACHES
    if (threadCaches().strings.keep(base)) return;
#endif
    std::free(base);
}

inline void releaseValue(VARIANT& v) {
    if (v.vt & VT_BYREF) return;
    switch (v.vt) {
        case VT_BSTR:
            freeBstr(v.bstrVal);
            break;
        case VT_DISPATCH:
            if (v.pdispVal) v.pdispVal->Release();
            break;
        case VT_UNKNOWN:
            if (v.punkVal) v.punkVal->Release();
            break;
        default:
            break;
    }
}

bool isInteger(VARTYPE vt) {
    switch (vt) {
        case VT_I1:
        case VT_I2:
        case VT_I4:
        case VT_I8:
        case VT_UI1:
        case VT_UI2:
        case VT_UI4:
        case VT_UI8:
        case VT_INT:
        case VT_UINT:
        case VT_ERROR:
            return true;
        default:
            return false;
    }
}

// Reads an integer-typed value (the variant already dereferenced) as a 64-bit integer.
int64_t integerOf(const VARIANT& v) {
    switch (v.vt) {
        case VT_I1:
            return v.cVal;
        case VT_I2:
            return v.iVal;
        case VT_I4:
        case VT_INT:
        case VT_ERROR:
            return v.lVal;
        case VT_I8:
            return v.llVal;
        case VT_UI1:
            return v.bVal;
        case VT_UI2:
            return v.uiVal;
        case VT_UI4:
        case VT_UINT:
            return v.ulVal;
        case VT_UI8:
            return v.ullVal > static_cast<ULONGLONG>(std::numeric_limits<int64_t>::max())
                       ? std::numeric_limits<int64_t>::max()
                       : static_cast<int64_t>(v.ullVal);
        default:
            return 0;
    }
}

// Copies the value a by-reference variant points at into a plain variant (no new references).
// A reference to a VARIANT may name a plain value only: one level, as clients write it. Following
// a reference to a reference would let a variant that points at itself, or a chain as long as the
// caller cares to build, hold the call for ever.
bool dereference(const VARIANT& src, VARIANT& out) {
    emptyVariant(out);
    if (!(src.vt & VT_BYREF)) {
        out = src;
        return true;
    }
    if (!src.byref) return false;
    const VARTYPE base = src.vt & VT_TYPEMASK;
    if (base == VT_VARIANT) {
        if (src.pvarVal->vt & VT_BYREF) return false;
        out = *src.pvarVal;
        return true;
    }
    out.vt = base;
    switch (base) {
        case VT_I1:
            out.cVal = *static_cast<char*>(src.byref);
            break;
        case VT_UI1:
            out.bVal = *src.pbVal;
            break;
        case VT_I2:
            out.iVal = *src.piVal;
            break;
        case VT_UI2:
            out.uiVal = *static_cast<USHORT*>(src.byref);
            break;
        case VT_I4:
        case VT_INT:
        case VT_ERROR:
            out.lVal = *src.plVal;
            break;
        case VT_UI4:
        case VT_UINT:
            out.ulVal = *static_cast<ULONG*>(src.byref);
            break;
        case VT_I8:
            out.llVal = *src.pllVal;
            break;
        case VT_UI8:
            out.ullVal = *static_cast<ULONGLONG*>(src.byref);
            break;
        case VT_R4:
            out.fltVal = *src.pfltVal;
            break;
        case VT_R8:
            out.dblVal = *src.pdblVal;
            break;
        case VT_DATE:
            out.date = *src.pdate;
            break;
        case VT_CY:
            out.cyVal = *static_cast<LONGLONG*>(src.byref);
            break;
        case VT_BOOL:
            out.boolVal = *src.pboolVal;
            break;
        case VT_BSTR:
            out.bstrVal = *src.pbstrVal;
            break;
        case VT_DISPATCH:
            out.pdispVal = *src.ppdispVal;
            break;
        case VT_UNKNOWN:
            out.punkVal = *src.ppunkVal;
            break;
        default:
            return false;
    }
    return true;
}

std::u16string numberText(double d) {
    if (d == std::floor(d) && std::fabs(d) < 1e15) {
        return parlan::text::asciiToUtf16(std::to_string(static_cast<long long>(d)));
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", d);
    return parlan::text::asciiToUtf16(buf);
}

// Banker's rounding, as the platform converts floats to integers.
bool roundToInt64(double d, int64_t& out) {
    if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18) return false;
    out = static_cast<int64_t>(std::nearbyint(d));
    return true;
}

bool parseDouble(std::u16string_view s, double& out) {
    std::string narrow;
    for (char16_t c : s) {
        if (c > 0x7F) return false;
        narrow.push_back(static_cast<char>(c));
    }
    size_t b = narrow.find_first_not_of(" \t");
    size_t e = narrow.find_last_not_of(" \t");
    if (b == std::string::npos) return false;
    narrow = narrow.substr(b, e - b + 1);
    char* end = nullptr;
    out = std::strtod(narrow.c_str(), &end);
    return end && *end == '\0';
}

}  // namespace

namespace {

// A string of `ui` characters with its length and terminator written and its characters not.
BSTR newString(UINT ui) {
    if (ui > (std::numeric_limits<uint32_t>::max() - kPrefix - sizeof(OLECHAR)) / sizeof(OLECHAR))
        return nullptr;
    auto* base = static_cast<unsigned char*>(allocBstrBlock(kPrefix + (ui + 1) * sizeof(OLECHAR)));
    if (!base) return nullptr;
    const uint32_t bytes = ui * sizeof(OLECHAR);
    std::memcpy(base, &bytes, kPrefix);
    auto* str = reinterpret_cast<OLECHAR*>(base + kPrefix);
    str[ui] = 0;
    return str;
}

}  // namespace

PARLAN_OLE_API BSTR SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    BSTR str = newString(ui);
    if (!str) return nullptr;
    if (strIn) {
        std::memcpy(str, strIn, ui * sizeof(OLECHAR));
    } else {
        std::memset(str, 0, ui * sizeof(OLECHAR));
    }
    return str;
}

PARLAN_OLE_API BSTR parlan_ole_alloc_string_to_fill(UINT length) {
    return newString(length);
}

PARLAN_OLE_API BSTR SysAllocString(const OLECHAR* psz) {
    if (!psz) return nullptr;
    UINT n = 0;
    while (psz[n]) ++n;
    return SysAllocStringLen(psz, n);
}

PARLAN_OLE_API void SysFreeString(BSTR b) {
    freeBstr(b);
}

PARLAN_OLE_API UINT SysStringByteLen(BSTR b) {
    if (!b) return 0;
    uint32_t bytes;
    std::memcpy(&bytes, reinterpret_cast<unsigned char*>(b) - kPrefix, kPrefix);
    return bytes;
}

PARLAN_OLE_API UINT SysStringLen(BSTR b) {
    return SysStringByteLen(b) / sizeof(OLECHAR);
}

PARLAN_OLE_API void VariantInit(VARIANT* v) {
    if (v) emptyVariant(*v);
}

PARLAN_OLE_API HRESULT VariantClear(VARIANT* v) {
    if (!v) return E_INVALIDARG;
    releaseValue(*v);
    emptyVariant(*v);
    return S_OK;
}

PARLAN_OLE_API HRESULT VariantCopy(VARIANT* dest, const VARIANT* src) {
    if (!dest || !src) return E_INVALIDARG;
    if (dest == src) return S_OK;
    VARIANT tmp = *src;
    if (!(src->vt & VT_BYREF)) {
        switch (src->vt) {
            case VT_BSTR:
                tmp.bstrVal = src->bstrVal
                                  ? SysAllocStringLen(src->bstrVal, SysStringLen(src->bstrVal))
                                  : nullptr;
                if (src->bstrVal && !tmp.bstrVal) return E_OUTOFMEMORY;
                break;
            case VT_DISPATCH:
                if (tmp.pdispVal) tmp.pdispVal->AddRef();
                break;
            case VT_UNKNOWN:
                if (tmp.punkVal) tmp.punkVal->AddRef();
                break;
            default:
                break;
        }
    }
    releaseValue(*dest);
    *dest = tmp;
    return S_OK;
}

PARLAN_OLE_API HRESULT VariantChangeType(VARIANT* dest, const VARIANT* srcIn, USHORT, VARTYPE vt) {
    if (!dest || !srcIn) return E_INVALIDARG;
    VARIANT src;
    if (!dereference(*srcIn, src)) return DISP_E_BADVARTYPE;
    VARIANT result;
    emptyVariant(result);
    result.vt = vt;
    const VARTYPE from = src.vt;

    auto fromNumber = [&](double& d) -> bool {
        if (isInteger(from)) {
            d = static_cast<double>(integerOf(src));
        } else if (from == VT_R4) {
            d = src.fltVal;
        } else if (from == VT_R8 || from == VT_DATE) {
            d = src.dblVal;
        } else if (from == VT_BOOL) {
            d = src.boolVal ? -1 : 0;
        } else if (from == VT_EMPTY) {
            d = 0;
        } else if (from == VT_BSTR) {
            return parseDouble(
                std::u16string_view(src.bstrVal ? src.bstrVal : u"", SysStringLen(src.bstrVal)), d);
        } else {
            return false;
        }
        return true;
    };

    switch (vt) {
        case VT_I4:
        case VT_INT: {
            int64_t i = 0;
            if (isInteger(from)) {
                i = integerOf(src);
            } else {
                double d;
                if (!fromNumber(d)) return DISP_E_TYPEMISMATCH;
                if (!roundToInt64(d, i)) return DISP_E_OVERFLOW;
            }
            if (i < std::numeric_limits<int32_t>::min() || i > std::numeric_limits<int32_t>::max())
                return DISP_E_OVERFLOW;
            result.lVal = static_cast<LONG>(i);
            break;
        }
        case VT_R8:
        case VT_DATE: {
            double d;
            if (!fromNumber(d)) return DISP_E_TYPEMISMATCH;
            result.dblVal = d;
            break;
        }
        case VT_BOOL: {
            if (from == VT_BSTR) {
                std::u16string s(src.bstrVal ? src.bstrVal : u"", SysStringLen(src.bstrVal));
                s = parlan::text::asciiLower(s);
                double d;
                if (s == u"true") {
                    result.boolVal = VARIANT_TRUE;
                } else if (s == u"false") {
                    result.boolVal = VARIANT_FALSE;
                } else if (parseDouble(s, d)) {
                    result.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
                } else {
                    return DISP_E_TYPEMISMATCH;
                }
            } else {
                double d;
                if (!fromNumber(d)) return DISP_E_TYPEMISMATCH;
                result.boolVal = d != 0 ? VARIANT_TRUE : VARIANT_FALSE;
            }
            break;
        }
        case VT_BSTR: {
            std::u16string text;
            if (from == VT_BSTR) {
                text.assign(src.bstrVal ? src.bstrVal : u"", SysStringLen(src.bstrVal));
            } else if (from == VT_BOOL) {
                text = src.boolVal ? u"True" : u"False";
            } else if (isInteger(from)) {
                text = parlan::text::asciiToUtf16(std::to_string(integerOf(src)));
            } else if (from == VT_EMPTY) {
                text.clear();
            } else {
                double d;
                if (!fromNumber(d)) return DISP_E_TYPEMISMATCH;
                text = numberText(d);
            }
            result.bstrVal = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
            if (!result.bstrVal) return E_OUTOFMEMORY;
            break;
        }
        case VT_DISPATCH:
        case VT_UNKNOWN: {
            IUnknown* unk = nullptr;
            if (from == VT_DISPATCH) {
                unk = src.pdispVal;
            } else if (from == VT_UNKNOWN) {
                unk = src.punkVal;
            } else if (from != VT_EMPTY && from != VT_NULL) {
                return DISP_E_TYPEMISMATCH;
            }
            void* out = nullptr;
            if (unk) {
                HRESULT hr =
                    unk->QueryInterface(vt == VT_DISPATCH ? IID_IDispatch : IID_IUnknown, &out);
                if (FAILED(hr)) return DISP_E_TYPEMISMATCH;
            }
            result.byref = out;
            break;
        }
        default:
            if (vt == from) {
                HRESULT hr = VariantCopy(&result, &src);
                if (FAILED(hr)) return hr;
                break;
            }
            return DISP_E_BADVARTYPE;
    }
    releaseValue(*dest);
    *dest = result;
    return S_OK;
}

namespace {

inline void* allocObjectBlock(size_t bytes) {
#if PARLAN_RUNTIME_CACHES
    if (void* block = threadCaches().objects.take(bytes)) return block;
#endif
    return std::malloc(ObjectCache::blockBytes(bytes));
}

inline void freeObjectBlock(void* block, size_t bytes) {
#if PARLAN_RUNTIME_CACHES
    if (threadCaches().objects.keep(block, bytes)) return;
#else
    static_cast<void>(bytes);
#endif
    std::free(block);
}

}  // namespace

PARLAN_OLE_API void* parlan_ole_object_alloc(size_t bytes) {
    return allocObjectBlock(bytes);
}

PARLAN_OLE_API void parlan_ole_object_free(void* block, size_t bytes) {
    if (block) freeObjectBlock(block, bytes);
}

namespace {

__attribute__((noinline)) void* countedAllocSlowly(size_t bytes, int counter) {
    void* block = allocObjectBlock(bytes);
    if (block) countOn(counter, 1);
    return block;
}

__attribute__((noinline)) void countedFreeSlowly(void* block, size_t bytes, int counter) {
    if (!block) return;
    countOn(counter, -1);
    freeObjectBlock(block, bytes);
}

}  // namespace

// A block of a size the thread keeps, counted on the thread's own slot, is handed out and taken
// back without a call, so neither needs to save a register; everything else takes the general
// way.
PARLAN_OLE_API void* parlan_ole_counted_object_alloc(size_t bytes, int counter) {
#if PARLAN_RUNTIME_CACHES
    ThreadCaches* caches = tCaches;
    if (caches && caches->counting && isCounter(counter)) {
        if (void* block = caches->objects.take(bytes)) {
            std::atomic<long>& slot = caches->counts[counter];
            slot.store(slot.load(std::memory_order_relaxed) + 1, std::memory_order_release);
            return block;
        }
    }
#endif
    return countedAllocSlowly(bytes, counter);
}

PARLAN_OLE_API void parlan_ole_counted_object_free(void* block, size_t bytes, int counter) {
#if PARLAN_RUNTIME_CACHES
    ThreadCaches* caches = tCaches;
    if (block && caches && caches->counting && isCounter(counter) &&
        caches->objects.keep(block, bytes)) {
        std::atomic<long>& slot = caches->counts[counter];
        slot.store(slot.load(std::memory_order_relaxed) - 1, std::memory_order_release);
        return;
    }
#endif
    countedFreeSlowly(block, bytes, counter);
}

PARLAN_OLE_API int parlan_ole_counter_open() {
    const std::lock_guard lock(gCountersMutex);
    CounterTable& table = counterTable();
    for (int i = 0; i < kCounters; ++i) {
        if (table.open[i]) continue;
        // A counter closed before counts nothing any more; start it from nothing.
        table.open[i] = true;
        table.unslotted[i].store(0, std::memory_order_relaxed);
        for (ThreadCaches* caches : countingThreads())
            caches->counts[i].store(0, std::memory_order_relaxed);
        return i;
    }
    return -1;
}

PARLAN_OLE_API void parlan_ole_counter_close(int counter) {
    if (!isCounter(counter)) return;
    const std::lock_guard lock(gCountersMutex);
    counterTable().open[counter] = false;
}

PARLAN_OLE_API void parlan_ole_counter_add(int counter, long delta) {
    countOn(counter, delta);
}

PARLAN_OLE_API long parlan_ole_counter_total(int counter) {
    if (!isCounter(counter)) return 0;
    const std::lock_guard lock(gCountersMutex);
    long total = counterTable().unslotted[counter].load(std::memory_order_acquire);
    for (const ThreadCaches* caches : countingThreads())
        total += caches->counts[counter].load(std::memory_order_acquire);
    return total;
}

PARLAN_OLE_API HRESULT CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = static_cast<ICreateErrorInfo*>(new (std::nothrow) ErrorInfo());
    return *pperrinfo ? S_OK : E_OUTOFMEMORY;
}

PARLAN_OLE_API HRESULT SetErrorInfo(ULONG, IErrorInfo* perrinfo) {
    if (perrinfo) perrinfo->AddRef();
    if (tErrorSlot.info) tErrorSlot.info->Release();
    tErrorSlot.info = perrinfo;
    return S_OK;
}

PARLAN_OLE_API HRESULT GetErrorInfo(ULONG, IErrorInfo** pperrinfo) {
    if (!pperrinfo) return E_INVALIDARG;
    *pperrinfo = tErrorSlot.info;  // the caller takes over the slot's reference
    tErrorSlot.info = nullptr;
    return *pperrinfo ? S_OK : S_FALSE;
}
