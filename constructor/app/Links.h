#ifndef PARLAN_CONSTRUCTOR_APP_LINKS_H
#define PARLAN_CONSTRUCTOR_APP_LINKS_H

// Addresses outside the program that the constructor's window links to.

namespace parlan::constructor {

/// The list of language codes of the language catalogue (gui::kLanguageCatalogue).
inline constexpr const char* kCatalogueCodes = "https://www.ethnologue.com/codes/";
/// The catalogue's language families.
inline constexpr const char* kCatalogueFamilies = "https://www.ethnologue.com/browse/families/";
/// The maker's contact form, where finished extensions are offered for distribution.
inline constexpr const char* kContactForm = "https://www.example.org/parlan/contact";

}  // namespace parlan::constructor

#endif
