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

DISPID CachedMember::id(IDispatch* object) const {
    if (id_ != DISPID_UNKNOWN) return id_;
    std::u16string text = name_;
    LPOLESTR names[1] = {text.data()};
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, names, 1, 0, &id_);
    if (FAILED(hr)) {
        id_ = DISPID_UNKNOWN;
        fail(hr, name_);
    }
    return id_;
}

ole::Variant CachedMember::invoke(IDispatch* object, WORD flags, VARIANT* args, UINT count) const {
    if (object == nullptr) fail(E_POINTER, name_, "Object is not assigned");
    const DISPID member = id(object);
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = (flags & DISPATCH_PROPERTYPUT) != 0;
    DISPPARAMS params{args, put ? &named : nullptr, count, put ? 1U : 0U};
    ole::Variant result;
    EXCEPINFO excep{};
    UINT argErr = 0;
    const HRESULT hr = object->Invoke(member, IID_NULL, 0, flags, &params,
                                      put ? nullptr : result.out(), &excep, &argErr);
    // Whatever the member raised is ours to free, whether or not the call failed.
    const ole::Bstr source = ole::Bstr::attach(excep.bstrSource);
    const ole::Bstr description = ole::Bstr::attach(excep.bstrDescription);
    const ole::Bstr help = ole::Bstr::attach(excep.bstrHelpFile);
    if (FAILED(hr)) {
        fail(hr, name_,
             hr == DISP_E_EXCEPTION && description.get() ? text::toUtf8(description.view())
                                                         : std::string());
    }
    return result;
}

ole::Variant CachedMember::get(IDispatch* object) const {
    return invoke(object, DISPATCH_METHOD | DISPATCH_PROPERTYGET, nullptr, 0);
}

ole::Variant CachedMember::get(IDispatch* object, std::int32_t index) const {
    VARIANT arg{};
    arg.vt = VT_I4;
    arg.lVal = index;
    return invoke(object, DISPATCH_METHOD | DISPATCH_PROPERTYGET, &arg, 1);
}

namespace {

// Takes the object out of a result without converting it, the reference with it.
ole::ComPtr<IDispatch> takeObject(ole::Variant result, const std::u16string& member) {
    VARIANT* value = result.get();
    if (value->vt != VT_DISPATCH || value->pdispVal == nullptr)
        fail(DISP_E_TYPEMISMATCH, member, "the member answered no object");
    auto object = ole::ComPtr<IDispatch>::attach(value->pdispVal);
    value->vt = VT_EMPTY;
    return object;
}

}  // namespace

ole::ComPtr<IDispatch> CachedMember::getObject(IDispatch* object) const {
    return takeObject(get(object), name_);
}

ole::ComPtr<IDispatch> CachedMember::getObject(IDispatch* object, std::int32_t index) const {
    return takeObject(get(object, index), name_);
}

void CachedMember::put(IDispatch* object, const ole::Variant& value) const {
    // Invoke reads its arguments and leaves them to the caller, who frees them.
    VARIANT arg = *value.get();
    invoke(object, DISPATCH_PROPERTYPUT, &arg, 1);
}

}  // namespace parlan::bench
