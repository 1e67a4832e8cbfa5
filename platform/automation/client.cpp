#include "platform/automation/client.h"

#include <cstdio>

#include "platform/text/utf.h"

namespace parlan::ole {

namespace {

[[noreturn]] void fail(HRESULT hr, std::string message = {}) {
    if (message.empty()) message = statusText(hr);
    throw AutomationError(hr, message);
}

}  // namespace

std::string statusText(HRESULT hr) {
    switch (hr) {
        case DISP_E_UNKNOWNNAME:
            return "Unknown name.";
        case DISP_E_MEMBERNOTFOUND:
            return "Member not found.";
        case DISP_E_TYPEMISMATCH:
            return "Type mismatch.";
        case DISP_E_BADPARAMCOUNT:
            return "Invalid number of parameters.";
        case DISP_E_PARAMNOTOPTIONAL:
            return "Parameter not optional.";
        case DISP_E_NONAMEDARGS:
            return "Does not support named arguments.";
        case DISP_E_OVERFLOW:
            return "Out of present range.";
        case DISP_E_EXCEPTION:
            return "Exception occurred.";
        case REGDB_E_CLASSNOTREG:
            return "Class not registered";
        case CO_E_CLASSSTRING:
            return "Invalid class string";
        case HRESULT_MOD_NOT_FOUND:
            return "The specified module could not be found";
        case CO_E_ERRORINDLL:
            return "Error in the DLL";
        case E_NOINTERFACE:
            return "Interface not supported";
        case E_OUTOFMEMORY:
            return "Out of memory";
        case E_UNEXPECTED:
            return "Catastrophic failure";
        default: {
            char buf[48];
            std::snprintf(buf, sizeof buf, "OLE error %08X", static_cast<unsigned>(hr));
            return buf;
        }
    }
}

Arg Arg::byRef(int32_t& target) {
    Arg a;
    a.isReference_ = true;
    a.reference_.vt = VT_BYREF | VT_I4;
    a.reference_.plVal = &target;
    return a;
}

Arg Arg::byRef(Bstr& target) {
    Arg a;
    a.isReference_ = true;
    a.reference_.vt = VT_BYREF | VT_BSTR;
    a.reference_.pbstrVal = target.address();
    return a;
}

VARIANT Arg::argument() const {
    return isReference_ ? reference_ : *value_.get();
}

DISPID Object::dispid(std::u16string_view name) const {
    if (!p_) fail(E_POINTER, "Object is not assigned");
    std::u16string text(name);
    LPOLESTR names[1] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = p_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) fail(hr);
    return id;
}

Variant Object::invoke(std::u16string_view name, WORD flags,
                       std::initializer_list<Arg> args) const {
    const DISPID id = dispid(name);
    // Invoke takes the arguments last first.
    std::vector<VARIANT> slots;
    slots.reserve(args.size());
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) slots.push_back(it->argument());
    DISPID named = DISPID_PROPERTYPUT;
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    DISPPARAMS params{slots.data(), put ? &named : nullptr, static_cast<UINT>(slots.size()),
                      put ? 1u : 0u};
    Variant result;
    EXCEPINFO excep{};
    UINT argErr = 0;
    HRESULT hr =
        p_->Invoke(id, IID_NULL, 0, flags, &params, put ? nullptr : result.out(), &excep, &argErr);
    Bstr source = Bstr::attach(excep.bstrSource);
    Bstr description = Bstr::attach(excep.bstrDescription);
    Bstr help = Bstr::attach(excep.bstrHelpFile);
    if (FAILED(hr)) {
        fail(hr, hr == DISP_E_EXCEPTION && description.get() ? text::toUtf8(description.view())
                                                             : std::string());
    }
    return result;
}

Variant Object::get(std::u16string_view name, std::initializer_list<Arg> args) const {
    return invoke(name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

Variant Object::getProperty(std::u16string_view name, std::initializer_list<Arg> args) const {
    return invoke(name, DISPATCH_PROPERTYGET, args);
}

void Object::put(std::u16string_view name, const Arg& value) const {
    invoke(name, DISPATCH_PROPERTYPUT, {value});
}

Object Object::getObject(std::u16string_view name, std::initializer_list<Arg> args) const {
    return Object(get(name, args).toDispatch());
}

Object createObject(std::u16string_view progId) {
    std::u16string text(progId);
    CLSID clsid;
    HRESULT hr = CLSIDFromProgID(text.c_str(), &clsid);
    if (FAILED(hr)) fail(hr);
    ComPtr<IDispatch> p;
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, p.outVoid());
    if (FAILED(hr)) fail(hr);
    return Object(std::move(p));
}

}  // namespace parlan::ole
