// The engine's own homograph choice: the dialog library when a widget application may show it,
// else the first entry.

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "engine/xml/dialog/homograph_dialog.h"
#include "engine/xml/interpreter/word_lookup.h"

namespace parlan::xml {

namespace {

// The dialog library's entry point, loaded once; nothing when the library cannot be loaded.
HomographDialogEntry LoadDialog() {
    Dl_info self{};
    if (::dladdr(reinterpret_cast<const void*>(&ChooseHomograph), &self) == 0 ||
        self.dli_fname == nullptr) {
        return nullptr;
    }
    const std::filesystem::path library =
        std::filesystem::path(self.dli_fname).parent_path() / kHomographDialogLibrary;
    // Never closed: Qt keeps the dialog's meta-objects registered for the process's lifetime.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<HomographDialogEntry>(::dlsym(handle, kHomographDialogEntry));
}

}  // namespace

std::int32_t ChooseHomograph(const std::vector<std::u16string>& entries) {
    // A widget application needs Qt's widget library in the process; without it no window can be
    // shown and the first entry is taken, as the engine does where it has no user interface. The
    // dialog library then stays unloaded, and with it all of Qt.
    void* widgets = ::dlopen(kQtWidgetsLibrary, RTLD_LAZY | RTLD_NOLOAD);
    if (widgets == nullptr) return 1;
    ::dlclose(widgets);  // only drops the reference RTLD_NOLOAD added
    static std::once_flag loaded;
    static HomographDialogEntry entry = nullptr;
    std::call_once(loaded, [] { entry = LoadDialog(); });
    // A dialog library that is missing or damaged (an installation without it) leaves the
    // console behaviour: the first entry.
    if (entry == nullptr) return 1;
    std::vector<const char16_t*> lines;
    std::vector<std::size_t> lengths;
    lines.reserve(entries.size());
    lengths.reserve(entries.size());
    for (const std::u16string& line : entries) {
        lines.push_back(line.data());
        lengths.push_back(line.size());
    }
    return entry(lines.data(), lengths.data(), entries.size());
}

}  // namespace parlan::xml
