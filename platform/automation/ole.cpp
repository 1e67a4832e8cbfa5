// The owning wrappers for BSTR and VARIANT, and the error information a failing member leaves
// for its caller.
#include "platform/automation/ole.h"

#include <new>

#include "platform/text/utf.h"

namespace parlan::ole {

namespace {

OleError conversionError(HRESULT hr) {
    return OleError(hr, "Could not convert variant");
}

// The message of an exception as error information; empty when even that cannot be allocated.
std::u16string describe(const std::exception& e) noexcept {
    try {
        return text::toUtf16(e.what());
    } catch (...) {
        return {};
    }
}

}  // namespace

BSTR allocBstr(std::u16string_view text) {
    BSTR b = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    if (!b) throw std::bad_alloc();
    return b;
}

Bstr::Bstr(std::u16string_view text) : b_(allocBstr(text)) {}

Variant::Variant(IDispatch* object) : Variant() {
    v_.vt = VT_DISPATCH;
    v_.pdispVal = object;
    if (object) object->AddRef();
}

Variant::Variant(const Variant& o) : Variant() {
    HRESULT hr = VariantCopy(&v_, &o.v_);
    if (FAILED(hr)) throw OleError(hr, "Could not copy variant");
}

int32_t Variant::toInt() const {
    // A count or an index arrives as the very type asked for; the conversion would copy it.
    if (v_.vt == VT_I4) return v_.lVal;
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = VariantChangeType(&r, &v_, 0, VT_I4);
    if (FAILED(hr)) throw conversionError(hr);
    return r.lVal;
}

bool Variant::toBool() const {
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = VariantChangeType(&r, &v_, 0, VT_BOOL);
    if (FAILED(hr)) throw conversionError(hr);
    return r.boolVal != VARIANT_FALSE;
}

double Variant::toDouble() const {
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = VariantChangeType(&r, &v_, 0, VT_R8);
    if (FAILED(hr)) throw conversionError(hr);
    return r.dblVal;
}

std::u16string Variant::toString() const {
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = VariantChangeType(&r, &v_, 0, VT_BSTR);
    if (FAILED(hr)) throw conversionError(hr);
    Bstr owned = Bstr::attach(r.bstrVal);
    return owned.str();
}

ComPtr<IDispatch> Variant::toDispatch() const {
    if (v_.vt == VT_EMPTY || v_.vt == VT_NULL) return nullptr;
    VARIANT r;
    VariantInit(&r);
    HRESULT hr = VariantChangeType(&r, &v_, 0, VT_DISPATCH);
    if (FAILED(hr)) throw conversionError(hr);
    return ComPtr<IDispatch>::attach(r.pdispVal);
}

void setErrorInfo(const GUID& guid, std::u16string_view description) {
    ICreateErrorInfo* create = nullptr;
    if (FAILED(CreateErrorInfo(&create))) return;
    try {
        std::u16string text(description);
        create->SetGUID(guid);
        create->SetDescription(text.data());
    } catch (...) {
        // Out of memory while reporting a failure: the status still reaches the caller.
    }
    IErrorInfo* info = nullptr;
    if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
        SetErrorInfo(0, info);
        info->Release();
    }
    create->Release();
}

std::u16string takeErrorDescription() {
    IErrorInfo* info = nullptr;
    if (GetErrorInfo(0, &info) != S_OK || !info) return {};
    BSTR b = nullptr;
    info->GetDescription(&b);
    info->Release();
    return Bstr::attach(b).str();
}

HRESULT failureFromCurrentException(const GUID& guid) noexcept {
    try {
        throw;
    } catch (const OleError& e) {
        setErrorInfo(guid, describe(e));
        // A platform error keeps its own status; only a negative one is a failure.
        return FAILED(e.code()) ? e.code() : E_UNEXPECTED;
    } catch (const std::bad_alloc&) {
        setErrorInfo(guid, u"Out of memory");
        return E_OUTOFMEMORY;
    } catch (const std::exception& e) {
        setErrorInfo(guid, describe(e));
        return E_UNEXPECTED;
    } catch (...) {
        setErrorInfo(guid, u"Unknown exception");
        return E_UNEXPECTED;
    }
}

HRESULT failWithMessage(const GUID& guid, std::u16string_view description) noexcept {
    setErrorInfo(guid, description);
    return E_UNEXPECTED;
}

}  // namespace parlan::ole
