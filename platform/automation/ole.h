#ifndef PARLAN_PLATFORM_AUTOMATION_OLE_H
#define PARLAN_PLATFORM_AUTOMATION_OLE_H

// C++ conveniences over the binary contract: owning wrappers for BSTR, VARIANT and interface
// pointers, GUID text, and the exception that carries a failure status.

#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/automation/com.h"

namespace parlan::ole {

/// A failure that keeps its own status code when it crosses the automation boundary.
class OleError : public std::runtime_error {
public:
    OleError(HRESULT code, const std::string& message) : std::runtime_error(message), code_(code) {}
    HRESULT code() const noexcept { return code_; }

private:
    HRESULT code_;
};

/// Writes a GUID the registry way: "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}", upper case.
std::string formatGuid(const GUID& guid);
/// Reads a GUID written with or without braces; nothing when the text is not a GUID.
std::optional<GUID> parseGuid(std::string_view text);

/// Owns one BSTR.
class Bstr {
public:
    Bstr() = default;
    explicit Bstr(std::u16string_view text);
    /// Takes ownership of a BSTR handed out by someone else.
    static Bstr attach(BSTR b) {
        Bstr r;
        r.b_ = b;
        return r;
    }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    Bstr(Bstr&& o) noexcept : b_(std::exchange(o.b_, nullptr)) {}
    Bstr& operator=(Bstr&& o) noexcept {
        if (this != &o) {
            SysFreeString(b_);
            b_ = std::exchange(o.b_, nullptr);
        }
        return *this;
    }
    // Most strings a client holds for a moment are none (error fields of a call that
    // succeeded), which need no call into the runtime.
    ~Bstr() {
        if (b_) SysFreeString(b_);
    }

    BSTR get() const { return b_; }
    BSTR* out() {
        SysFreeString(b_);
        b_ = nullptr;
        return &b_;
    }
    BSTR detach() { return std::exchange(b_, nullptr); }
    /// Where the BSTR is kept, for passing it by reference; the callee may replace it.
    BSTR* address() { return &b_; }
    std::u16string_view view() const {
        return b_ ? std::u16string_view(b_, SysStringLen(b_)) : std::u16string_view();
    }
    std::u16string str() const { return std::u16string(view()); }

private:
    BSTR b_ = nullptr;
};

/// A new BSTR holding text; the caller owns it.
BSTR allocBstr(std::u16string_view text);
/// The text of a BSTR (a null BSTR is the empty text).
inline std::u16string_view bstrView(BSTR b) {
    return b ? std::u16string_view(b, SysStringLen(b)) : std::u16string_view();
}

/// Reference-counting smart pointer for interfaces.
template <class T>
class ComPtr {
public:
    ComPtr() = default;
    ComPtr(std::nullptr_t) {}
    /// Adds a reference to p.
    explicit ComPtr(T* p) : p_(p) {
        if (p_) p_->AddRef();
    }
    /// Takes over a reference that the caller already holds.
    static ComPtr attach(T* p) {
        ComPtr r;
        r.p_ = p;
        return r;
    }
    ComPtr(const ComPtr& o) : ComPtr(o.p_) {}
    ComPtr(ComPtr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ComPtr& operator=(ComPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    ~ComPtr() {
        if (p_) p_->Release();
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T** out() {
        reset();
        return &p_;
    }
    void** outVoid() { return reinterpret_cast<void**>(out()); }
    T* detach() { return std::exchange(p_, nullptr); }
    void reset() {
        if (p_) std::exchange(p_, nullptr)->Release();
    }

private:
    T* p_ = nullptr;
};

/// Owns one VARIANT and clears it when it goes.
class Variant {
public:
    // A client makes and drops a value for every call; these stay inline so that a value with
    // nothing to release costs no call into the runtime.
    Variant() { initVariant(v_); }
    explicit Variant(int32_t value) : Variant() {
        v_.vt = VT_I4;
        v_.lVal = value;
    }
    explicit Variant(bool value) : Variant() {
        v_.vt = VT_BOOL;
        v_.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    }
    explicit Variant(double value) : Variant() {
        v_.vt = VT_R8;
        v_.dblVal = value;
    }
    explicit Variant(std::u16string_view text) : Variant() {
        v_.vt = VT_BSTR;
        v_.bstrVal = allocBstr(text);
    }
    /// Adds a reference to the object.
    explicit Variant(IDispatch* object);
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept : v_(o.v_) { VariantInit(&o.v_); }
    Variant& operator=(Variant o) noexcept {
        std::swap(v_, o.v_);
        return *this;
    }
    ~Variant() {
        if (ownsValue(v_)) VariantClear(&v_);
    }

    VARIANT* get() { return &v_; }
    const VARIANT* get() const { return &v_; }
    VARTYPE type() const { return v_.vt; }
    /// Clears the value and hands out the slot for a callee to fill.
    VARIANT* out() {
        if (ownsValue(v_)) {
            VariantClear(&v_);
        } else {
            initVariant(v_);
        }
        return &v_;
    }

    // Readers convert the way the automation layer does; they throw OleError when they cannot.
    int32_t toInt() const;
    bool toBool() const;
    double toDouble() const;
    std::u16string toString() const;
    /// The object held (with a reference added), or nothing for an empty or null value.
    ComPtr<IDispatch> toDispatch() const;

private:
    // What VariantInit and VariantClear make of a value: all bytes zero, the type VT_EMPTY.
    static void initVariant(VARIANT& v) {
        std::memset(&v, 0, sizeof v);
        v.vt = VT_EMPTY;
    }
    // Whether clearing the value releases something: a string or an object held by value.
    static bool ownsValue(const VARIANT& v) {
        return v.vt == VT_BSTR || v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN;
    }

    VARIANT v_;
};

/// Runs f and turns any exception into a failure status with error information, the way every
/// member of the object model reports failures. guid names the failing interface (GUID_NULL for
/// the root object).
template <class F>
HRESULT guarded(const GUID& guid, F&& f) noexcept;

/// Records error information for the calling thread: description and the failing interface.
void setErrorInfo(const GUID& guid, std::u16string_view description);
/// The description of the calling thread's error information, which it consumes.
std::u16string takeErrorDescription();

HRESULT failureFromCurrentException(const GUID& guid) noexcept;

/// The failure that `guarded` makes of a std::exception whose message is `description` (its
/// status and error information), without throwing one: for a member that meets an expected
/// refusal often, such as a scripting client probing an item that is not there.
HRESULT failWithMessage(const GUID& guid, std::u16string_view description) noexcept;

template <class F>
HRESULT guarded(const GUID& guid, F&& f) noexcept {
    try {
        f();
        return S_OK;
    } catch (...) {
        return failureFromCurrentException(guid);
    }
}

}  // namespace parlan::ole

#endif
