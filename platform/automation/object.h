#ifndef PARLAN_PLATFORM_AUTOMATION_OBJECT_H
#define PARLAN_PLATFORM_AUTOMATION_OBJECT_H

// Base classes for the automation objects a server library hands out: reference counting,
// IDispatch through the interface's type table, error information support, and the
// collection-is-its-own-enumerator contract.

#include <atomic>
#include <new>
#include <string>

#include "platform/automation/module.h"
#include "platform/automation/ole.h"
#include "platform/automation/typeinfo.h"

namespace parlan::ole {

/// Implements IUnknown, IDispatch and ISupportErrorInfo for one dual interface. Interface must
/// offer `static const InterfaceInfo& typeInfo()`.
template <class Interface>
class DispatchObject : public Interface, public ISupportErrorInfo {
public:
    DispatchObject() = default;
    DispatchObject(const DispatchObject&) = delete;
    DispatchObject& operator=(const DispatchObject&) = delete;
    virtual ~DispatchObject() = default;

    // Objects are made and dropped at the rate of a client's calls (an item per Item), so their
    // memory comes from the runtime's per-thread blocks, which also count them as the library's
    // live objects; see allocObject. Every object is made by this operator new (the copy is
    // deleted and the constructors only run under it), so a block lives exactly as long as its
    // object, and one whose constructor throws is given back by the operator delete. The match
    // of this operator new is the sized operator delete below (an unsized one at class scope
    // would be chosen instead of it and lose the size).
    // NOLINTNEXTLINE(misc-new-delete-overloads)
    static void* operator new(size_t bytes) {
        if (void* block = allocObject(bytes)) return block;
        throw std::bad_alloc();
    }
    // The destructor is virtual, so the size is the whole object's, as it was made.
    static void operator delete(void* block, size_t bytes) noexcept { freeObject(block, bytes); }

    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == Interface::typeInfo().iid) {
            *ppv = static_cast<Interface*>(this);
        } else if (riid == IID_ISupportErrorInfo) {
            *ppv = static_cast<ISupportErrorInfo*>(this);
        } else {
            *ppv = queryExtra(riid);
        }
        if (!*ppv) return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return refs_.fetch_add(1, std::memory_order_relaxed) + 1; }
    ULONG Release() override {
        // Nearly every object a client walks is dropped by the holder of its only reference. No
        // other thread can then add or drop one, so that holder needs no locked operation; the
        // acquire load still orders every other thread's earlier drops before the delete.
        if (refs_.load(std::memory_order_acquire) == 1) {
            delete this;
            return 0;
        }
        const ULONG r = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
        if (r == 0) delete this;
        return r;
    }

    HRESULT GetTypeInfoCount(UINT* pctinfo) override {
        if (!pctinfo) return E_POINTER;
        *pctinfo = 0;  // the type tables drive dispatch; no ITypeInfo object is handed out
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
        if (ppTInfo) *ppTInfo = nullptr;
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return getIDsOfNames(Interface::typeInfo(), names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                   EXCEPINFO* excepInfo, UINT* argErr) override {
        const InterfaceInfo& info = Interface::typeInfo();
        HRESULT hr;
        if (detail::tryPlainRead(info, static_cast<Interface*>(this), id, flags, params, result,
                                 excepInfo, hr))
            return hr;
        return invoke(info, static_cast<Interface*>(this), id, lcid, flags, params, result,
                      excepInfo, argErr);
    }
    HRESULT InterfaceSupportsErrorInfo(REFIID riid) override {
        return riid == Interface::typeInfo().iid ? S_OK : S_FALSE;
    }

    /// Hands this object out through an out-parameter, with the caller's reference.
    Interface* newReference() {
        AddRef();
        return static_cast<Interface*>(this);
    }

protected:
    /// Further interfaces of a derived class (no reference added).
    virtual void* queryExtra(REFIID) { return nullptr; }
    /// The interface named in the error information of a failing member.
    virtual const GUID& errorGuid() const { return Interface::typeInfo().iid; }

    /// Runs a member body; an exception becomes a failure status with error information. The
    /// failing interface is asked for only when there is a failure to name it in.
    template <class F>
    HRESULT guard(F&& f) noexcept {
        try {
            f();
            return S_OK;
        } catch (...) {
            return failureFromCurrentException(errorGuid());
        }
    }

private:
    std::atomic<ULONG> refs_{1};
};

/// Creates an object with one reference held by the returned pointer.
template <class T, class... A>
ComPtr<T> makeObject(A&&... args) {
    return ComPtr<T>::attach(new T(std::forward<A>(args)...));
}

/// A collection of the object model: Count, Item(Index) and _NewEnum, which hands back the
/// collection itself as an IEnumVARIANT with its cursor reset. Derived classes say how many items
/// there are and how to make one.
template <class Interface, class ItemInterface>
class CollectionObject : public DispatchObject<Interface>, public IEnumVARIANT {
    using Base = DispatchObject<Interface>;

public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        return Base::QueryInterface(riid, ppv);
    }
    ULONG AddRef() override { return Base::AddRef(); }
    ULONG Release() override { return Base::Release(); }

    HRESULT get_Count(int32_t* Value) override {
        return this->guard([&] { *Value = itemCount(); });
    }
    HRESULT get_Item(int32_t Index, ItemInterface** Value) override {
        if (!Value) return E_POINTER;
        *Value = nullptr;
        return this->guard([&] { *Value = createItem(Index); });
    }
    HRESULT get__NewEnum(IUnknown** Value) override {
        if (!Value) return E_POINTER;
        cursor_ = 0;
        *Value = static_cast<IUnknown*>(static_cast<Interface*>(this));
        AddRef();
        return S_OK;
    }

    HRESULT Next(ULONG celt, VARIANT* rgVar, ULONG* pCeltFetched) override {
        if (pCeltFetched) *pCeltFetched = 0;
        if (celt > 1 && !pCeltFetched) return E_INVALIDARG;
        if (celt > 0 && !rgVar) return E_POINTER;
        ULONG fetched = 0;
        HRESULT hr = this->guard([&] {
            const int32_t count = itemCount();
            // A failure part way hands back nothing, as if no item had been fetched.
            struct Undo {
                VARIANT* slots;
                ULONG& fetched;
                bool done = false;
                ~Undo() {
                    if (done) return;
                    for (ULONG i = 0; i < fetched; ++i) VariantClear(&slots[i]);
                    fetched = 0;
                }
            } undo{rgVar, fetched};
            while (fetched < celt && cursor_ < count) {
                ItemInterface* item = createItem(cursor_);
                VariantInit(&rgVar[fetched]);
                rgVar[fetched].vt = VT_DISPATCH;
                rgVar[fetched].pdispVal = item;
                ++fetched;
                ++cursor_;
            }
            undo.done = true;
        });
        if (pCeltFetched) *pCeltFetched = fetched;
        if (FAILED(hr)) return hr;
        return fetched == celt ? S_OK : S_FALSE;
    }
    HRESULT Skip(ULONG celt) override {
        int32_t count = 0;
        HRESULT hr = this->guard([&] { count = itemCount(); });
        if (FAILED(hr)) return hr;
        const int64_t target = int64_t{cursor_} + celt;
        if (target > count) {
            cursor_ = count;
            return S_FALSE;
        }
        cursor_ = static_cast<int32_t>(target);
        return S_OK;
    }
    HRESULT Reset() override {
        cursor_ = 0;
        return S_OK;
    }
    HRESULT Clone(IEnumVARIANT** ppEnum) override {
        if (!ppEnum) return E_POINTER;
        // The clone is the collection itself and shares its cursor.
        *ppEnum = static_cast<IEnumVARIANT*>(this);
        AddRef();
        return S_OK;
    }

protected:
    /// Number of items; may throw.
    virtual int32_t itemCount() = 0;
    /// A new item object for index, with one reference for the caller. Collections that refuse
    /// an index do so here, by throwing.
    virtual ItemInterface* createItem(int32_t index) = 0;

    void* queryExtra(REFIID riid) override {
        return riid == IID_IEnumVARIANT ? static_cast<IEnumVARIANT*>(this) : nullptr;
    }

private:
    int32_t cursor_ = 0;
};

}  // namespace parlan::ole

#endif
