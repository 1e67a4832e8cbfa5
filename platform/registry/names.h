#ifndef PARLAN_PLATFORM_REGISTRY_NAMES_H
#define PARLAN_PLATFORM_REGISTRY_NAMES_H

// How registry names are checked and matched, internal to the registry library: shared by the
// key tree and the file format.

#include <cstddef>
#include <string>
#include <string_view>

namespace parlan::registry::detail {

/// Length of the well-formed UTF-8 sequence at text[pos], or 0 when the bytes there are not one.
std::size_t utf8Length(std::string_view text, std::size_t pos);

/// Whether the whole text is well-formed UTF-8.
bool isUtf8(std::string_view text);

/// The form under which a name is matched: every character upper-cased, so names match without
/// regard to case in any script; bytes that are not UTF-8 are kept as they are.
std::string matchForm(std::string_view name);

}  // namespace parlan::registry::detail

#endif
