// The registry keys of a class and the library a ProgID is served from, spelled once for
// registration, activation and clients.
#include "platform/automation/registry_keys.h"

#include "platform/automation/ole.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace parlan::ole {

namespace {

using registry::Root;

std::optional<std::string> readDefault(const std::string& key) {
    return registry::readString(Root::ClassesRoot, key, "");
}

}  // namespace

std::string progIdClsidKey(std::string_view progId) {
    return std::string(progId) + "\\Clsid";
}

std::string clsidKey(const CLSID& clsid) {
    return "CLSID\\" + formatGuid(clsid);
}

std::string inprocServerKey(const CLSID& clsid) {
    return clsidKey(clsid) + "\\InprocServer32";
}

std::string classProgIdKey(const CLSID& clsid) {
    return clsidKey(clsid) + "\\ProgID";
}

std::optional<CLSID> clsidOfProgId(std::string_view progId) {
    // A ProgID is a key name; one with a separator would name some other key.
    if (progId.empty() || progId.find('\\') != std::string_view::npos) return std::nullopt;
    auto text = readDefault(progIdClsidKey(progId));
    if (!text) return std::nullopt;
    return parseGuid(*text);
}

std::optional<std::string> serverPathOfClsid(const CLSID& clsid) {
    auto path = readDefault(inprocServerKey(clsid));
    if (!path || path->empty()) return std::nullopt;
    return path;
}

std::optional<std::string> serverPathOfProgId(std::u16string_view progId) {
    auto clsid = clsidOfProgId(text::toUtf8(progId));
    if (!clsid) return std::nullopt;
    return serverPathOfClsid(*clsid);
}

}  // namespace parlan::ole
