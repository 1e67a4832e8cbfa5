#ifndef PARLAN_DESKTOP_PAGES_WIDETOHTML_H
#define PARLAN_DESKTOP_PAGES_WIDETOHTML_H

// Pages are written as 7-bit text so that any viewer reads them the same way whatever character
// set it assumes: every code unit above 128 becomes a character reference.

#include <QByteArray>
#include <QString>

#include <string_view>

namespace parlan::desktop {

/// UTF-16 text as 7-bit HTML: 1..128 as bytes, 223..255 as HTML 4 named references, the rest as
/// decimal references, one per code unit; the text ends at its first NUL.
QByteArray WideToHtml(std::u16string_view text);
/// The same for a QString, unit for unit.
QByteArray WideToHtml(const QString& text);

}  // namespace parlan::desktop

#endif
