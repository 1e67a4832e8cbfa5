// Creation of objects by class identifier or ProgID: the registry names the server library, the
// runtime loads it once per process and asks its class factory for the object.

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/automation/com.h"
#include "platform/automation/ole.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace {

using parlan::registry::Root;

struct LoadedLibrary {
    void* handle = nullptr;
    PFN_DllGetClassObject getClassObject = nullptr;
    PFN_DllCanUnloadNow canUnloadNow = nullptr;
};

std::mutex gLibrariesMutex;
std::map<std::string, LoadedLibrary> gLibraries;  // by file path

std::optional<std::string> readDefault(const std::string& key) {
    try {
        return parlan::registry::readString(Root::ClassesRoot, key, "");
    } catch (...) {
        return std::nullopt;
    }
}

HRESULT loadLibrary(const std::string& path, LoadedLibrary& out) {
    std::lock_guard lock(gLibrariesMutex);
    auto it = gLibraries.find(path);
    if (it == gLibraries.end()) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) return HRESULT_MOD_NOT_FOUND;
        LoadedLibrary lib;
        lib.handle = handle;
        lib.getClassObject =
            reinterpret_cast<PFN_DllGetClassObject>(dlsym(handle, "DllGetClassObject"));
        lib.canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
        if (!lib.getClassObject) {
            dlclose(handle);
            return CO_E_ERRORINDLL;
        }
        it = gLibraries.emplace(path, lib).first;
    }
    out = it->second;
    return S_OK;
}

}  // namespace

PARLAN_OLE_API int StringFromGUID2(REFGUID rguid, LPOLESTR lpsz, int cchMax) {
    const std::string text = parlan::ole::formatGuid(rguid);
    if (!lpsz || cchMax < static_cast<int>(text.size()) + 1) return 0;
    for (size_t i = 0; i < text.size(); ++i) lpsz[i] = static_cast<OLECHAR>(text[i]);
    lpsz[text.size()] = 0;
    return static_cast<int>(text.size()) + 1;
}

PARLAN_OLE_API HRESULT CLSIDFromString(LPCOLESTR lpsz, CLSID* pclsid) {
    if (!lpsz || !pclsid) return E_INVALIDARG;
    auto g = parlan::ole::parseGuid(parlan::text::toUtf8(lpsz));
    if (g && lpsz[0] == u'{') {
        *pclsid = *g;
        return S_OK;
    }
    return CLSIDFromProgID(lpsz, pclsid);
}

PARLAN_OLE_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    *lpclsid = GUID_NULL;
    const std::string progId = parlan::text::toUtf8(lpszProgID);
    // A ProgID is a key name; one with a separator would name some other key.
    if (progId.empty() || progId.find('\\') != std::string::npos) return CO_E_CLASSSTRING;
    auto text = readDefault(progId + "\\Clsid");
    if (!text) return CO_E_CLASSSTRING;
    auto g = parlan::ole::parseGuid(*text);
    if (!g) return CO_E_CLASSSTRING;
    *lpclsid = *g;
    return S_OK;
}

PARLAN_OLE_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid,
                                        void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) return REGDB_E_CLASSNOTREG;
    auto path = readDefault("CLSID\\" + parlan::ole::formatGuid(rclsid) + "\\InprocServer32");
    if (!path || path->empty()) return REGDB_E_CLASSNOTREG;
    LoadedLibrary lib;
    HRESULT hr = loadLibrary(*path, lib);
    if (FAILED(hr)) return hr;
    return lib.getClassObject(rclsid, riid, ppv);
}

PARLAN_OLE_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                        REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return hr;
}

PARLAN_OLE_API void CoFreeUnusedLibraries() {
    std::lock_guard lock(gLibrariesMutex);
    for (auto it = gLibraries.begin(); it != gLibraries.end();) {
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.handle);
            it = gLibraries.erase(it);
        } else {
            ++it;
        }
    }
}
