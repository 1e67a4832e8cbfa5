// The one generic IDispatch: finds members by name or DISPID in an interface's static table,
// converts the arguments and calls the member through its thunk.
#include "platform/automation/typeinfo.h"

#include <cstring>

#include "platform/automation/ole.h"
#include "platform/text/ascii.h"

namespace parlan::ole {

namespace {

// Member names are ASCII; a client may write them in any case.
bool sameName(const char* ascii, LPCOLESTR wide) {
    if (!wide) return false;
    size_t i = 0;
    for (; ascii[i]; ++i) {
        if (!wide[i] ||
            text::asciiUpper(static_cast<char16_t>(ascii[i])) != text::asciiUpper(wide[i]))
            return false;
    }
    return wide[i] == 0;
}

// The arguments as the member reads them, cleared on every path. Only a slot that a conversion
// filled owns its value; one taken over as it came (see convertArg) borrows the caller's, which
// the caller keeps for the whole call. Slots past the member's arguments are never read.
struct ArgSlots {
    VARIANT v[kMaxParams];
    bool owned[kMaxParams] = {};
    ArgSlots() = default;
    ArgSlots(const ArgSlots&) = delete;
    ArgSlots& operator=(const ArgSlots&) = delete;
    ~ArgSlots() {
        for (int i = 0; i < kMaxParams; ++i)
            if (owned[i]) VariantClear(&v[i]);
    }
};

// The general conversion's answer for a value that already has the declared type, when it can be
// had without it: the same integer, double or text, and a boolean as VARIANT_TRUE or
// VARIANT_FALSE. A string is borrowed rather than copied; a null BSTR (which the conversion
// turns into an empty string) and one of odd byte length (which a copy would round down) take
// the general path, so the member sees exactly what the conversion would have given it.
bool takeAsItIs(const VARIANT& src, ValueType type, VARIANT& out) {
    switch (type) {
        case ValueType::Int32:
            if (src.vt != VT_I4) return false;
            out.vt = VT_I4;
            out.lVal = src.lVal;
            return true;
        case ValueType::Bool:
            if (src.vt != VT_BOOL) return false;
            out.vt = VT_BOOL;
            out.boolVal = src.boolVal ? VARIANT_TRUE : VARIANT_FALSE;
            return true;
        case ValueType::Double:
            if (src.vt != VT_R8) return false;
            out.vt = VT_R8;
            out.dblVal = src.dblVal;
            return true;
        case ValueType::String:
            if (src.vt != VT_BSTR || !src.bstrVal || SysStringByteLen(src.bstrVal) % 2 != 0)
                return false;
            out.vt = VT_BSTR;
            out.bstrVal = src.bstrVal;
            return true;
        default:
            return false;
    }
}

// A reference to a reference is a malformed argument, not a value of the wrong type, so it is
// named as such; every other failure is a mismatch unless the value is out of range.
HRESULT convertArg(const VARIANT& src, ValueType type, ArgSlots& slots, int slot) {
    VARIANT& out = slots.v[slot];
    if (takeAsItIs(src, type, out)) return S_OK;
    if (src.vt == (VT_BYREF | VT_VARIANT) && src.pvarVal && (src.pvarVal->vt & VT_BYREF))
        return DISP_E_BADVARTYPE;
    VariantInit(&out);
    slots.owned[slot] = true;
    const HRESULT hr = VariantChangeType(&out, &src, 0, variantTypeOf(type));
    if (SUCCEEDED(hr) || hr == DISP_E_OVERFLOW) return hr;
    return DISP_E_TYPEMISMATCH;
}

// A read's value until it is handed to the caller; what is left in it when the call ends (a
// failure, an object whose Item took the arguments) is released.
struct ResultSlot {
    VARIANT v{};
    ResultSlot() = default;
    ResultSlot(const ResultSlot&) = delete;
    ResultSlot& operator=(const ResultSlot&) = delete;
    ~ResultSlot() {
        if (v.vt != VT_EMPTY) VariantClear(&v);
    }
};

}  // namespace

HRESULT memberFailed(HRESULT hr, EXCEPINFO* excepInfo) {
    IErrorInfo* info = nullptr;
    const bool haveInfo = GetErrorInfo(0, &info) == S_OK && info;
    if (excepInfo) {
        std::memset(excepInfo, 0, sizeof *excepInfo);
        excepInfo->scode = hr;
        if (haveInfo) {
            info->GetSource(&excepInfo->bstrSource);
            info->GetDescription(&excepInfo->bstrDescription);
            info->GetHelpFile(&excepInfo->bstrHelpFile);
            info->GetHelpContext(&excepInfo->dwHelpContext);
        }
    }
    if (info) info->Release();
    return DISP_E_EXCEPTION;
}

const MemberInfo* findMember(const InterfaceInfo& info, DISPID id, MemberKind kind) {
    for (const auto& m : info.members)
        if (m.dispid == id && m.kind == kind) return &m;
    return nullptr;
}

HRESULT getIDsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids) {
    if (!names || !ids) return E_POINTER;
    if (count == 0) return S_OK;
    for (UINT i = 0; i < count; ++i) ids[i] = DISPID_UNKNOWN;
    const MemberInfo* member = nullptr;
    for (const auto& m : info.members) {
        if (sameName(m.name, names[0])) {
            member = &m;
            break;
        }
    }
    if (!member) return DISP_E_UNKNOWNNAME;
    ids[0] = member->dispid;
    HRESULT hr = S_OK;
    // Argument names answer their position, as type information does.
    for (UINT i = 1; i < count; ++i) {
        for (const auto& m : info.members) {
            if (m.dispid != member->dispid) continue;
            for (int p = 0; p < m.paramCount; ++p)
                if (sameName(m.params[p].name, names[i])) ids[i] = p;
        }
        if (ids[i] == DISPID_UNKNOWN) hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT invoke(const InterfaceInfo& info, void* self, DISPID id, LCID lcid, WORD flags,
               DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    // Nearly every call a client makes is a read with no argument or with one index of the
    // declared type, made once per object it walks; such a read needs none of the general path's
    // slots for converted arguments, so it goes straight to the member. Anything else, and any
    // argument the general path would convert, takes the general path. (The commonest of these
    // reads, with an integer index or none into an empty result, an object's own Invoke answers
    // before it comes here: see detail::tryPlainRead.)
    const UINT given = params ? params->cArgs : 0;
    const bool plainRead = (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) == 0 &&
                           (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) != 0 && given <= 1 &&
                           (!params || params->cNamedArgs == 0) && (given == 0 || params->rgvarg);
    if (plainRead) {
        const MemberInfo* m = findMember(info, id, MemberKind::Get);
        VARIANT arg;
        if (m && m->paramCount == given &&
            (given == 0 || takeAsItIs(params->rgvarg[0], m->params[0].type, arg))) {
            // A thunk stores its value only when the member succeeds, so an empty result can
            // take it in place. Copying it over from a slot would read the whole variant just
            // after its parts were written, which the processor cannot forward from its stores.
            if (result && result->vt == VT_EMPTY) {
                const HRESULT hr = m->thunk(self, &arg, result);
                return FAILED(hr) ? memberFailed(hr, excepInfo) : S_OK;
            }
            ResultSlot value;
            const HRESULT hr = m->thunk(self, &arg, &value.v);
            if (FAILED(hr)) return memberFailed(hr, excepInfo);
            if (result) {
                if (result->vt != VT_EMPTY) VariantClear(result);
                *result = value.v;
                value.v.vt = VT_EMPTY;
            }
            return S_OK;
        }
    }
    return invokeGeneral(info, self, id, lcid, flags, params, result, excepInfo, argErr);
}

HRESULT invokeGeneral(const InterfaceInfo& info, void* self, DISPID id, LCID lcid, WORD flags,
                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params) params = &none;
    if (params->cArgs > 0 && !params->rgvarg) return E_INVALIDARG;
    if (params->cNamedArgs > params->cArgs) return E_INVALIDARG;
    if (params->cNamedArgs > 0 && !params->rgdispidNamedArgs) return E_INVALIDARG;

    ArgSlots slots;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        const MemberInfo* m = findMember(info, id, MemberKind::Put);
        if (!m) return DISP_E_MEMBERNOTFOUND;
        // The new value is the argument named DISPID_PROPERTYPUT, or the only one.
        int valueIndex = -1;
        for (UINT n = 0; n < params->cNamedArgs; ++n) {
            if (params->rgdispidNamedArgs[n] == DISPID_PROPERTYPUT)
                valueIndex = static_cast<int>(n);
            else
                return DISP_E_PARAMNOTFOUND;
        }
        if (params->cArgs != 1u)
            return params->cArgs == 0 ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;
        if (valueIndex < 0) valueIndex = 0;
        HRESULT hr = convertArg(params->rgvarg[valueIndex], m->type, slots, 0);
        if (FAILED(hr)) {
            if (argErr) *argErr = static_cast<UINT>(valueIndex);
            return hr;
        }
        hr = m->thunk(self, slots.v, nullptr);
        return FAILED(hr) ? memberFailed(hr, excepInfo) : S_OK;
    }

    if (!(flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET))) return E_INVALIDARG;
    // A read may arrive flagged as a method call that wants a result.
    const MemberInfo* m = findMember(info, id, MemberKind::Get);
    if (!m) return DISP_E_MEMBERNOTFOUND;
    if (params->cNamedArgs > 0) return DISP_E_NONAMEDARGS;

    const UINT given = params->cArgs;
    const bool forwardToItem = m->paramCount == 0 && given > 0 &&
                               (m->type == ValueType::Dispatch || m->type == ValueType::Unknown);
    if (!forwardToItem && given != m->paramCount)
        return given < m->paramCount ? DISP_E_PARAMNOTOPTIONAL : DISP_E_BADPARAMCOUNT;

    if (!forwardToItem) {
        // Arguments arrive last first.
        for (UINT i = 0; i < given; ++i) {
            const UINT slot = given - 1 - i;
            HRESULT hr =
                convertArg(params->rgvarg[slot], m->params[i].type, slots, static_cast<int>(i));
            if (FAILED(hr)) {
                if (argErr) *argErr = slot;
                return hr;
            }
        }
    }

    ResultSlot value;
    HRESULT hr = m->thunk(self, slots.v, &value.v);
    if (FAILED(hr)) return memberFailed(hr, excepInfo);

    if (forwardToItem) {
        // The arguments of an argument-less object property go to the returned object's
        // default member.
        ComPtr<IDispatch> object;
        if (value.v.vt == VT_DISPATCH || value.v.vt == VT_UNKNOWN) {
            IUnknown* unk = value.v.punkVal;
            if (unk) unk->QueryInterface(IID_IDispatch, object.outVoid());
        }
        if (!object) return DISP_E_TYPEMISMATCH;
        return object->Invoke(DISPID_VALUE, IID_NULL, lcid, DISPATCH_METHOD | DISPATCH_PROPERTYGET,
                              params, result, excepInfo, argErr);
    }
    if (result) {
        // An empty result has nothing to release, and the whole of it is overwritten.
        if (result->vt != VT_EMPTY) VariantClear(result);
        *result = value.v;
        value.v.vt = VT_EMPTY;
    }
    return S_OK;
}

}  // namespace parlan::ole
