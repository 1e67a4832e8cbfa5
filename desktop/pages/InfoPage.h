#ifndef PARLAN_DESKTOP_PAGES_INFOPAGE_H
#define PARLAN_DESKTOP_PAGES_INFOPAGE_H

// The language information page of the "Info" tab: what the engine tells about the selected
// language (summary, its own HTML, where it is spoken, its books) around the name and code that
// the active-language record holds. The page is UTF-8, unlike the 7-bit verb pages, because the
// engine's texts go into it as they are.

#include <QString>

#include "desktop/core/settings/ActiveLanguage.h"

namespace parlan::desktop {

/// The language catalogue's (gui::kLanguageCatalogue) page of a language code; the code is
/// percent-encoded, so any text the engine reports stays inside the query value.
QString CatalogueLink(const QString& silcode);

/// The page of the language that `record` selects, as the lines written to the file (each
/// followed by CR LF there). The language object, its summary and population are required: their
/// failures reach the caller. The language HTML, the countries and the books each stand alone: a
/// failure anywhere in one of them leaves that part empty.
QString InfoPage(const TParlanLanguage& record);

/// The fixed page of a language that has nothing to show.
QString NoInfoPage();

/// Writes `page` followed by CR LF as UTF-8 without a byte-order mark, replacing the file at
/// `path` in one step; a file error reaches the caller.
void WriteInfoPage(const QString& path, const QString& page);

}  // namespace parlan::desktop

#endif
