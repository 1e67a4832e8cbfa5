// Late-bound calls from C++: arguments, results and failures of calls by member name, and
// creating objects by ProgID.
#include "platform/automation/client.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "platform/text/utf.h"

namespace parlan::ole {

namespace {

[[noreturn]] void fail(HRESULT hr, std::string message = {}) {
    // An empty message becomes the status text, so every AutomationError carries some text.
    if (message.empty()) message = statusText(hr);
    throw AutomationError(hr, message);
}

[[noreturn]] void failMember(HRESULT hr, std::u16string_view member, std::string message = {}) {
    if (message.empty()) message = statusText(hr);
    throw AutomationError::ofMember(hr, message, text::toUtf8(member));
}

// The loader's reason when it gave one; otherwise the object's constructor failed inside the
// server, which left its message as the thread's error information.
[[noreturn]] void failCreation(HRESULT hr, std::u16string_view progId) {
    std::string reason = parlan_ole_last_load_error();
    if (reason.empty()) reason = text::toUtf8(takeErrorDescription());
    // what() holds the status text and the reason travels separately, so detail() can show the
    // loader's reason in place of it.
    throw AutomationError::ofCreation(hr, statusText(hr), text::toUtf8(progId), std::move(reason));
}

}  // namespace

AutomationError AutomationError::ofMember(HRESULT code, const std::string& message,
                                          std::string member) {
    AutomationError e(code, message);
    e.member_ = std::move(member);
    return e;
}

AutomationError AutomationError::ofCreation(HRESULT code, const std::string& message,
                                            std::string progId, std::string reason) {
    AutomationError e(code, message);
    e.progId_ = std::move(progId);
    e.reason_ = std::move(reason);
    return e;
}

std::string AutomationError::detail() const {
    // A member takes precedence over a ProgID. A creation with no reason reads like "creating X:
    // Class not registered".
    if (!member_.empty()) return "member " + member_ + ": " + what();
    if (!progId_.empty()) {
        return "creating " + progId_ + ": " + (reason_.empty() ? what() : reason_);
    }
    return what();
}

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
            // Unknown codes show their 32-bit pattern as eight hex digits; 0x80004005 gives "OLE
            // error 80004005".
            std::snprintf(buf, sizeof buf, "OLE error %08X", static_cast<unsigned>(hr));
            return buf;
        }
    }
}

void Arg::setInteger(long long v) {
    // An out-of-range value is not thrown here but kept as text, leaving value_ unset. invoke then
    // fails before the call, naming the argument's position and the member. For example,
    // 3000000000 is stored as "3000000000".
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
        outOfRange_ = std::to_string(v);
        return;
    }
    value_ = Variant(static_cast<int32_t>(v));
}

void Arg::setInteger(unsigned long long v) {
    // Only the upper bound applies. 2147483648 is rejected even though it fits 32 unsigned bits,
    // because it would arrive as a negative VT_I4.
    if (v > static_cast<unsigned long long>(std::numeric_limits<int32_t>::max())) {
        outOfRange_ = std::to_string(v);
        return;
    }
    value_ = Variant(static_cast<int32_t>(v));
}

Arg Arg::byRef(int32_t& target) {
    Arg a;
    a.isReference_ = true;
    a.reference_.vt = VT_BYREF | VT_I4;
    // The VARIANT holds only the pointer and owns nothing, so target must outlive the call.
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
    // This is a shallow copy: any BSTR or object inside stays owned by value_ or the caller. The
    // slots built from it in invoke must therefore never be cleared.
    return isReference_ ? reference_ : *value_.get();
}

DISPID Object::dispid(std::u16string_view name) const {
    if (!p_) fail(E_POINTER, "Object is not assigned");
    // GetIDsOfNames takes non-const strings, so the name is copied into a writable buffer. The
    // locale passed is 0.
    std::u16string text(name);
    LPOLESTR names[1] = {text.data()};
    DISPID id = DISPID_UNKNOWN;
    HRESULT hr = p_->GetIDsOfNames(IID_NULL, names, 1, 0, &id);
    if (FAILED(hr)) failMember(hr, name);
    return id;
}

Variant Object::invoke(std::u16string_view name, WORD flags,
                       std::initializer_list<Arg> args) const {
    return invoke(dispid(name), name, flags, args);
}

Variant Object::invoke(DISPID id, std::u16string_view name, WORD flags,
                       std::initializer_list<Arg> args) const {
    if (!p_) fail(E_POINTER, "Object is not assigned");
    // A value that would be cut short must not reach the callee as some other number.
    unsigned position = 0;
    // All arguments are checked before any slot is built, so a bad one stops the call with nothing
    // sent.
    for (const Arg& a : args) {
        ++position;
        if (!a.outOfRange().empty()) {
            failMember(DISP_E_OVERFLOW, name,
                       "Argument " + std::to_string(position) + " of " + text::toUtf8(name) + ": " +
                           a.outOfRange() + " is out of the 32-bit integer range");
        }
    }
    // Invoke takes the arguments last first.
    std::vector<VARIANT> slots;
    slots.reserve(args.size());
    // Arguments {a, b, c} become slots c, b, a.
    for (auto it = std::rbegin(args); it != std::rend(args); ++it) slots.push_back(it->argument());
    DISPID named = DISPID_PROPERTYPUT;
    // A property write must name its value argument with the single named DISPID_PROPERTYPUT. It
    // asks for no result, so the result pointer is null.
    const bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    DISPPARAMS params{slots.data(), put ? &named : nullptr, static_cast<UINT>(slots.size()),
                      put ? 1u : 0u};
    Variant result;
    EXCEPINFO excep{};
    UINT argErr = 0;
    HRESULT hr =
        p_->Invoke(id, IID_NULL, 0, flags, &params, put ? nullptr : result.out(), &excep, &argErr);
    // The EXCEPINFO strings are taken into owning Bstrs right after Invoke, so they are freed on
    // success and failure alike.
    Bstr source = Bstr::attach(excep.bstrSource);
    Bstr description = Bstr::attach(excep.bstrDescription);
    Bstr help = Bstr::attach(excep.bstrHelpFile);
    if (FAILED(hr)) {
        // Only DISP_E_EXCEPTION carries the server's own description. Other failures, or one
        // without a description, fall back to the status text.
        failMember(hr, name,
                   hr == DISP_E_EXCEPTION && description.get() ? text::toUtf8(description.view())
                                                               : std::string());
    }
    return result;
}

Variant Object::get(std::u16string_view name, std::initializer_list<Arg> args) const {
    // Both flags are set, so a member the object implements as a method answers as well as one it
    // implements as a property read.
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

// Two steps can fail: the ProgID lookup and then the instance creation. Both report through
// failCreation, which picks up the thread's load reason.
Object createObject(std::u16string_view progId) {
    const std::u16string name(progId);
    CLSID clsid = GUID_NULL;
    HRESULT hr = CLSIDFromProgID(name.c_str(), &clsid);
    if (FAILED(hr)) failCreation(hr, name);
    ComPtr<IDispatch> p;
    // Only the in-process context is supported by CoGetClassObject, and IDispatch is requested
    // because every later call goes through GetIDsOfNames and Invoke.
    hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, p.outVoid());
    if (FAILED(hr)) failCreation(hr, name);
    return Object(std::move(p));
}

}  // namespace parlan::ole
