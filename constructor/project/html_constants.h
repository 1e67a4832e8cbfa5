#ifndef PARLAN_CONSTRUCTOR_PROJECT_HTML_CONSTANTS_H
#define PARLAN_CONSTRUCTOR_PROJECT_HTML_CONSTANTS_H

// Texts the constructor's window, its editors and its files share.

#include <string_view>

namespace parlan::constructor {

/// A page that has not been written yet: empty, but already linking the extension's style sheet.
inline constexpr std::u16string_view kNewPageTemplate =
    u"<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=UTF-8\">"
    u"<link rel=\"stylesheet\" href=\"style.css\"><title></title></head><body></body></html>";

/// The file filter of project source files, in the "description|pattern" form.
inline constexpr std::u16string_view kSourceFileFilter = u"Parlan HTML Inflection Source|*.txt";

}  // namespace parlan::constructor

#endif
