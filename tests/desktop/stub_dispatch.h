#ifndef PARLAN_TESTS_DESKTOP_STUB_DISPATCH_H
#define PARLAN_TESTS_DESKTOP_STUB_DISPATCH_H

// An object model made up per test: automation objects that answer member names (without regard
// to case) from values, failures and child objects a test sets, and collections that answer
// Count and Item. Every call any object of one model receives goes into one log, with the name
// as the caller spelled it, the dispatch flags and each argument with whether it came by
// reference, so a test can check how a client calls the engines.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/automation/client.h"

namespace parlan::test {

/// One argument as the callee received it.
struct StubArgument {
    VARTYPE type = VT_EMPTY;   ///< the VARIANT type, VT_BYREF included
    bool byReference = false;  ///< VT_BYREF was set
    std::u16string text;       ///< the value (read through the reference) as text
};

/// One call received by an object of the model.
struct StubCall {
    std::string object;                   ///< the label of the object called
    std::u16string member;                ///< the member name as the caller spelled it
    WORD flags = 0;                       ///< DISPATCH_METHOD, DISPATCH_PROPERTYGET, ...
    std::vector<StubArgument> arguments;  ///< in call order
};

/// The calls of one model, in order.
using StubLog = std::vector<StubCall>;

/// An automation object of a test's own object model.
class StubObject final : public IDispatch {
public:
    /// A new object with no members; its calls go to `log`.
    static ole::ComPtr<StubObject> create(std::string label, std::shared_ptr<StubLog> log);

    StubObject(const StubObject&) = delete;
    StubObject& operator=(const StubObject&) = delete;

    /// The member answers `value`.
    StubObject& set(std::u16string_view member, ole::Variant value);
    /// The member answers the integer `value`.
    StubObject& set(std::u16string_view member, std::int32_t value);
    /// The member answers the text `value`.
    StubObject& set(std::u16string_view member, std::u16string_view value);
    /// The member answers the text `value` whatever is written to it.
    StubObject& fix(std::u16string_view member, std::u16string_view value);
    /// The member fails the way an engine member does, with `message` as its error text.
    StubObject& fail(std::u16string_view member, std::u16string_view message);
    /// The member answers a child object (made on first use); arguments of a call to the member
    /// go to the child's Item, as the engines do.
    StubObject& child(std::u16string_view member);
    /// Like child, but the child is a collection (Count and Item answer its items).
    StubObject& collection(std::u16string_view member);
    /// A new item at the end of this collection.
    StubObject& addItem();

    /// This object for late-bound calls.
    ole::Object object();
    /// The label calls name it by.
    const std::string& label() const { return label_; }
    /// The log of the whole model.
    const StubLog& log() const { return *log_; }

    HRESULT QueryInterface(REFIID riid, void** ppv) override;
    ULONG AddRef() override;
    ULONG Release() override;
    HRESULT GetTypeInfoCount(UINT* count) override;
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** info) override;
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override;

private:
    StubObject(std::string label, std::shared_ptr<StubLog> log);
    ~StubObject() = default;

    struct Member {
        ole::Variant value;
        ole::ComPtr<StubObject> child;
        std::u16string failure;
        bool fails = false;
        bool fixed = false;  ///< writes are logged but change nothing
    };

    Member* find(std::u16string_view lowerName);
    HRESULT item(const std::vector<ole::Variant>& arguments, VARIANT* result, EXCEPINFO* excepInfo);

    std::string label_;
    std::shared_ptr<StubLog> log_;
    std::map<std::u16string, Member> members_;  ///< by lower-case name
    std::vector<ole::ComPtr<StubObject>> items_;
    bool isCollection_ = false;
    std::vector<std::u16string> spellings_;  ///< DISPID - 1 -> the name as asked
    ULONG refs_ = 1;
};

}  // namespace parlan::test

#endif
