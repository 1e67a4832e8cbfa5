#ifndef PARLAN_PLATFORM_AUTOMATION_SERVER_H
#define PARLAN_PLATFORM_AUTOMATION_SERVER_H

// What an in-process server library needs besides its objects: the class factory of its one
// creatable class and the registration of the class, its ProgID and its type library.

#include <span>
#include <string>

#include "platform/automation/module.h"
#include "platform/automation/ole.h"
#include "platform/automation/typeinfo.h"

namespace parlan::ole {

/// Identity of a server library and its creatable class, as registration writes it.
struct ServerIdentity {
    const char* libraryName;  ///< type-library name, also the server name ("Lexmon5xml")
    GUID libid;
    unsigned short versionMajor;
    unsigned short versionMinor;
    const char* libraryHelp;  ///< help string of the type library
    CLSID clsid;
    const char* progId;
    const char* classDescription;  ///< default value of the class and ProgID keys
    std::span<const InterfaceInfo* const> interfaces;
};

/// Writes the keys of an in-process server under HKEY_CLASSES_ROOT in one atomic edit: the class
/// (InprocServer32 with its threading model, ProgID, Version, TypeLib), the ProgID, the type
/// library and its interfaces. Answers S_OK, or SELFREG_E_CLASS when the registry work failed.
HRESULT registerServer(const ServerIdentity& identity, const std::string& libraryPath) noexcept;

/// Removes every key registerServer wrote.
HRESULT unregisterServer(const ServerIdentity& identity) noexcept;

/// The class factory of T, a class with a default constructor; one static instance per library.
template <class T, class Interface>
class ClassFactory final : public IClassFactory {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // A static object: its references do not keep the library loaded, locks do.
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }

    HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        T* object = nullptr;
        try {
            object = new T();
        } catch (...) {
            return failureFromCurrentException(GUID_NULL);
        }
        HRESULT hr = static_cast<Interface*>(object)->QueryInterface(riid, ppv);
        static_cast<Interface*>(object)->Release();
        return hr;
    }
    HRESULT LockServer(BOOL lock) override {
        moduleLock(lock != 0);
        return S_OK;
    }
};

}  // namespace parlan::ole

#endif
