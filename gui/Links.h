#ifndef PARLAN_GUI_LINKS_H
#define PARLAN_GUI_LINKS_H

// Addresses outside the programs that both of them link to.

namespace parlan::gui {

/// Scheme and host of the language catalogue whose codes a language's "Language code:" holds:
/// the desktop program's information page links a language's code to it, the constructor's
/// window links to it beside that field.
inline constexpr const char* kLanguageCatalogue = "https://www.ethnologue.com";

}  // namespace parlan::gui

#endif
