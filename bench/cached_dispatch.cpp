// The DISPID cache of the benchmarks' late-bound clients: a member's name is looked up on
// the first call only, as a client that caches DISPIDs does.

#include "bench/cached_dispatch.h"

#include "platform/automation/client.h"
#include "platform/text/utf.h"

namespace parlan::bench {

namespace {

[[noreturn]] void fail(HRESULT hr, const std::u16string& member, std::string message = {}) {
    if (message.empty()) message = ole::statusText(hr);
    throw ole::AutomationError::ofMember(hr, message, text::toUtf8(member));
}

}  // namespace

DISPID CachedMember::lookUp(IDispatch* object) const {
    std::u16string text = name_;
    LPOLESTR names[1] = {text.data()};
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id_);
    if (FAILED(hr)) {
        id_ = DISPID_UNKNOWN;
        fail(hr, name_);
    }
    return id_;
}

void CachedMember::invoke(IDispatch* object, WORD flags, VARIANT* args, UINT count,
                          VARIANT* result) const {
    if (object == nullptr) fail(E_POINTER, name_, "Object is not assigned");
    const DISPID member = id(object);
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    DISPPARAMS params{args, put ? &named : nullptr, count, put ? 1U : 0U};
    EXCEPINFO excep{};
    UINT argErr = 0;
    const HRESULT hr = object->Invoke(member, IID_NULL, 0, flags, &params, result, &excep, &argErr);
    // Whatever the member raised is ours to free, whether or not the call failed.
    const ole::Bstr source = ole::Bstr::attach(excep.bstrSource);
    const ole::Bstr description = ole::Bstr::attach(excep.bstrDescription);
    const ole::Bstr help = ole::Bstr::attach(excep.bstrHelpFile);
    if (FAILED(hr)) {
        fail(hr, name_,
             hr == DISP_E_EXCEPTION && description.get() ? text::toUtf8(description.view())
                                                         : std::string());
    }
}

ole::Variant CachedMember::get(IDispatch* object) const {
    ole::Variant result;
    invoke(object, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0, result.out());
    return result;
}

ole::Variant CachedMember::get(IDispatch* object, std::int32_t index) const {
    VARIANT arg{};
    arg.vt = VT_I4;
    arg.lVal = index;
    ole::Variant result;
    invoke(object, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &arg, 1, result.out());
    return result;
}

// Takes the object out of a read's value without converting it, the reference with it; any other
// value is freed.
ole::ComPtr<IDispatch> CachedMember::invokeForObject(IDispatch* object, VARIANT* args,
                                                     UINT count) const {
    VARIANT value{};
    invoke(object, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args, count, &value);
    if (value.vt != VT_DISPATCH || value.pdispVal == nullptr) {
        VariantClear(&value);
        fail(DISP_E_TYPEMISMATCH, name_, "the member answered no object");
    }
    return ole::ComPtr<IDispatch>::attach(value.pdispVal);
}

ole::ComPtr<IDispatch> CachedMember::getObject(IDispatch* object) const {
    return invokeForObject(object, nullptr, 0);
}

ole::ComPtr<IDispatch> CachedMember::getObject(IDispatch* object, std::int32_t index) const {
    VARIANT arg{};
    arg.vt = VT_I4;
    arg.lVal = index;
    return invokeForObject(object, &arg, 1);
}

void CachedMember::put(IDispatch* object, const ole::Variant& value) const {
    // Invoke reads its arguments and leaves them to the caller, who frees them.
    VARIANT arg = *value.get();
    invoke(object, DISPATCH_PROPERTYPUT, &arg, 1, nullptr);
}

}  // namespace parlan::bench
