// Registers and unregisters an in-process server: its class, ProgID, interfaces and type
// library keys, written to the registry in one edit.
#include "platform/automation/server.h"

#include <cstdio>
#include <filesystem>

#include "platform/automation/registry_keys.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace parlan::ole {

namespace {

using registry::Root;
using registry::Tree;

// The platform subkey under which a registered type library names its file.
constexpr const char* kTypeLibPlatform = "linux64";
// The project's type libraries are registered for US English, the language they are written in.
constexpr const char* kTypeLibLocale = "409";

std::string version(const ServerIdentity& id) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d.%d", id.versionMajor, id.versionMinor);
    return buf;
}

std::string typeLibKey(const ServerIdentity& id) {
    return "TypeLib\\" + formatGuid(id.libid);
}
std::string interfaceKey(const InterfaceInfo* info) {
    return "Interface\\" + formatGuid(info->iid);
}

// Removes a key, then every ancestor that this left empty, so that unregistering from a registry
// that held nothing else leaves it as it was.
void removeWithEmptyParents(Tree& t, std::string path) {
    t.deleteKey(path);
    for (auto cut = path.rfind('\\'); cut != std::string::npos; cut = path.rfind('\\')) {
        path.resize(cut);
        if (!t.subkeyNames(path).empty() || !t.valueNames(path).empty()) break;
        t.deleteKey(path);
    }
}

// The status alone cannot say which file or line of the registry is at fault; the registry's
// own message goes to the thread's error information, where the registration tool reads it.
HRESULT registrationFailure(const std::exception& failure) noexcept {
    try {
        setErrorInfo(GUID_NULL, text::toUtf16(failure.what()));
    } catch (...) {
        // Out of memory while reporting: the status still tells that it failed.
    }
    return SELFREG_E_CLASS;
}

}  // namespace

HRESULT registerServer(const ServerIdentity& id, const std::string& libraryPath) noexcept {
    try {
        const std::string clsid = formatGuid(id.clsid);
        const std::string libid = formatGuid(id.libid);
        const std::string ver = version(id);
        const std::string folder = std::filesystem::path(libraryPath).parent_path().string() + "/";
        registry::edit(Root::ClassesRoot, [&](Tree& t) {
            const std::string cls = clsidKey(id.clsid);
            t.writeString(cls, "", id.classDescription);
            t.writeString(inprocServerKey(id.clsid), "", libraryPath);
            t.writeString(inprocServerKey(id.clsid), "ThreadingModel", "Apartment");
            t.writeString(classProgIdKey(id.clsid), "", id.progId);
            t.writeString(cls + "\\Version", "", ver);
            t.writeString(cls + "\\TypeLib", "", libid);

            t.writeString(id.progId, "", id.classDescription);
            t.writeString(progIdClsidKey(id.progId), "", clsid);

            const std::string lib = typeLibKey(id) + "\\" + ver;
            t.writeString(lib, "", id.libraryHelp ? id.libraryHelp : id.libraryName);
            t.writeString(lib + "\\FLAGS", "", "0");
            t.writeString(lib + "\\HELPDIR", "", folder);
            t.writeString(lib + "\\" + kTypeLibLocale + "\\" + kTypeLibPlatform, "", libraryPath);

            for (const InterfaceInfo* info : id.interfaces) {
                const std::string key = interfaceKey(info);
                t.writeString(key, "", info->name);
                t.writeString(key + "\\ProxyStubClsid32", "", formatGuid(CLSID_PSOAInterface));
                t.writeString(key + "\\TypeLib", "", libid);
                t.writeString(key + "\\TypeLib", "Version", ver);
            }
        });
        return S_OK;
    } catch (const std::exception& failure) {
        return registrationFailure(failure);
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

HRESULT unregisterServer(const ServerIdentity& id) noexcept {
    try {
        registry::edit(Root::ClassesRoot, [&](Tree& t) {
            removeWithEmptyParents(t, clsidKey(id.clsid));
            removeWithEmptyParents(t, id.progId);
            removeWithEmptyParents(t, typeLibKey(id) + "\\" + version(id));
            for (const InterfaceInfo* info : id.interfaces)
                removeWithEmptyParents(t, interfaceKey(info));
        });
        return S_OK;
    } catch (const std::exception& failure) {
        return registrationFailure(failure);
    } catch (...) {
        return SELFREG_E_CLASS;
    }
}

}  // namespace parlan::ole
