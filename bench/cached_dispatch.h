#ifndef PARLAN_BENCH_CACHED_DISPATCH_H
#define PARLAN_BENCH_CACHED_DISPATCH_H

// Late-bound calls the way a client that caches DISPIDs makes them: a member's name goes through
// GetIDsOfNames on its first call only, and every call after that is a bare Invoke. The object
// model's DISPIDs belong to the interface, so one CachedMember serves every object of it.

#include <cstdint>
#include <string>
#include <utility>

#include "platform/automation/ole.h"

namespace parlan::bench {

/// One member of one interface, called late-bound with its DISPID cached.
class CachedMember {
public:
    explicit CachedMember(std::u16string name) : name_(std::move(name)) {}

    /// Reads the property, asked the way scripting clients ask (method or property read).
    ole::Variant get(IDispatch* object) const;
    /// Reads the property with its one integer argument (an index).
    ole::Variant get(IDispatch* object, std::int32_t index) const;
    /// Reads the property as an object; fails when it answers none.
    ole::ComPtr<IDispatch> getObject(IDispatch* object) const;
    ole::ComPtr<IDispatch> getObject(IDispatch* object, std::int32_t index) const;
    /// Writes the property.
    void put(IDispatch* object, const ole::Variant& value) const;

    const std::u16string& name() const { return name_; }

private:
    DISPID id(IDispatch* object) const { return id_ != DISPID_UNKNOWN ? id_ : lookUp(object); }
    DISPID lookUp(IDispatch* object) const;
    /// Invoke with the arguments in call order into result (empty on entry; a write passes
    /// none); throws ole::AutomationError naming the member, with the member's own message when
    /// it raised one.
    void invoke(IDispatch* object, WORD flags, VARIANT* args, UINT count, VARIANT* result) const;
    /// A read's value as an object, the reference with it.
    ole::ComPtr<IDispatch> invokeForObject(IDispatch* object, VARIANT* args, UINT count) const;

    std::u16string name_;
    mutable DISPID id_ = DISPID_UNKNOWN;
};

}  // namespace parlan::bench

#endif
