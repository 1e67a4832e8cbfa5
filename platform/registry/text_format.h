#ifndef PARLAN_PLATFORM_REGISTRY_TEXT_FORMAT_H
#define PARLAN_PLATFORM_REGISTRY_TEXT_FORMAT_H

// The text form of a registry file: reading one into a key tree and writing a tree back.

#include <string>
#include <string_view>
#include <vector>

#include "platform/registry/tree.h"

namespace parlan::registry {

/// The first line of every registry file.
inline constexpr std::string_view kFileHeader = "Parlan Registry Version 1";

/// Reads the text of a registry file holding `root`; `source` names the file in errors.
///
/// The text is the header line, then sections in the style of .reg files:
///
///     [HKEY_CLASSES_ROOT\CLSID\{...}\InprocServer32]
///     @="/usr/lib/parlan/lexmon5xml.so"
///     "ThreadingModel"="Apartment"
///     "times"=dword:0000001f
///     "hello"=hex:00,00,80,3f
///
/// A section creates its key and its parents. Inside quotes, \\ \" \n \r \t and \xHH stand for
/// a backslash, a quote, LF, CR, TAB and any byte. Blank lines and lines starting with ";" are
/// skipped, spaces and tabs around a line and around "=" are ignored, CR LF line ends are
/// accepted. A completely blank text is an empty root. Anything else fails with a RegistryError
/// whose message starts "source:line: ".
Tree parseText(std::string_view text, Root root, std::string_view source);

/// As parseText, but each line after the header that does not parse is left out instead of
/// failing the text: its message ("source:line: problem") is added to `ignored`, and the values
/// below a section left out go with it. A text without the header still fails.
Tree parseTextKeepingGood(std::string_view text, Root root, std::string_view source,
                          std::vector<std::string>& ignored);

/// Writes a tree as registry file text that parseText reads back into an equal tree.
std::string formatText(const Tree& tree, Root root);

}  // namespace parlan::registry

#endif
