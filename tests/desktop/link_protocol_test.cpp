/*
 * Table-driven tests of the link handling the page views rely on. They cover turning file URLs
 * into decoded paths, reading ?silcode=&verb= query links as word links, telling outside and help
 * schemes apart, taking a page's folder, and limiting how many lines of a long page stay links.
 * NavigationAction and HotSpotAction are the two entry points. The first serves a web view, which
 * reports a URL together with the file it shows; the second serves a text browser, which reports
 * the link as written. Each row carries a name printed on failure, and PrintTo makes a failing
 * LinkAction readable.
 */
#include "desktop/links/LinkProtocol.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <optional>

namespace parlan::desktop {

// Printed by GoogleTest when a row fails.
void PrintTo(const LinkAction& action, std::ostream* out) {
    // GoogleTest finds PrintTo by argument-dependent lookup, so it lives in LinkAction's
    // namespace. The names are indexed by the enum's value, so they must stay in the order of
    // LinkKind's enumerators.
    static const char* const kKinds[] = {"Follow", "OpenExternal", "Help", "LinkEvent"};
    *out << kKinds[static_cast<int>(action.kind)] << " \"" << action.text.toStdString() << "\"";
}

namespace {

// The page shown during navigation. A link into its folder counts as a word; a link elsewhere
// keeps its full path.
const char* const kPage = "/data/freeparlan/html/verb.html";

TEST(LinkProtocol, UrlToFileNameKeepsTheRootAndDecodes) {
    struct Case {
        const char* name;
        const char* url;
        const char* expected;
    } cases[] = {
        {"file URL of an absolute path", "file:///data/html/verb.html", "/data/html/verb.html"},
        {"file URL with a host", "file://host/share/page.html", "host/share/page.html"},
        {"prefix in upper case stays", "FILE:///data/x", "FILE:///data/x"},
        {"slashes stay slashes", "https://example.org/a/b", "https://example.org/a/b"},
        {"encoded blank", "file:///my%20pages/verb.html", "/my pages/verb.html"},
        {"plus stays: a path is no form", "file:///da+ta/verb.html", "/da+ta/verb.html"},
        {"encoded UTF-8", "file:///w/habl%C3%A9", "/w/hablé"},
        {"encoded in either case", "%4a%4A", "JJ"},
        {"percent without two digits stays", "50%-%4", "50%-%4"},
        {"percent with no hex digits stays", "%zz", "%zz"},
        {"plain text unchanged", "gehen", "gehen"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UrlToFileName(QString::fromUtf8(c.url)), QString::fromUtf8(c.expected)) << c.name;
}

// A query link starts with "?". The silcode value is upper-cased and wrapped in dollar signs, and
// the verb value follows, so ?silcode=deu&verb=gehen gives $DEU$gehen. Field names match in any
// case, the first field of a name wins, other fields are ignored, and values are decoded with "+"
// as a blank. A name with a blank in front does not match. A link that does not start with "?"
// comes back unchanged.
TEST(LinkProtocol, DecodeQueryLinkMakesWordLinks) {
    struct Case {
        const char* name;
        const char* link;
        const char* expected;
    } cases[] = {
        {"code and word", "?silcode=deu&verb=gehen", "$DEU$gehen"},
        {"word only", "?verb=gehen", "gehen"},
        {"code only", "?silcode=deu", "$DEU$"},
        {"fields in any order", "?verb=gehen&silcode=deu", "$DEU$gehen"},
        {"names in any case", "?SILCODE=deu&Verb=gehen", "$DEU$gehen"},
        {"empty values", "?silcode=&verb=", ""},
        {"neither field", "?lang=deu", ""},
        {"other fields ignored", "?x=1&silcode=spa&y=2&verb=ir", "$SPA$ir"},
        {"fields decoded", "?silcode=spa&verb=ir%20a+ver", "$SPA$ir a ver"},
        {"encoded UTF-8 word", "?verb=habl%C3%A9", "hablé"},
        {"first field of a name counts", "?verb=ir&verb=ser", "ir"},
        {"blanks are not trimmed", "? silcode=deu&verb=gehen", "gehen"},
        {"no question mark: unchanged", "gehen", "gehen"},
        {"question mark later: unchanged", "a?verb=gehen", "a?verb=gehen"},
        {"empty link", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecodeQueryLink(QString::fromUtf8(c.link)), QString::fromUtf8(c.expected))
            << c.name;
}

TEST(LinkProtocol, ExternalAndHelpLinksAreKnownByTheirScheme) {
    struct Case {
        const char* name;
        const char* link;
        bool external;
        bool help;
        std::optional<int> context;
    } cases[] = {
        {"http", "http://example.org/", true, false, std::nullopt},
        {"https", "https://example.org/", true, false, std::nullopt},
        {"scheme in upper case", "HTTP://EXAMPLE.ORG", true, false, std::nullopt},
        {"ftp", "ftp://example.org/f", true, false, std::nullopt},
        {"gopher", "gopher://example.org", true, false, std::nullopt},
        {"mailto", "mailto:someone@example.org", true, false, std::nullopt},
        {"news", "news:comp.lang", true, false, std::nullopt},
        {"telnet", "telnet://example.org", true, false, std::nullopt},
        {"wais", "wais://example.org", true, false, std::nullopt},
        {"scheme needs its colon", "httpx://example.org", false, false, std::nullopt},
        {"file is no outside scheme", "file:///data/x", false, false, std::nullopt},
        {"help with a context", "help:2001", false, true, 2001},
        {"help in upper case", "HELP:2001", false, true, 2001},
        {"help in mixed case", "Help:7", false, true, 7},
        {"help with letters only", "help:filter", false, true, std::nullopt},
        {"help without a context", "help:", false, true, std::nullopt},
        {"help with a trailing letter", "help:2001a", false, true, std::nullopt},
        {"a word", "helper", false, false, std::nullopt},
    };
    for (const Case& c : cases) {
        const QString link = QString::fromUtf8(c.link);
        EXPECT_EQ(IsExternalLink(link), c.external) << c.name;
        EXPECT_EQ(IsHelpLink(link), c.help) << c.name;
        EXPECT_EQ(HelpContext(link), c.context) << c.name;
    }
}

// The folder keeps its trailing slash so that a file name can be appended; a name without a slash
// has no folder.
TEST(LinkProtocol, FolderOfKeepsTheLastSlash) {
    EXPECT_EQ(FolderOf(QString::fromUtf8(kPage)), "/data/freeparlan/html/");
    EXPECT_EQ(FolderOf("/verb.html"), "/");
    EXPECT_EQ(FolderOf("verb.html"), "");
    EXPECT_EQ(FolderOf(""), "");
}

// The URL and the current file decide the action. The current page itself, alone or with an
// anchor, is followed. A file in the current folder is a word, its name decoded. A query on the
// current page becomes a word link, or is followed when it has neither field. An outside address
// opens externally, decoded as the mailto row shows. Help links, even as a query word, go to help.
// Anything else is a link event carrying its whole decoded path, or the raw text for an unknown
// scheme.
TEST(LinkProtocol, NavigationOfTheWebView) {
    struct Case {
        const char* name;
        const char* url;
        const char* current;
        LinkKind kind;
        const char* text;
    } cases[] = {
        {"the page's own load", "file:///data/freeparlan/html/verb.html", kPage, LinkKind::Follow,
         ""},
        {"anchor within the page", "file:///data/freeparlan/html/verb.html#top", kPage,
         LinkKind::Follow, "#top"},
        {"relative link to a bare word", "file:///data/freeparlan/html/gehen", kPage,
         LinkKind::LinkEvent, "gehen"},
        {"word with encoded letters", "file:///data/freeparlan/html/habl%C3%A9", kPage,
         LinkKind::LinkEvent, "hablé"},
        {"word link", "file:///data/freeparlan/html/$DEU$gehen", kPage, LinkKind::LinkEvent,
         "$DEU$gehen"},
        {"query link", "file:///data/freeparlan/html/verb.html?silcode=deu&verb=gehen", kPage,
         LinkKind::LinkEvent, "$DEU$gehen"},
        {"query link with the word only", "file:///data/freeparlan/html/verb.html?verb=gehen",
         kPage, LinkKind::LinkEvent, "gehen"},
        {"query link with the code only", "file:///data/freeparlan/html/verb.html?silcode=deu",
         kPage, LinkKind::LinkEvent, "$DEU$"},
        {"query link without its fields", "file:///data/freeparlan/html/verb.html?lang=deu", kPage,
         LinkKind::Follow, ""},
        {"own load from a folder with a plus", "file:///da+ta/html/verb.html",
         "/da+ta/html/verb.html", LinkKind::Follow, ""},
        {"word from a folder with a plus", "file:///da+ta/html/gehen", "/da+ta/html/verb.html",
         LinkKind::LinkEvent, "gehen"},
        {"own load from a folder of every sign", "file:///d%20a+%25%23&%3F%C3%A4/html/verb.html",
         "/d a+%#&?\xC3\xA4/html/verb.html", LinkKind::Follow, ""},
        {"word from a folder of every sign", "file:///d%20a+%25%23&%3F%C3%A4/html/ging",
         "/d a+%#&?\xC3\xA4/html/verb.html", LinkKind::LinkEvent, "ging"},
        {"page in another folder", "file:///other/page.html", kPage, LinkKind::LinkEvent,
         "/other/page.html"},
        {"nothing shown yet", "file:///data/freeparlan/html/gehen", "", LinkKind::LinkEvent,
         "/data/freeparlan/html/gehen"},
        {"folder with a blank", "file:///my%20pages/ir", "/my pages/verb.html", LinkKind::LinkEvent,
         "ir"},
        {"web address keeps its slashes", "https://www.example.org/show_language.asp?code=deu",
         kPage, LinkKind::OpenExternal, "https://www.example.org/show_language.asp?code=deu"},
        {"plain http", "http://example.org/a/b/c.html", kPage, LinkKind::OpenExternal,
         "http://example.org/a/b/c.html"},
        {"mailto is decoded", "mailto:someone@example.org?subject=Hello%20there", kPage,
         LinkKind::OpenExternal, "mailto:someone@example.org?subject=Hello there"},
        {"help link", "help:2001", kPage, LinkKind::Help, "help:2001"},
        {"help link without a number", "HELP:filter", kPage, LinkKind::Help, "HELP:filter"},
        {"help as a query word", "file:///data/freeparlan/html/verb.html?verb=help:12", kPage,
         LinkKind::Help, "help:12"},
        {"unknown scheme", "about:blank", kPage, LinkKind::LinkEvent, "about:blank"},
    };
    // The every-sign rows show that the comparison with the current file happens after decoding:
    // %25, %23 and %3F in the URL match a literal %, # and ? in the path, while & and + stand for
    // themselves.
    for (const Case& c : cases) {
        const LinkAction expected{c.kind, QString::fromUtf8(c.text)};
        EXPECT_EQ(NavigationAction(QString::fromUtf8(c.url), QString::fromUtf8(c.current)),
                  expected)
            << c.name;
    }
}

// A text browser hands over the link as written, so nothing is decoded. Query links and anchors
// reach the owner unchanged as link events, and mailto keeps its escapes.
TEST(LinkProtocol, ClicksInTheTextBrowser) {
    struct Case {
        const char* name;
        const char* source;
        LinkKind kind;
        const char* text;
    } cases[] = {
        {"bare word", "gehen", LinkKind::LinkEvent, "gehen"},
        {"word link", "$DEU$gehen", LinkKind::LinkEvent, "$DEU$gehen"},
        {"query link stays as written", "?silcode=deu&verb=gehen", LinkKind::LinkEvent,
         "?silcode=deu&verb=gehen"},
        {"anchor goes to the owner", "#top", LinkKind::LinkEvent, "#top"},
        {"web address unchanged", "https://www.example.org/show_language.asp?code=deu",
         LinkKind::OpenExternal, "https://www.example.org/show_language.asp?code=deu"},
        {"mailto not decoded", "mailto:someone@example.org?subject=Hello%20there",
         LinkKind::OpenExternal, "mailto:someone@example.org?subject=Hello%20there"},
        {"help link", "help:2001", LinkKind::Help, "help:2001"},
    };
    for (const Case& c : cases) {
        const LinkAction expected{c.kind, QString::fromUtf8(c.text)};
        EXPECT_EQ(HotSpotAction(QString::fromUtf8(c.source)), expected) << c.name;
    }
}

TEST(LinkProtocol, PastTheFirstHundredLinkLinesLinksBecomeText) {
    QStringList lines{"<html><body>", " <a href=\"x\">indented</a>", "<A href=\"y\">upper</A>"};
    for (int i = 0; i < 150; ++i) lines << QStringLiteral("<a href=\"w%1\">word %1</a><br>").arg(i);
    lines << "<a broken"
          << "<a href=\"z\">no end"
          << "</body></html>";
    // The input uses CR LF but the expected lines hold no CR, so the output ends its lines with a
    // bare LF. Equal counts show that no line is added or removed.
    const QStringList out = LimitLinkLines(lines.join("\r\n")).split('\n');
    ASSERT_EQ(out.size(), lines.size());
    struct Case {
        const char* name;
        int line;
        QString expected;
    } cases[] = {
        {"line before the links", 0, "<html><body>"},
        {"indented link is not counted", 1, " <a href=\"x\">indented</a>"},
        {"upper-case tag is not counted", 2, "<A href=\"y\">upper</A>"},
        {"first link", 3, "<a href=\"w0\">word 0</a><br>"},
        {"hundredth link", 102, "<a href=\"w99\">word 99</a><br>"},
        {"hundred and first link", 103, "word 100, "},
        {"last word link", 152, "word 149, "},
        {"link line without a closing bracket", 153, ", "},
        {"link text running to the end", 154, "no end, "},
        {"line after the links", 155, "</body></html>"},
    };
    for (const Case& c : cases) EXPECT_EQ(out[c.line], c.expected) << c.name;
}

// Exactly one hundred link lines is within the limit: the page comes back unchanged, line ends and
// final newline included.
TEST(LinkProtocol, FewLinksLeaveThePageAlone) {
    QStringList lines;
    for (int i = 0; i < 100; ++i) lines << QStringLiteral("<a href=\"w%1\">w%1</a>").arg(i);
    const QString page = lines.join('\n') + '\n';
    EXPECT_EQ(LimitLinkLines(page), page);
}

}  // namespace
}  // namespace parlan::desktop
