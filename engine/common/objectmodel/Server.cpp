// The entry points of an engine library as an in-process server.

#include "platform/automation/server.h"
#include "engine/common/objectmodel/Languages.h"

// Gives each entry point C linkage and default visibility, so the host finds it by its plain name
// even when the library's other symbols are hidden.
#define LEXMON_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

parlan::ole::ClassFactory<parlan::lexmon::TLanguages, parlan::lexmon::ILanguages> gFactory;

std::string thisLibrary() {
    // The library's own file path is found from the address of a function inside it; registration
    // records this path.
    return parlan::ole::modulePathOf(reinterpret_cast<const void*>(&thisLibrary));
}

}  // namespace

LEXMON_EXPORT HRESULT DllGetClassObject(REFCLSID rclsid, REFIID riid, void** ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    // Only the languages class is served; `*ppv` is cleared before this check, so a refused call
    // leaves no stale pointer behind.
    if (!(rclsid == parlan::lexmon::CLSID_Languages)) return CLASS_E_CLASSNOTAVAILABLE;
    return gFactory.QueryInterface(riid, ppv);
}

LEXMON_EXPORT HRESULT DllCanUnloadNow() {
    return parlan::ole::moduleCanUnload() ? S_OK : S_FALSE;
}

LEXMON_EXPORT HRESULT DllRegisterServer() {
    const std::string path = thisLibrary();
    // An empty path means the library could not locate itself; registration then fails rather than
    // record an empty path.
    if (path.empty()) return SELFREG_E_CLASS;
    return parlan::ole::registerServer(parlan::lexmon::serverIdentity(), path);
}

LEXMON_EXPORT HRESULT DllUnregisterServer() {
    return parlan::ole::unregisterServer(parlan::lexmon::serverIdentity());
}
