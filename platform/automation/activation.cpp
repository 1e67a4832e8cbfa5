// Creation of objects by class identifier or ProgID: the registry names the server library, the
// runtime loads it once per process and asks its class factory for the object.

#include <dlfcn.h>

#include <map>
#include <mutex>
#include <string>

#include "platform/automation/com.h"
#include "platform/automation/ole.h"
#include "platform/automation/registry_keys.h"
#include "platform/text/utf.h"

namespace {

// One loaded server library: its dlopen handle and entry points. Copies share the handle, and only
// CoFreeUnusedLibraries closes it.
struct LoadedLibrary {
    void* handle = nullptr;
    PFN_DllGetClassObject getClassObject = nullptr;
    PFN_DllCanUnloadNow canUnloadNow = nullptr;
};

std::mutex gLibrariesMutex;
// Each path is opened at most once per process. The mutex guards this map in both loadLibrary and
// CoFreeUnusedLibraries.
std::map<std::string, LoadedLibrary> gLibraries;  // by file path

// The reason behind the calling thread's last failed lookup or load; the status code that goes
// with it is all a caller gets through the platform's own API.
thread_local std::string tLoadError;

// Stores the reason for the calling thread and returns hr unchanged, so a failure path is a single
// return statement.
HRESULT loadFailure(HRESULT hr, std::string reason) {
    tLoadError = std::move(reason);
    return hr;
}

HRESULT loadLibrary(const std::string& path, LoadedLibrary& out) {
    std::lock_guard lock(gLibrariesMutex);
    auto it = gLibraries.find(path);
    if (it == gLibraries.end()) {
        // RTLD_NOW resolves every symbol now, so a missing one fails here rather than at a later
        // call. RTLD_LOCAL keeps this library's symbols from resolving other libraries'
        // references.
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            // dlerror can return null, so the path stands in as the reason.
            const char* reason = dlerror();
            return loadFailure(HRESULT_MOD_NOT_FOUND, reason ? reason : path + ": cannot load");
        }
        LoadedLibrary lib;
        lib.handle = handle;
        lib.getClassObject =
            reinterpret_cast<PFN_DllGetClassObject>(dlsym(handle, "DllGetClassObject"));
        lib.canUnloadNow = reinterpret_cast<PFN_DllCanUnloadNow>(dlsym(handle, "DllCanUnloadNow"));
        // A library without DllGetClassObject is closed and not cached, so the next request tries
        // dlopen again. DllCanUnloadNow is optional; without it the library stays loaded.
        if (!lib.getClassObject) {
            dlclose(handle);
            return loadFailure(CO_E_ERRORINDLL, path + ": no entry point DllGetClassObject");
        }
        it = gLibraries.emplace(path, lib).first;
    }
    // The entry is copied out and the lock is released on return. The copied pointers stay usable
    // until CoFreeUnusedLibraries closes the library.
    out = it->second;
    return S_OK;
}

}  // namespace

// Returns the count written including the terminator, or 0 when the buffer is null or too small. A
// 38-character text needs cchMax of at least 39 and returns 39. Each byte of the formatted text
// widens to one OLECHAR.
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
    // Only text that parses and starts with '{' is taken as a class identifier. Anything else,
    // including an unbraced GUID, is looked up as a ProgID.
    if (g && lpsz[0] == u'{') {
        *pclsid = *g;
        return S_OK;
    }
    return CLSIDFromProgID(lpsz, pclsid);
}

PARLAN_OLE_API HRESULT CLSIDFromProgID(LPCOLESTR lpszProgID, CLSID* lpclsid) {
    if (!lpszProgID || !lpclsid) return E_INVALIDARG;
    *lpclsid = GUID_NULL;
    tLoadError.clear();
    const std::string progId = parlan::text::toUtf8(lpszProgID);
    // Exceptions must not cross this extern "C" boundary. Each one becomes CO_E_CLASSSTRING, with
    // its text kept as the reason.
    try {
        auto clsid = parlan::ole::clsidOfProgId(progId);
        if (!clsid) {
            return loadFailure(CO_E_CLASSSTRING,
                               "no class is registered for ProgID \"" + progId + "\"");
        }
        *lpclsid = *clsid;
        return S_OK;
    } catch (const std::exception& e) {
        return loadFailure(CO_E_CLASSSTRING, e.what());
    } catch (...) {
        return loadFailure(CO_E_CLASSSTRING, "the registry could not be read");
    }
}

PARLAN_OLE_API HRESULT CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, void*, REFIID riid,
                                        void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    tLoadError.clear();
    // Only in-process servers are loaded, so a context without that bit fails at once.
    if (!(dwClsContext & CLSCTX_INPROC_SERVER)) {
        return loadFailure(REGDB_E_CLASSNOTREG, "only in-process servers are supported");
    }
    std::optional<std::string> path;
    try {
        path = parlan::ole::serverPathOfClsid(rclsid);
    } catch (const std::exception& e) {
        return loadFailure(REGDB_E_CLASSNOTREG, e.what());
    } catch (...) {
        return loadFailure(REGDB_E_CLASSNOTREG, "the registry could not be read");
    }
    if (!path) {
        return loadFailure(REGDB_E_CLASSNOTREG, "no in-process server is registered under " +
                                                    parlan::ole::inprocServerKey(rclsid));
    }
    LoadedLibrary lib;
    HRESULT hr = loadLibrary(*path, lib);
    if (FAILED(hr)) return hr;
    // A refusal keeps the library's own status code and adds the path and class as the reason.
    hr = lib.getClassObject(rclsid, riid, ppv);
    if (FAILED(hr)) {
        return loadFailure(
            hr, *path + ": DllGetClassObject refused class " + parlan::ole::formatGuid(rclsid));
    }
    return hr;
}

PARLAN_OLE_API HRESULT CoCreateInstance(REFCLSID rclsid, IUnknown* pUnkOuter, DWORD dwClsContext,
                                        REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) return hr;
    // A CreateInstance failure sets no load reason, so tLoadError stays empty, as CoGetClassObject
    // left it after succeeding. The factory is released whether or not creation succeeded.
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    factory->Release();
    return hr;
}

PARLAN_OLE_API const char* parlan_ole_last_load_error() {
    // The pointer stays valid until the calling thread's next lookup or load changes tLoadError.
    return tLoadError.c_str();
}

PARLAN_OLE_API void CoFreeUnusedLibraries() {
    std::lock_guard lock(gLibrariesMutex);
    for (auto it = gLibraries.begin(); it != gLibraries.end();) {
        // A library without DllCanUnloadNow is never unloaded. erase returns the next iterator, so
        // the loop continues after removing an entry.
        if (it->second.canUnloadNow && it->second.canUnloadNow() == S_OK) {
            dlclose(it->second.handle);
            it = gLibraries.erase(it);
        } else {
            ++it;
        }
    }
}
