// The XML items the snippet aid makes: picture items (the file's bytes in hexadecimal) and text
// items, as plain text functions the window and the tests call alike.
#include "constructor/xmlsnippets/XmlSnippets.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <array>
#include <stdexcept>
#include <string_view>

#include "engine/xml/loader/xml_names.h"

namespace parlan::constructor {

namespace {

namespace names = parlan::xml::names;

QString tr(const char* text) {
    return QCoreApplication::translate("parlan::constructor::XmlSnippets", text);
}

QString latin1(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// The engine decodes either case; the snippets write upper case, the form the shipped
// definitions use, so a pasted snippet reads like its neighbours.
constexpr std::array<char16_t, 16> kHexDigits = {u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7',
                                                 u'8', u'9', u'A', u'B', u'C', u'D', u'E', u'F'};

// Reading in pieces keeps a large picture from being held twice, as bytes and as text.
constexpr qint64 kReadChunk = qint64{1} << 16;

// The engine splits the extra information into lines at CR LF, CR and LF alike, so each of them
// has to go, not CR LF alone, or the entry's text would run into a line without a heading.
QString joinLines(const QString& text) {
    QString joined;
    joined.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n') ++i;
            joined += u' ';
        } else if (c == u'\n') {
            joined += u' ';
        } else {
            joined += c;
        }
    }
    return joined;
}

}  // namespace

QString FileToHex(const QString& path) {
    // Only a regular file has bytes to give; a folder, a pipe or a device would answer nothing
    // useful or never end.
    if (path.isEmpty() || !QFileInfo(path).isFile()) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error(
            tr("Cannot open file \"%1\". %2").arg(path, file.errorString()).toStdString());
    }
    QString hex;
    hex.reserve(static_cast<qsizetype>(file.size()) * 2);
    for (;;) {
        const QByteArray chunk = file.read(kReadChunk);
        if (chunk.isEmpty()) {
            if (file.error() != QFileDevice::NoError) {
                throw std::runtime_error(
                    tr("Cannot read file \"%1\". %2").arg(path, file.errorString()).toStdString());
            }
            break;
        }
        for (const char c : chunk) {
            const auto byte = static_cast<unsigned char>(c);
            hex += QChar(kHexDigits[byte >> 4]);
            hex += QChar(kHexDigits[byte & 0x0F]);
        }
    }
    return hex;
}

QString XmlEscapeText(const QString& text) {
    // The ampersand goes first, or the references made for "<" and ">" would be escaped again.
    QString escaped = text;
    escaped.replace(u'&', QStringLiteral("&amp;"));
    escaped.replace(u'<', QStringLiteral("&lt;"));
    escaped.replace(u'>', QStringLiteral("&gt;"));
    return escaped;
}

QString XmlEscapeAttribute(const QString& text) {
    return XmlEscapeText(text).replace(u'"', QStringLiteral("&quot;"));
}

QString FileExtension(const QString& path) {
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        const QChar c = path.at(i);
        if (c == u'.') return path.mid(i);
        if (c == u'/' || c == u'\\' || c == u':') break;
    }
    return {};
}

bool IsFlagPicture(QSize size, const QString& path) {
    return size == kFlagSize && FileExtension(path).toUpper() == QStringLiteral(".BMP");
}

QString PictureSnippet(const QString& path, const QString& hex, bool isFlag,
                       const QString& description) {
    const QString item = latin1(names::kItem);
    if (isFlag) {
        return QStringLiteral("<%1 %2=\"%3\">%4</%1>")
            .arg(item, latin1(names::kType), QStringView(names::kFlag).toString(), hex);
    }
    // The format comes from a file name, which may hold any character: it is escaped like the
    // description so that no file name can break the element.
    const QString format = FileExtension(path).mid(1);
    return QStringLiteral("<%1 %2=\"%3\" %4=\"%5\">%6</%1>")
        .arg(item, latin1(names::kFormat), XmlEscapeAttribute(format), latin1(names::kDescription),
             XmlEscapeAttribute(description), hex);
}

QString ExtraInfoText(const QString& text) {
    const QString joined = joinLines(text);
    QString result;
    result.reserve(joined.size());
    for (qsizetype i = 0; i < joined.size(); ++i) {
        result += joined.at(i);
        if (joined.at(i) == u' ' && i + 1 < joined.size() && joined.at(i + 1) == u' ') ++i;
    }
    return result;
}

QString ExtraInfoSnippet(const QString& header, const QString& text) {
    const QString item = latin1(names::kItem);
    return QStringLiteral("<%1 %2=\"%3\">%4</%1>")
        .arg(item, latin1(names::kName), XmlEscapeAttribute(header),
             XmlEscapeText(ExtraInfoText(text)));
}

}  // namespace parlan::constructor
