#ifndef PARLAN_PLATFORM_AUTOMATION_CLIENT_H
#define PARLAN_PLATFORM_AUTOMATION_CLIENT_H

// Late-bound calls by member name, the way a scripting client drives an automation object: the
// name is resolved through GetIDsOfNames on every call and the call goes through Invoke.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/ole.h"

namespace parlan::ole {

/// A failed late-bound call: the status, and the server's message when it gave one.
class AutomationError : public OleError {
public:
    using OleError::OleError;
};

/// One argument of a late-bound call, passed by value or by reference to a caller's variable.
class Arg {
public:
    Arg(int32_t v) : value_(v) {}
    Arg(bool v) : value_(v) {}
    Arg(double v) : value_(v) {}
    Arg(std::u16string_view v) : value_(v) {}
    Arg(const char16_t* v) : value_(std::u16string_view(v)) {}
    Arg(Variant v) : value_(std::move(v)) {}
    /// By reference: the callee sees VT_BYREF|VT_I4 pointing at target.
    static Arg byRef(int32_t& target);
    /// By reference: the callee sees VT_BYREF|VT_BSTR pointing at target's BSTR.
    static Arg byRef(Bstr& target);

    /// The VARIANTARG handed to Invoke (owned by this Arg, or pointing at the caller's value).
    VARIANT argument() const;

private:
    Arg() = default;
    Variant value_;
    VARIANT reference_{};
    bool isReference_ = false;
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

private:
    ComPtr<IDispatch> p_;
};

/// Creates an object by ProgID (any case) through the registry, as CoCreateInstance does.
Object createObject(std::u16string_view progId);

/// The short text of a status code, for messages ("Unknown name.", "Class not registered").
std::string statusText(HRESULT hr);

}  // namespace parlan::ole

#endif
