// Feeds arbitrary bytes to the registry file reader. Whatever it accepts must survive a write
// and a second read unchanged, since every edit rewrites the whole file from what was read.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/registry/text_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 16)) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    using parlan::registry::formatText;
    using parlan::registry::parseText;
    using parlan::registry::Root;
    std::optional<parlan::registry::Tree> first;
    try {
        first.emplace(parseText(text, Root::ClassesRoot, "fuzz"));
    } catch (const parlan::registry::RegistryError&) {
        // A clear refusal is the expected outcome for most inputs.
        return 0;
    }
    // From here on nothing may fail: a refusal of our own output would lock the user out.
    const std::string written = formatText(*first, Root::ClassesRoot);
    const parlan::registry::Tree second = parseText(written, Root::ClassesRoot, "rewritten");
    if (!(*first == second)) std::abort();
    if (formatText(second, Root::ClassesRoot) != written) std::abort();
    return 0;
}
