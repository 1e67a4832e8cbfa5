#ifndef PARLAN_ENGINE_XML_DIALOG_HOMOGRAPH_DIALOG_H
#define PARLAN_ENGINE_XML_DIALOG_HOMOGRAPH_DIALOG_H

// The seam between the XML engine and its homograph dialog. The dialog lives in a library of its
// own, loaded beside the engine only when a choice is to be shown, so that the engine itself
// loads no Qt and a console client pays nothing for a window it never opens.

#include <cstddef>
#include <cstdint>

namespace parlan::xml {

/// File name of the dialog library, looked for in the folder of the library that holds the engine.
inline constexpr const char* kHomographDialogLibrary = "lexmon5xml_dialog.so";

/// Name of the dialog library's entry point, of type HomographDialogEntry.
inline constexpr const char* kHomographDialogEntry = "lexmon_xml_choose_homograph";

/// Shows the choice among `count` entry lines (`lines[i]` of `lengths[i]` UTF-16 units, "word" TAB
/// "context") and answers the 1-based number chosen, 0 for none; 1 where no window can be shown.
using HomographDialogEntry = std::int32_t (*)(const char16_t* const* lines,
                                              const std::size_t* lengths, std::size_t count);

/// The soname of Qt's widget library: without it in the process no widget application runs.
inline constexpr const char* kQtWidgetsLibrary = "libQt6Widgets.so.6";

}  // namespace parlan::xml

#endif
