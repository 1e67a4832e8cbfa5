// Registers or unregisters an in-process server library, as the platform's regsvr tool does:
// load the library, call its DllRegisterServer or DllUnregisterServer, report the status.

#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/automation/com.h"
#include "platform/automation/ole.h"
#include "platform/text/utf.h"

namespace {

int usage() {
    std::fprintf(stderr,
                 "usage: parlanreg [-u] LIBRARY...\n"
                 "Registers each server library (with -u: removes its registration).\n");
    return 2;
}

int run(const char* path, bool unregister) {
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "parlanreg: cannot load %s: %s\n", path, dlerror());
        return 1;
    }
    const char* entry = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto fn = reinterpret_cast<PFN_DllRegisterServer>(dlsym(handle, entry));
    if (!fn) {
        std::fprintf(stderr, "parlanreg: %s is not a server library (no %s)\n", path, entry);
        dlclose(handle);
        return 1;
    }
    const HRESULT hr = fn();
    // The server leaves its reason (the registry file and line at fault, say) as the thread's
    // error information; the status alone cannot tell the user what to repair.
    const std::string reason =
        FAILED(hr) ? parlan::text::toUtf8(parlan::ole::takeErrorDescription()) : std::string();
    dlclose(handle);
    if (FAILED(hr)) {
        std::fprintf(stderr, "parlanreg: %s in %s failed with status %08X%s%s\n", entry, path,
                     static_cast<unsigned>(hr), reason.empty() ? "" : ": ", reason.c_str());
        return 1;
    }
    std::printf("%s in %s succeeded.\n", entry, path);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    int first = 1;
    if (argc > 1 &&
        (std::strcmp(argv[1], "-u") == 0 || std::strcmp(argv[1], "--unregister") == 0)) {
        unregister = true;
        first = 2;
    }
    if (first >= argc) return usage();
    int status = 0;
    for (int i = first; i < argc; ++i) {
        if (argv[i][0] == '-') return usage();
        // dlopen searches the library path for a bare name; a server is named by its file.
        std::string path = argv[i];
        if (path.find('/') == std::string::npos) path = "./" + path;
        status |= run(path.c_str(), unregister);
    }
    return status;
}
