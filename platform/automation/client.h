#ifndef PARLAN_PLATFORM_AUTOMATION_CLIENT_H
#define PARLAN_PLATFORM_AUTOMATION_CLIENT_H

// Late-bound calls by member name, the way a scripting client drives an automation object: the
// name is resolved through GetIDsOfNames on every call and the call goes through Invoke.

#include <concepts>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/automation/ole.h"

namespace parlan::ole {

/// A failed late-bound call or creation: the status, the runtime's message for it, and what was
/// being done when it failed.
class AutomationError : public OleError {
public:
    AutomationError(HRESULT code, const std::string& message) : OleError(code, message) {}

    /// A failure of a call to the member `member`.
    static AutomationError ofMember(HRESULT code, const std::string& message, std::string member);
    /// A failure to create an object of `progId`; `reason` is the loader's own account, if any.
    static AutomationError ofCreation(HRESULT code, const std::string& message, std::string progId,
                                      std::string reason);

    /// The member whose call failed; empty for other failures.
    const std::string& member() const noexcept { return member_; }
    /// The ProgID whose object could not be created; empty for other failures.
    const std::string& progId() const noexcept { return progId_; }
    /// Why the loader could not create the object (dlerror's text, a missing entry point or
    /// registry key); empty when it gave none.
    const std::string& reason() const noexcept { return reason_; }
    /// The message with its context, for reports: "member Item: ..." or
    /// "creating lexmon5xml.languages: <the loader's reason>".
    std::string detail() const;

private:
    std::string member_;
    std::string progId_;
    std::string reason_;
};

/// Integer types an argument accepts; bool is not one of them, so it stays a VT_BOOL.
template <class T>
concept IntegerArgument = std::integral<T> && !std::same_as<std::remove_cv_t<T>, bool>;

/// One argument of a late-bound call, passed by value or by reference to a caller's variable.
class Arg {
public:
    /// Any integer that fits 32 bits goes as VT_I4; a call with one that does not fails naming the
    /// value, before anything reaches the callee.
    template <IntegerArgument T>
    Arg(T v) {
        if constexpr (std::is_signed_v<T>) {
            setInteger(static_cast<long long>(v));
        } else {
            setInteger(static_cast<unsigned long long>(v));
        }
    }
    Arg(bool v) : value_(v) {}
    Arg(double v) : value_(v) {}
    Arg(const std::u16string& v) : value_(std::u16string_view(v)) {}
    Arg(std::u16string_view v) : value_(v) {}
    Arg(const char16_t* v) : value_(std::u16string_view(v)) {}
    Arg(Variant v) : value_(std::move(v)) {}
    /// By reference: the callee sees VT_BYREF|VT_I4 pointing at target.
    static Arg byRef(int32_t& target);
    /// By reference: the callee sees VT_BYREF|VT_BSTR pointing at target's BSTR.
    static Arg byRef(Bstr& target);

    /// The VARIANTARG handed to Invoke (owned by this Arg, or pointing at the caller's value).
    VARIANT argument() const;
    /// The decimal text of an integer that does not fit 32 bits; empty when the argument is good.
    const std::string& outOfRange() const noexcept { return outOfRange_; }

private:
    Arg() = default;
    void setInteger(long long v);
    void setInteger(unsigned long long v);

    Variant value_;
    VARIANT reference_{};
    bool isReference_ = false;
    std::string outOfRange_;
};

/// An automation object driven by member names.
class Object {
public:
    Object() = default;
    explicit Object(ComPtr<IDispatch> p) : p_(std::move(p)) {}

    explicit operator bool() const { return static_cast<bool>(p_); }
    IDispatch* get() const { return p_.get(); }
    void reset() { p_.reset(); }

    /// Reads a property, sending the call as a method call that wants a result (as the desktop
    /// program does).
    Variant get(std::u16string_view name, std::initializer_list<Arg> args = {}) const;
    /// Reads a property flagged as a property read.
    Variant getProperty(std::u16string_view name, std::initializer_list<Arg> args = {}) const;
    /// Writes a property.
    void put(std::u16string_view name, const Arg& value) const;
    /// Reads a property and takes the result as an object.
    Object getObject(std::u16string_view name, std::initializer_list<Arg> args = {}) const;

    /// The DISPID of a member name; throws AutomationError (DISP_E_UNKNOWNNAME) when unknown.
    DISPID dispid(std::u16string_view name) const;
    /// The general call: flags, arguments in call order.
    Variant invoke(std::u16string_view name, WORD flags, std::initializer_list<Arg> args) const;
    /// The same by a DISPID looked up before (callers reading one member of many objects look
    /// it up once); `name` names the member in a failure.
    Variant invoke(DISPID id, std::u16string_view name, WORD flags,
                   std::initializer_list<Arg> args) const;

private:
    ComPtr<IDispatch> p_;
};

/// Creates an object by ProgID (any case) through the registry, as CoCreateInstance does; a
/// failure names the ProgID and the loader's reason (see AutomationError::detail).
Object createObject(std::u16string_view progId);

/// The short text of a status code, for messages ("Unknown name.", "Class not registered").
std::string statusText(HRESULT hr);

}  // namespace parlan::ole

#endif
