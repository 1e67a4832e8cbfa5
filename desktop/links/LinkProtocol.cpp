// What a click on a link of a shown page means, the same for both page producers.

#include "desktop/links/LinkProtocol.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStringList>

#include <array>

#include "platform/text/convert.h"

namespace parlan::desktop {

namespace {

// Links the text browser still shows as links; further word links become plain text.
constexpr int kMaxLinkLines = 100;

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%" with two hexadecimal digits is a byte; with form decoding "+" is a blank as well. The
// bytes are UTF-8, which is how the pages and their links are written; a "%" without two digits
// stays.
QString UrlDecode(const QString& text, bool plusIsBlank) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '+' && plusIsBlank) {
            out += ' ';
        } else if (c == '%' && i + 2 < in.size() && HexDigit(in[i + 1]) >= 0 &&
                   HexDigit(in[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(in[i + 1]) * 16 + HexDigit(in[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return QString::fromUtf8(out);
}

// Removes the first occurrence of part; an empty part occurs nowhere.
void RemoveFirst(QString& text, const QString& part) {
    if (part.isEmpty()) return;
    const qsizetype at = text.indexOf(part);
    if (at >= 0) text.remove(at, part.size());
}

}  // namespace

QString UrlToFileName(const QString& url) {
    // A file URL of an absolute path keeps its third slash: here it is the root of the path.
    QString text = url;
    if (text.startsWith(QLatin1String("file://"))) text.remove(0, 7);
    // A file URL is percent-encoded only: a "+" is a "+" of the path (a data folder may hold one),
    // and reading it as a blank would no longer find the page in its own address.
    return UrlDecode(text, false);
}

QString DecodeQueryLink(const QString& link) {
    if (!link.startsWith(QLatin1Char('?'))) return link;
    QString silcode;
    QString verb;
    bool haveSilcode = false;
    bool haveVerb = false;
    for (const QString& raw : link.mid(1).split(QLatin1Char('&'))) {
        const QString field = UrlDecode(raw, true);
        const qsizetype equals = field.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? field : field.left(equals);
        const QString value = equals < 0 ? QString() : field.mid(equals + 1);
        // The first field of a name counts, as a list of name=value lines answers it.
        if (!haveSilcode && name.compare(QLatin1String("silcode"), Qt::CaseInsensitive) == 0) {
            silcode = value;
            haveSilcode = true;
        } else if (!haveVerb && name.compare(QLatin1String("verb"), Qt::CaseInsensitive) == 0) {
            verb = value;
            haveVerb = true;
        }
    }
    QString result;
    if (!silcode.isEmpty()) result = QLatin1Char('$') + silcode.toUpper() + QLatin1Char('$');
    return result + verb;
}

bool IsExternalLink(const QString& link) {
    // "HTTPS:" joins the schemes of old: the web today is served that way.
    static const std::array<QLatin1String, 8> kSchemes = {
        QLatin1String("HTTP:"),   QLatin1String("HTTPS:"),  QLatin1String("FTP:"),
        QLatin1String("GOPHER:"), QLatin1String("MAILTO:"), QLatin1String("NEWS:"),
        QLatin1String("TELNET:"), QLatin1String("WAIS:")};
    for (const QLatin1String& scheme : kSchemes)
        if (link.startsWith(scheme, Qt::CaseInsensitive)) return true;
    return false;
}

bool IsHelpLink(const QString& link) {
    return link.startsWith(QLatin1String("HELP:"), Qt::CaseInsensitive);
}

std::optional<int> HelpContext(const QString& link) {
    if (!IsHelpLink(link)) return std::nullopt;
    return TryStrToInt(link.mid(5).toStdU16String());
}

QString FolderOf(const QString& path) {
    return path.left(path.lastIndexOf(QLatin1Char('/')) + 1);
}

LinkAction NavigationAction(const QString& url, const QString& currentFile) {
    QString text = UrlToFileName(url);
    // A link to the page itself keeps its anchor or query; the page's own load becomes empty.
    RemoveFirst(text, currentFile);
    // The engine resolved a relative link to a bare word against the page's folder.
    if (!text.isEmpty()) RemoveFirst(text, FolderOf(currentFile));
    if (IsExternalLink(text)) return {LinkKind::OpenExternal, text};
    text = DecodeQueryLink(text);
    if (IsHelpLink(text)) return {LinkKind::Help, text};
    if (!text.isEmpty() && !text.startsWith(QLatin1Char('#'))) return {LinkKind::LinkEvent, text};
    return {LinkKind::Follow, text};
}

LinkAction HotSpotAction(const QString& source) {
    // Query links stay as written here; only the web view's path decodes them.
    if (IsExternalLink(source)) return {LinkKind::OpenExternal, source};
    if (IsHelpLink(source)) return {LinkKind::Help, source};
    return {LinkKind::LinkEvent, source};
}

QString LimitLinkLines(const QString& page) {
    static const QRegularExpression kLineBreak(QStringLiteral("\r\n|\r|\n"));
    QStringList lines = page.split(kLineBreak);
    int links = 0;
    for (QString& line : lines) {
        if (!line.startsWith(QLatin1String("<a"))) continue;
        if (++links <= kMaxLinkLines) continue;
        line.remove(0, line.indexOf(QLatin1Char('>')) + 1);
        const qsizetype end = line.indexOf(QLatin1Char('<'));
        if (end >= 0) line.truncate(end);
        line += QLatin1String(", ");
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace parlan::desktop
