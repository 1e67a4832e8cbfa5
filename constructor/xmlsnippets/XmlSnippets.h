#ifndef PARLAN_CONSTRUCTOR_XMLSNIPPETS_XMLSNIPPETS_H
#define PARLAN_CONSTRUCTOR_XMLSNIPPETS_XMLSNIPPETS_H

// The text the snippet aid produces: one `item` element that an author pastes under
// info/picture or info/extrainfo of an XML language definition. Text in, text out; the window
// only gathers the inputs and shows the result.

#include <QSize>
#include <QString>

namespace parlan::constructor {

/// Size in pixels that the engine's flag picture has.
inline constexpr QSize kFlagSize{20, 14};

/// The bytes of the file at path as two upper-case hexadecimal digits each, without separators;
/// empty when no file is there. Throws std::runtime_error naming the file when it exists but
/// cannot be read.
QString FileToHex(const QString& path);

/// Text made safe for XML element content: "&", then "<" and ">" become entity references.
QString XmlEscapeText(const QString& text);

/// Text made safe for a double-quoted XML attribute value: as XmlEscapeText, and the double
/// quote becomes its entity reference too.
QString XmlEscapeAttribute(const QString& text);

/// The extension of the file name in path with its dot ("" when it has none): the text from
/// the last "." that follows the last "/", "\" or ":".
QString FileExtension(const QString& path);

/// Whether a picture of this size in a file of this name can be the language's flag: 20 by 14
/// pixels and a ".bmp" extension in any case.
bool IsFlagPicture(QSize size, const QString& path);

/// The picture item for the hexadecimal text of the file at path: the flag item when isFlag,
/// otherwise an item with the file's format (its extension as cased) and the description.
QString PictureSnippet(const QString& path, const QString& hex, bool isFlag,
                       const QString& description);

/// The text of an extra-information entry kept on one line: each line break becomes one blank,
/// then one pass from the left makes every pair of blanks one blank.
QString ExtraInfoText(const QString& text);

/// The extra-information item with the header as its name and the text on one line.
QString ExtraInfoSnippet(const QString& header, const QString& text);

}  // namespace parlan::constructor

#endif
