#ifndef PARLAN_CONSTRUCTOR_APP_LINKS_H
#define PARLAN_CONSTRUCTOR_APP_LINKS_H

// Addresses outside the program that the constructor's window links to.

namespace parlan::constructor {

/// The language catalogue whose codes a project's "Language code:" holds; the desktop program's
/// information page links to the same catalogue.
inline constexpr const char* kLanguageCatalogue = "https://www.ethnologue.com";
/// The catalogue's list of language codes.
inline constexpr const char* kCatalogueCodes = "https://www.ethnologue.com/codes/";
/// The catalogue's language families.
inline constexpr const char* kCatalogueFamilies = "https://www.ethnologue.com/browse/families/";
/// The maker's contact form, where finished extensions are offered for distribution.
inline constexpr const char* kContactForm = "https://www.example.org/parlan/contact";

}  // namespace parlan::constructor

#endif
