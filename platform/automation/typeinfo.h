#ifndef PARLAN_PLATFORM_AUTOMATION_TYPEINFO_H
#define PARLAN_PLATFORM_AUTOMATION_TYPEINFO_H

// Type information as static tables: for every interface its members in vtable order, each with
// its name, DISPID, kind, arguments and result type, and a thunk that calls the member through
// the vtable. One generic Invoke (dispatch.cpp) is driven by these tables.

#include <array>
#include <cstdint>
#include <span>
#include <tuple>
#include <type_traits>

#include "platform/automation/com.h"

namespace parlan::ole {

/// The automation types the object model uses.
enum class ValueType : uint8_t { Void, Int32, Bool, String, Double, Dispatch, Unknown };

/// A property read or a property write.
enum class MemberKind : uint8_t { Get, Put };

/// The VARIANT type that carries a value of type t.
constexpr VARTYPE variantTypeOf(ValueType t) {
    switch (t) {
        case ValueType::Int32:
            return VT_I4;
        case ValueType::Bool:
            return VT_BOOL;
        case ValueType::String:
            return VT_BSTR;
        case ValueType::Double:
            return VT_R8;
        case ValueType::Dispatch:
            return VT_DISPATCH;
        case ValueType::Unknown:
            return VT_UNKNOWN;
        case ValueType::Void:
            return VT_EMPTY;
    }
    return VT_EMPTY;
}

struct ParamInfo {
    const char* name;
    ValueType type;
};

/// Calls one member on an interface pointer; args hold the arguments already converted to their
/// declared types, in declaration order (for a write: the new value); result receives a read's
/// value and must be empty on entry.
using Thunk = HRESULT (*)(void* self, VARIANT* args, VARIANT* result);

inline constexpr int kMaxParams = 2;

struct MemberInfo {
    const char* name;
    DISPID dispid;
    MemberKind kind;
    ValueType type;      ///< result of a read, value of a write
    uint8_t paramCount;  ///< arguments before the result (a write: 0)
    std::array<ParamInfo, kMaxParams> params;
    Thunk thunk;
    const char* helpString = nullptr;
};

/// The same member with a help string, as the type library shows it.
constexpr MemberInfo withHelp(MemberInfo m, const char* help) {
    m.helpString = help;
    return m;
}

struct InterfaceInfo {
    const char* name;
    IID iid;
    const char* helpString;               ///< nullptr when the entry carries none
    std::span<const MemberInfo> members;  ///< in vtable order, after the 7 IDispatch slots
    const char* coclassHelp = nullptr;    ///< help string of the class named after the interface
};

namespace detail {

template <class T>
struct InTraits;
template <>
struct InTraits<int32_t> {
    static constexpr ValueType type = ValueType::Int32;
    static int32_t from(const VARIANT& v) { return v.lVal; }
};
template <>
struct InTraits<BSTR> {
    static constexpr ValueType type = ValueType::String;
    static BSTR from(const VARIANT& v) { return v.bstrVal; }
};
template <>
struct InTraits<VARIANT_BOOL> {
    static constexpr ValueType type = ValueType::Bool;
    static VARIANT_BOOL from(const VARIANT& v) { return v.boolVal; }
};
template <>
struct InTraits<double> {
    static constexpr ValueType type = ValueType::Double;
    static double from(const VARIANT& v) { return v.dblVal; }
};

template <class T, class = void>
struct OutTraits;
template <>
struct OutTraits<int32_t> {
    static constexpr ValueType type = ValueType::Int32;
    static void store(VARIANT& v, int32_t x) { v.vt = VT_I4, v.lVal = x; }
};
template <>
struct OutTraits<VARIANT_BOOL> {
    static constexpr ValueType type = ValueType::Bool;
    static void store(VARIANT& v, VARIANT_BOOL x) { v.vt = VT_BOOL, v.boolVal = x; }
};
template <>
struct OutTraits<BSTR> {
    static constexpr ValueType type = ValueType::String;
    static void store(VARIANT& v, BSTR x) { v.vt = VT_BSTR, v.bstrVal = x; }
};
template <>
struct OutTraits<double> {
    static constexpr ValueType type = ValueType::Double;
    static void store(VARIANT& v, double x) { v.vt = VT_R8, v.dblVal = x; }
};
template <>
struct OutTraits<IUnknown*> {
    static constexpr ValueType type = ValueType::Unknown;
    static void store(VARIANT& v, IUnknown* x) { v.vt = VT_UNKNOWN, v.punkVal = x; }
};
template <class I>
struct OutTraits<I*, std::enable_if_t<std::is_base_of_v<IDispatch, I>>> {
    static constexpr ValueType type = ValueType::Dispatch;
    static void store(VARIANT& v, I* x) { v.vt = VT_DISPATCH, v.pdispVal = x; }
};

template <class F>
struct MethodTraits;
template <class C, class... A>
struct MethodTraits<HRESULT (C::*)(A...)> {
    using Class = C;
    using Args = std::tuple<A...>;
    static constexpr size_t arity = sizeof...(A);
};

// The object behind an interface pointer need only honour the interface's vtable layout (an
// object written in C does), so the C++ dynamic-type check of the sanitizers does not apply to
// these calls.
#if defined(__clang__)
#define PARLAN_BINARY_INTERFACE_CALL __attribute__((no_sanitize("vptr")))
#else
#define PARLAN_BINARY_INTERFACE_CALL
#endif

template <auto Pmf, size_t... I>
PARLAN_BINARY_INTERFACE_CALL HRESULT callGet(void* self, VARIANT* args, VARIANT* result,
                                             std::index_sequence<I...>) {
    using T = MethodTraits<decltype(Pmf)>;
    using Out = std::remove_pointer_t<std::tuple_element_t<T::arity - 1, typename T::Args>>;
    Out out{};
    auto* obj = static_cast<typename T::Class*>(self);
    HRESULT hr =
        (obj->*Pmf)(InTraits<std::tuple_element_t<I, typename T::Args>>::from(args[I])..., &out);
    if (SUCCEEDED(hr)) OutTraits<Out>::store(*result, out);
    return hr;
}

template <auto Pmf>
HRESULT thunkGet(void* self, VARIANT* args, VARIANT* result) {
    using T = MethodTraits<decltype(Pmf)>;
    return callGet<Pmf>(self, args, result, std::make_index_sequence<T::arity - 1>{});
}

template <auto Pmf>
PARLAN_BINARY_INTERFACE_CALL HRESULT thunkPut(void* self, VARIANT* args, VARIANT*) {
    using T = MethodTraits<decltype(Pmf)>;
    using In = std::tuple_element_t<0, typename T::Args>;
    auto* obj = static_cast<typename T::Class*>(self);
    return (obj->*Pmf)(InTraits<In>::from(args[0]));
}

template <class Args, size_t... I>
constexpr std::array<ParamInfo, kMaxParams> paramInfos(
    [[maybe_unused]] std::array<const char*, kMaxParams> names, std::index_sequence<I...>) {
    std::array<ParamInfo, kMaxParams> r{};
    ((r[I] = ParamInfo{names[I], InTraits<std::tuple_element_t<I, Args>>::type}), ...);
    return r;
}

}  // namespace detail

/// A property read: Pmf is `HRESULT (I::*)(args..., T* Value)`; paramNames name the arguments.
template <auto Pmf, class... Names>
constexpr MemberInfo propGet(const char* name, DISPID dispid, Names... paramNames) {
    using T = detail::MethodTraits<decltype(Pmf)>;
    constexpr size_t n = T::arity - 1;
    static_assert(n <= kMaxParams && sizeof...(Names) == n, "every argument needs a name");
    using Out = std::remove_pointer_t<std::tuple_element_t<n, typename T::Args>>;
    return MemberInfo{
        name,
        dispid,
        MemberKind::Get,
        detail::OutTraits<Out>::type,
        static_cast<uint8_t>(n),
        detail::paramInfos<typename T::Args>({paramNames...}, std::make_index_sequence<n>{}),
        &detail::thunkGet<Pmf>};
}

/// A property write: Pmf is `HRESULT (I::*)(T value)`.
template <auto Pmf>
constexpr MemberInfo propPut(const char* name, DISPID dispid) {
    using T = detail::MethodTraits<decltype(Pmf)>;
    static_assert(T::arity == 1, "a property write takes the value alone");
    using In = std::tuple_element_t<0, typename T::Args>;
    return MemberInfo{name, dispid, MemberKind::Put,       detail::InTraits<In>::type,
                      0,    {},     &detail::thunkPut<Pmf>};
}

/// Fills rgDispId for names (a member name, then argument names) by the table, without regard to
/// case; DISP_E_UNKNOWNNAME when any is unknown.
HRESULT getIDsOfNames(const InterfaceInfo& info, LPOLESTR* names, UINT count, DISPID* ids);

/// The generic Invoke: resolves the member by DISPID and flags, converts the arguments to their
/// declared types, calls the thunk on self (the interface pointer) and turns a failure of the
/// member into DISP_E_EXCEPTION with the thread's error information.
HRESULT invoke(const InterfaceInfo& info, void* self, DISPID id, LCID lcid, WORD flags,
               DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

/// What invoke answers, by the general path alone: every argument through the conversion slots.
/// invoke takes a shorter way for a plain read and must answer exactly as this does.
HRESULT invokeGeneral(const InterfaceInfo& info, void* self, DISPID id, LCID lcid, WORD flags,
                      DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo, UINT* argErr);

/// The member of info with this DISPID and kind, or nullptr.
const MemberInfo* findMember(const InterfaceInfo& info, DISPID id, MemberKind kind);

/// What a member's failure hr becomes for a late-bound caller: DISP_E_EXCEPTION, with excepInfo
/// (when given) filled from the thread's error information, which this consumes.
HRESULT memberFailed(HRESULT hr, EXCEPINFO* excepInfo);

namespace detail {

/// The commonest late-bound call, answered where the object's Invoke is: a read without
/// arguments or with one integer index, into an empty result. False (and nothing done) for any
/// other call, which `invoke` then answers; where both answer, they answer alike.
[[gnu::always_inline]] inline bool tryPlainRead(const InterfaceInfo& info, void* self, DISPID id,
                                                WORD flags, DISPPARAMS* params, VARIANT* result,
                                                EXCEPINFO* excepInfo, HRESULT& hr) {
    if ((flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0 ||
        (flags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)) == 0 || !result ||
        result->vt != VT_EMPTY)
        return false;
    UINT given = 0;
    VARIANT* arg = nullptr;
    if (params) {
        given = params->cArgs;
        arg = params->rgvarg;
        if (given > 1 || params->cNamedArgs != 0 || (given == 1 && !arg)) return false;
    }
    for (const MemberInfo& m : info.members) {
        if (m.dispid != id || m.kind != MemberKind::Get) continue;
        if (m.paramCount != given) return false;
        VARIANT index;
        if (given == 1) {
            if (m.params[0].type != ValueType::Int32 || arg->vt != VT_I4) return false;
            index.vt = VT_I4;
            index.lVal = arg->lVal;
        }
        // A thunk stores its value only when the member succeeds, so the empty result takes
        // it in place.
        hr = m.thunk(self, &index, result);
        hr = FAILED(hr) ? memberFailed(hr, excepInfo) : S_OK;
        return true;
    }
    return false;
}

}  // namespace detail

}  // namespace parlan::ole

#endif
