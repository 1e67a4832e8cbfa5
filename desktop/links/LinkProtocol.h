#ifndef PARLAN_DESKTOP_LINKS_LINKPROTOCOL_H
#define PARLAN_DESKTOP_LINKS_LINKPROTOCOL_H

// What a click on a link of a shown page means. Both page producers ask the same functions, so
// a link does the same whichever of them shows the page; the frame only carries the answer out.

#include <QString>

#include <optional>

namespace parlan::desktop {

/// What the page viewer does with a navigation or a link click.
enum class LinkKind {
    Follow,        ///< the producer goes on (the frame's own load, an anchor within the page)
    OpenExternal,  ///< the text goes to the desktop's opener
    Help,          ///< the text is a help link ("help:" and a context)
    LinkEvent,     ///< the text goes to the frame's owner through its link event
};

/// The decision on one link: what to do and the text to do it with.
struct LinkAction {
    LinkKind kind = LinkKind::Follow;
    QString text;

    bool operator==(const LinkAction&) const = default;
};

/// The local path of a URL: the "file://" prefix removed and the rest percent-decoded ("+"
/// stays, as a path is no form).
QString UrlToFileName(const QString& url);

/// A query link "?silcode=..&verb=.." as the word link "$CODE$word"; any other link unchanged.
QString DecodeQueryLink(const QString& link);

/// Whether the link has one of the schemes that the desktop's opener handles.
bool IsExternalLink(const QString& link);

/// Whether the link is a help link ("help:" in any case).
bool IsHelpLink(const QString& link);

/// The help context a help link asks for; nothing when the text after "help:" is no integer.
std::optional<int> HelpContext(const QString& link);

/// The folder of a page, up to and including its last "/".
QString FolderOf(const QString& path);

/// The web view's decision for a navigation to url (fully encoded) while currentFile is shown.
LinkAction NavigationAction(const QString& url, const QString& currentFile);

/// The text browser's decision for a click on a link, given as the page wrote it.
LinkAction HotSpotAction(const QString& source);

/// The page as the text browser gets it: past the first 100 lines that start a link, each such
/// line becomes its link text followed by ", ", which keeps long word lists quick to lay out.
QString LimitLinkLines(const QString& page);

}  // namespace parlan::desktop

#endif
