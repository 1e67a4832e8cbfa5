// The web information box against a server of the test's own on the loopback: what it asks,
// how it reads the answers, its time-out, the online-options setting and the latest-lookup rule.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QDesktopServices>
#include <QGroupBox>
#include <QSignalSpy>
#include <QTest>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "desktop/core/settings/SettingsRecord.h"
#include "desktop/webinfo/WebLookup.h"
#include "desktop/webinfo/WordInfoFrame.h"
#include "tests/desktop/http_stub_server.h"
#include "tests/desktop/url_opener.h"

/// Texts in failure messages as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace parlan::desktop {
namespace {

using parlan::testing::HttpAnswer;
using parlan::testing::HttpStubServer;
using parlan::testing::ScopedWebEndpoint;
using namespace std::chrono_literals;

// The bound in milliseconds for every signal wait in these tests.
constexpr int kWaitMs = 10000;

// Both captions end in a space, and the comparisons keep it.
QString clickCaption(const QString& word) {
    return QStringLiteral("Click for more information on '%1' ").arg(word);
}

QString noInfoCaption(const QString& word) {
    return QStringLiteral("No information on '%1' ").arg(word);
}

/// What a screen reader reads for the link: its accessible name.
QString spoken(QWidget* widget) {
    // A fixed text when Qt has no accessible interface for the widget, so a failing check prints
    // something readable instead of dereferencing null.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(QAccessible::Name)
                           : QStringLiteral("<no accessible interface>");
}

// Each test gets its own stub server on the loopback, the web endpoint pointed at it, online
// options on, a new frame and an opener standing in for the browser.
class WebInfoTest : public ::testing::Test {
protected:
    // endpoint_ is built from server_.Url() in the initializer list, which needs server_ to be
    // constructed first; declaring server_ before endpoint_ gives that order.
    WebInfoTest() : endpoint_(server_.Url()) {
        // Set before the frame is made. The frame keeps reading settings_ afterwards, as the
        // online-option test shows by changing it between lookups.
        settings_.onlineOptions = true;
        frame_ = std::make_unique<TWordInfoFrame>(settings_);
        // Routes http URLs opened through QDesktopServices to opener_.open, so a click on the link
        // records the URL instead of starting a browser.
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opener_, "open");
    }
    // Removes the handler so that a later test cannot reach this opener_ after it is destroyed.
    ~WebInfoTest() override { QDesktopServices::unsetUrlHandler(QStringLiteral("http")); }

    /// Starts a lookup and waits for the box to show its answer; false when none came.
    bool lookup(const QString& code, const QString& word) {
        // The spy exists before the lookup starts, so a LookupFinished sent at once is still
        // counted. wait returns false when nothing comes within kWaitMs.
        QSignalSpy finished(frame_.get(), &TWordInfoFrame::LookupFinished);
        frame_->LookupWord(code, word);
        return finished.wait(kWaitMs);
    }

    /// Waits until the server has seen count requests in all.
    bool waitForRequests(std::size_t count) {
        // The count is checked before each wait, so requests that arrived before the spy existed
        // also count.
        QSignalSpy received(&server_, &HttpStubServer::requestReceived);
        while (server_.targets.size() < count) {
            if (!received.wait(kWaitMs)) return false;
        }
        return true;
    }

    HttpStubServer server_;
    ScopedWebEndpoint endpoint_;
    TParlanSettings settings_;
    parlan::testing::UrlOpener opener_;
    // Declared last so it is destroyed first, while the settings, opener and server are still
    // alive.
    std::unique_ptr<TWordInfoFrame> frame_;
};

// Before any lookup the link shows a generic caption and is disabled and underlined, and the box
// shows a 32 by 32 image.
TEST_F(WebInfoTest, StartsAsADisabledLinkInItsBox) {
    EXPECT_EQ(frame_->WebInfoGroup->title(), "Information in the web");
    EXPECT_EQ(frame_->WordLink->text(), "Click for more information...");
    EXPECT_EQ(spoken(frame_->WordLink), "Click for more information...");
    EXPECT_FALSE(frame_->WordLink->isEnabled());
    EXPECT_TRUE(frame_->WordLink->font().underline());
    EXPECT_EQ(frame_->Image1->size(), QSize(32, 32));
    EXPECT_FALSE(frame_->Image1->pixmap().isNull());
}

// Traced through the cases, only status 200 can find information. The case-sensitive marker
// anywhere in the body, even 300 KB deep, means no information, but differently cased copies do
// not count. An empty page is found, and a body one byte past kMaxAnswerBytes gives no
// information.
TEST_F(WebInfoTest, TheAnswerDecidesCaptionAndLink) {
    const QByteArray big(300 * 1024, 'a');
    struct Case {
        const char* name;
        HttpAnswer answer;
        bool found;
    };
    const Case cases[] = {
        {"a page", {200, "<html><body>More on it</body></html>"}, true},
        {"an empty page", {200, ""}, true},
        {"the marker", {200, "<html><!-- Parlan:NOINFO --></html>"}, false},
        {"the marker at the very start", {200, "Parlan:NOINFO"}, false},
        {"the marker deep in a long page", {200, big + "Parlan:NOINFO" + big}, false},
        {"the marker in another case", {200, "parlan:noinfo PARLAN:NOINFO"}, true},
        {"not found", {404, "Parlan has a page on everything"}, false},
        {"a server error", {500, ""}, false},
        {"an answer past the budget",
         {200, QByteArray(AnswerScan::kMaxAnswerBytes + 1, 'b')},
         false},
    };
    // A new word per case makes each caption different, so a caption left by the previous case
    // cannot pass.
    int word = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda holds c by reference and is replaced before the loop moves on, so it always
        // answers with the current case.
        server_.answer = [&](const QByteArray&) { return c.answer; };
        const QString verb = QStringLiteral("word%1").arg(++word);
        ASSERT_TRUE(lookup(QStringLiteral("es"), verb));
        const QString caption = c.found ? clickCaption(verb) : noInfoCaption(verb);
        EXPECT_EQ(frame_->WordLink->text(), caption);
        // A screen reader reads the caption the user sees, not a fixed text.
        EXPECT_EQ(spoken(frame_->WordLink), caption);
        EXPECT_EQ(frame_->WordLink->isEnabled(), c.found);
        // The link opens exactly the URL the frame asked for.
        EXPECT_EQ(frame_->WordLink->URL(), frame_->URL());
        EXPECT_FALSE(frame_->Busy());
        // The last request target is the fixed lookup path with language and verb.
        ASSERT_FALSE(server_.targets.empty());
        EXPECT_EQ(server_.targets.back(),
                  "/webparlan/moreinfo.asp?language=es&verb=" + verb.toLatin1());
    }
}

// The word goes to the configured endpoint only: a redirect to another host (here another port
// on the loopback, which is another origin) is not followed; one within the endpoint is.
TEST_F(WebInfoTest, RedirectsAreFollowedWithinTheEndpointOnly) {
    // A second stub server on another port stands for a foreign host and must never see a request.
    HttpStubServer elsewhere;
    struct Case {
        const char* name;
        QByteArray location;
        bool found;
        std::size_t endpointRequests;
    };
    // away.mid(5) drops the first five bytes, the "http:" of the server's address, leaving a
    // scheme-relative address that still names the other host.
    const QByteArray away = elsewhere.Url().toEncoded() + "/webparlan/moreinfo.asp?verb=x";
    // endpointRequests counts the requests at the endpoint: 1 when the redirect is refused, and 2
    // when /moved is fetched after it.
    const Case cases[] = {
        {"to another host", away, false, 1},
        {"to another host by a relative-scheme address", away.mid(5), false, 1},
        {"within the endpoint", server_.Url().toEncoded() + "/moved", true, 2},
        {"within the endpoint by a path", "/moved", true, 2},
    };
    int word = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the count holds only this case's requests.
        server_.targets.clear();
        server_.answer = [&](const QByteArray& target) {
            // Only /moved gets a page; every other target, including the lookup itself, gets a 302
            // to the case's location.
            if (target == "/moved") return HttpAnswer{200, "<html>A page.</html>"};
            HttpAnswer moved{302, ""};
            moved.location = c.location;
            return moved;
        };
        const QString verb = QStringLiteral("word%1").arg(++word);
        ASSERT_TRUE(lookup(QStringLiteral("es"), verb));
        EXPECT_EQ(frame_->WordLink->text(), c.found ? clickCaption(verb) : noInfoCaption(verb));
        EXPECT_EQ(server_.targets.size(), c.endpointRequests);
        EXPECT_TRUE(elsewhere.targets.empty()) << elsewhere.targets.front().toStdString();
    }
}

// Both code and word are percent-encoded as UTF-8. A space becomes %20, not +, and &, =, +, %, #,
// ? and / are encoded so they cannot split or end the query. An empty word leaves verb= with
// nothing after it.
TEST_F(WebInfoTest, TheQueryCarriesCodeAndWordPercentEncoded) {
    struct Case {
        const char* code;
        const char* word;  // UTF-8
        const char* query;
    };
    const Case cases[] = {
        {"es", "hablar", "language=es&verb=hablar"},
        {"es", "ir a", "language=es&verb=ir%20a"},
        {"es", "habl\xc3\xa1is", "language=es&verb=habl%C3%A1is"},
        {"ko", "\xed\x95\x98\xeb\x8b\xa4", "language=ko&verb=%ED%95%98%EB%8B%A4"},  // 하다
        {"x&y", "a=b&c+d", "language=x%26y&verb=a%3Db%26c%2Bd"},
        {"es", "50% a#b?c/d", "language=es&verb=50%25%20a%23b%3Fc%2Fd"},
        {"es", "", "language=es&verb="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        const QString word = QString::fromUtf8(c.word);
        ASSERT_TRUE(lookup(QString::fromUtf8(c.code), word));
        ASSERT_FALSE(server_.targets.empty());
        EXPECT_EQ(server_.targets.back().toStdString(),
                  std::string("/webparlan/moreinfo.asp?") + c.query);
        // The caption shows the word itself, not its encoding.
        EXPECT_EQ(frame_->WordLink->text(), clickCaption(word));
    }
}

TEST_F(WebInfoTest, MarkupInTheWordIsShownAsText) {
    // Markup in the word must not be rendered in the label.
    const QString word = QStringLiteral("<b>ser</b><img src=x>");
    ASSERT_TRUE(lookup(QStringLiteral("es"), word));
    // Plain text format makes the label show the tags as characters.
    EXPECT_EQ(frame_->WordLink->textFormat(), Qt::PlainText);
    EXPECT_EQ(frame_->WordLink->text(), clickCaption(word));
}

// The endpoint's path /base/ is kept and the lookup path is appended to it, while the endpoint's
// query ?old=1 and fragment #top are dropped.
TEST_F(WebInfoTest, TheEndpointsPathIsKeptAndItsQueryReplaced) {
    const QUrl url = MoreInfoUrl(QUrl(QStringLiteral("https://host.test/base/?old=1#top")),
                                 QStringLiteral("es"), QStringLiteral("ir a"));
    EXPECT_EQ(url.toEncoded(),
              "https://host.test/base/webparlan/moreinfo.asp?language=es&verb=ir%20a");
}

TEST_F(WebInfoTest, AServerThatNeverAnswersTimesOut) {
    // A short timeout keeps the test fast. The lookup must still finish and end with no
    // information.
    frame_->SetTimeout(200ms);
    struct Case {
        const char* name;
        HttpAnswer answer;
    };
    // A trickle of bytes keeps a connection busy but never ends the request.
    const Case cases[] = {{"silent", {200, "", 0, true, false}},
                          {"trickling", {200, "", 0, false, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.answer = [&](const QByteArray&) { return c.answer; };
        // The lookup reports even though the server never completes its answer.
        ASSERT_TRUE(lookup(QStringLiteral("es"), QStringLiteral("hablar")));
        EXPECT_EQ(frame_->WordLink->text(), noInfoCaption(QStringLiteral("hablar")));
        EXPECT_FALSE(frame_->WordLink->isEnabled());
    }
}

TEST_F(WebInfoTest, NoServerAtTheEndpointGivesNoInformation) {
    // Replaces the fixture's endpoint for this test only; the failed connection ends as no
    // information.
    const ScopedWebEndpoint closed(QUrl(QStringLiteral("http://127.0.0.1:1")));
    ASSERT_TRUE(lookup(QStringLiteral("es"), QStringLiteral("hablar")));
    EXPECT_EQ(frame_->WordLink->text(), noInfoCaption(QStringLiteral("hablar")));
    EXPECT_FALSE(frame_->WordLink->isEnabled());
}

TEST_F(WebInfoTest, WithTheOnlineOptionOffNoRequestIsMade) {
    // The server's first request; it leaves the link enabled.
    ASSERT_TRUE(lookup(QStringLiteral("es"), QStringLiteral("ser")));
    ASSERT_TRUE(frame_->WordLink->isEnabled());

    // The frame reads the changed setting at the next lookup.
    settings_.onlineOptions = false;
    // The spy starts here, so it counts only lookups from now on.
    QSignalSpy finished(frame_.get(), &TWordInfoFrame::LookupFinished);
    // With the option off, the lookup makes no request and reports nothing. It still disables the
    // link, keeps the old caption and records the new word.
    frame_->LookupWord(QStringLiteral("es"), QStringLiteral("hablar"));
    EXPECT_FALSE(frame_->Busy());
    EXPECT_FALSE(frame_->WordLink->isEnabled()) << "the link is disabled";
    EXPECT_EQ(frame_->WordLink->text(), clickCaption(QStringLiteral("ser"))) << "caption kept";
    EXPECT_EQ(frame_->Word(), "hablar");

    // The next lookup with the option on is the second request the server ever sees.
    settings_.onlineOptions = true;
    ASSERT_TRUE(lookup(QStringLiteral("es"), QStringLiteral("tener")));
    // The server has seen one request for ser and one for tener, none for hablar.
    ASSERT_EQ(server_.targets.size(), 2u);
    EXPECT_TRUE(server_.targets[1].endsWith("verb=tener"));
    EXPECT_EQ(finished.count(), 1) << "only the lookup that asked reports";
}

// The second lookup supersedes the first whatever the order or outcome of the two answers. Only
// the second reports, and the box shows its result.
TEST_F(WebInfoTest, OfTwoQuickLookupsTheLatestWins) {
    struct Case {
        const char* name;
        HttpAnswer first;
        HttpAnswer second;
    };
    const QByteArray page = "<html>a page</html>";
    const QByteArray none = "Parlan:NOINFO";
    const Case cases[] = {
        {"the first answers late with a page", {200, page, 300}, {200, none}},
        {"the first answers late without one", {200, none, 300}, {200, page}},
        {"the first answers while the second runs", {200, page, 50}, {200, none, 400}},
        {"the first fails while the second runs", {500, "", 50}, {200, page, 400}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server_.targets.clear();
        server_.answered = 0;
        // The answer is chosen by the verb, so each request gets its case's answer in whatever
        // order they arrive.
        server_.answer = [&](const QByteArray& target) {
            return target.endsWith("verb=uno") ? c.first : c.second;
        };
        QSignalSpy finished(frame_.get(), &TWordInfoFrame::LookupFinished);
        frame_->LookupWord(QStringLiteral("es"), QStringLiteral("uno"));
        // The second lookup starts only once the first request is at the server, so the first is
        // really in flight.
        ASSERT_TRUE(waitForRequests(1)) << "the first request reached the server";
        frame_->LookupWord(QStringLiteral("es"), QStringLiteral("dos"));
        // The link is disabled while the second lookup runs.
        EXPECT_FALSE(frame_->WordLink->isEnabled());
        ASSERT_TRUE(finished.wait(kWaitMs));
        // Both answers are out before the box is judged.
        QSignalSpy sent(&server_, &HttpStubServer::answerSent);
        while (server_.answered < 2) ASSERT_TRUE(sent.wait(kWaitMs));
        // Lets the event loop handle what the last answer brought, so a late first answer has its
        // chance to change the box before it is judged.
        QTest::qWait(50);

        // The same rule as above: status 200 and no marker.
        const bool secondFound = !c.second.body.contains("Parlan:NOINFO") && c.second.status == 200;
        ASSERT_EQ(finished.count(), 1) << "only the latest lookup reports";
        // The signal's first argument tells whether information was found.
        EXPECT_EQ(finished[0][0].toBool(), secondFound);
        EXPECT_EQ(frame_->Word(), "dos");
        EXPECT_EQ(frame_->WordLink->text(),
                  secondFound ? clickCaption(QStringLiteral("dos")) : noInfoCaption("dos"));
        EXPECT_EQ(frame_->WordLink->isEnabled(), secondFound);
        EXPECT_TRUE(frame_->WordLink->URL().toString().endsWith("verb=dos"));
    }
}

// A mouse click and Return both open the lookup URL through the opener, and a disabled link
// ignores both.
TEST_F(WebInfoTest, TheEnabledLinkOpensThePageInTheBrowser) {
    frame_->show();
    ASSERT_TRUE(lookup(QStringLiteral("es"), QStringLiteral("ir a")));
    ASSERT_TRUE(frame_->WordLink->isEnabled());
    QTest::mouseClick(frame_->WordLink, Qt::LeftButton);
    ASSERT_EQ(opener_.urls.size(), 1u);
    EXPECT_EQ(opener_.urls[0].toEncoded(),
              server_.Url().toEncoded() + "/webparlan/moreinfo.asp?language=es&verb=ir%20a");
    // Return reaches the link only when it has the focus.
    frame_->WordLink->setFocus();
    QTest::keyClick(frame_->WordLink, Qt::Key_Return);
    EXPECT_EQ(opener_.urls.size(), 2u) << "the keyboard opens it too";

    // A marker answer disables the link, so the click and Return that follow must leave the count
    // at 2.
    server_.answer = [](const QByteArray&) { return HttpAnswer{200, "Parlan:NOINFO"}; };
    ASSERT_TRUE(lookup(QStringLiteral("es"), QStringLiteral("ser")));
    QTest::mouseClick(frame_->WordLink, Qt::LeftButton);
    QTest::keyClick(frame_->WordLink, Qt::Key_Return);
    EXPECT_EQ(opener_.urls.size(), 2u) << "a disabled link opens nothing";
}

// A screen reader meets the box's link as a link whose action opens the page, while enabled.
TEST_F(WebInfoTest, AssistiveToolsMeetTheLinkAsALinkThatOpens) {
    // Queried before any lookup, while the link is disabled; the same interface is asked again
    // after the lookup.
    frame_->show();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(frame_->WordLink);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Link);
    ASSERT_NE(face->actionInterface(), nullptr);
    EXPECT_FALSE(
        face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()))
        << "a disabled link offers nothing to open";

    ASSERT_TRUE(lookup(QStringLiteral("es"), QStringLiteral("hablar")));
    ASSERT_TRUE(frame_->WordLink->isEnabled());
    EXPECT_EQ(face->role(), QAccessible::Link);
    EXPECT_TRUE(face->state().linked);
    EXPECT_EQ(face->text(QAccessible::Name), clickCaption(QStringLiteral("hablar")));
    QAccessibleActionInterface* actions = face->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()))
        << actions->actionNames().join(u',').toStdString();
    // Doing the press action opens the frame's URL just as a click does.
    actions->doAction(QAccessibleActionInterface::pressAction());
    ASSERT_EQ(opener_.urls.size(), 1u);
    EXPECT_EQ(opener_.urls[0], frame_->URL());
}

TEST_F(WebInfoTest, ABoxGoneWhileItsLookupRunsReportsNothing) {
    // An answer that never completes, so the lookup is still running when the frame is destroyed.
    server_.answer = [](const QByteArray&) { return HttpAnswer{200, "", 0, true}; };
    bool reported = false;
    QObject::connect(frame_.get(), &TWordInfoFrame::LookupFinished, [&] { reported = true; });
    frame_->LookupWord(QStringLiteral("es"), QStringLiteral("hablar"));
    ASSERT_TRUE(waitForRequests(1));
    // The frame goes while its request is open; qWait lets pending network events run, and no
    // LookupFinished may reach the lambda.
    frame_.reset();
    QTest::qWait(50);
    EXPECT_FALSE(reported);
}

// Every pair of cut points, empty chunks included, splits the answer into three feeds, so the scan
// must carry a partial match across Feed calls. Once the marker is seen, the scan is settled.
TEST(AnswerScanTest, FindsTheMarkerWhereverTheChunksSplitIt) {
    const QByteArray answer = "<p>Parlan:NOINFO</p>";
    for (qsizetype first = 0; first <= answer.size(); ++first) {
        for (qsizetype second = first; second <= answer.size(); ++second) {
            AnswerScan scan;
            scan.Feed(answer.left(first));
            scan.Feed(answer.mid(first, second - first));
            scan.Feed(answer.mid(second));
            ASSERT_TRUE(scan.HasMarker()) << first << " " << second;
            EXPECT_TRUE(scan.Settled());
        }
    }
}

TEST(AnswerScanTest, ReadsNoMarkerIntoNearMisses) {
    // Near misses fed one byte at a time: a missing last byte, a different case, an extra space, a
    // missing first byte. None is the marker, and the scan stays unsettled because later bytes
    // could still bring one.
    for (const char* text : {"Parlan:NOINF", "parlan:NOINFO", "Parlan: NOINFO", "arlan:NOINFO"}) {
        AnswerScan scan;
        for (const char c : QByteArray(text)) scan.Feed(QByteArray(1, c));
        EXPECT_FALSE(scan.HasMarker()) << text;
        EXPECT_FALSE(scan.Settled()) << text;
    }
}

TEST(AnswerScanTest, AnAnswerPastTheBudgetIsTooLarge) {
    AnswerScan scan;
    const QByteArray chunk(64 * 1024, 'a');
    // 64 KiB chunks until kMaxAnswerBytes is reached. Reaching the budget is allowed, and one byte
    // more makes the answer too large, which settles the scan.
    for (qsizetype fed = 0; fed < AnswerScan::kMaxAnswerBytes; fed += chunk.size())
        scan.Feed(chunk);
    EXPECT_FALSE(scan.TooLarge()) << "exactly the budget";
    scan.Feed("a");
    EXPECT_TRUE(scan.TooLarge());
    EXPECT_TRUE(scan.Settled());
}

TEST(WebEndpointTest, OnlyAnHttpAddressWithAHostIsTaken) {
    const QUrl before = WebEndpoint();
    // Refused: a non-http scheme, http without a host, an address with no scheme, and an empty
    // one; each leaves the endpoint as it was.
    for (const char* refused : {"file:///etc/passwd", "ftp://host.test", "http://", "host.test",
                                "javascript:alert(1)", ""}) {
        EXPECT_FALSE(SetWebEndpoint(QUrl(QString::fromLatin1(refused)))) << refused;
        EXPECT_EQ(WebEndpoint(), before) << refused;
    }
    {
        // ScopedWebEndpoint sets its address for its scope and puts the previous one back when the
        // scope ends.
        const ScopedWebEndpoint other(QUrl(QStringLiteral("https://127.0.0.1:8443")));
        EXPECT_EQ(WebEndpoint(), QUrl(QStringLiteral("https://127.0.0.1:8443")));
    }
    EXPECT_EQ(WebEndpoint(), before);
}

TEST(ConnectionTest, OnlyARunningInterfaceWithAnAddressBeyondItsLinkConnects) {
    const auto address = [](const char* text) { return QHostAddress(QString::fromLatin1(text)); };
    struct Case {
        const char* name;
        InterfaceState state;
        bool connected;
    };
    // As the case names show, the fields are up, running, loopback and the addresses. An interface
    // connects only when it is up, running, not a loopback, and has an address outside the
    // link-local ranges 169.254.x.x and fe80::. A link-local address beside a routable one still
    // connects.
    const Case cases[] = {
        {"a LAN address", {true, true, false, {address("192.168.1.20")}}, true},
        {"a global IPv6 address", {true, true, false, {address("2001:db8::7")}}, true},
        {"link-local beside a routable one",
         {true, true, false, {address("fe80::1"), address("10.0.0.4")}},
         true},
        {"the loopback", {true, true, true, {address("127.0.0.1"), address("::1")}}, false},
        {"down", {false, false, false, {address("192.168.1.20")}}, false},
        {"up but not running", {true, false, false, {address("192.168.1.20")}}, false},
        {"link-local only",
         {true, true, false, {address("169.254.3.4"), address("fe80::1")}},
         false},
        {"no address", {true, true, false, {}}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AnyInterfaceConnected({c.state}), c.connected) << c.name;
        // Beside the loopback, which every machine has, the answer is the same.
        const InterfaceState loopback{true, true, true, {address("127.0.0.1")}};
        EXPECT_EQ(AnyInterfaceConnected({loopback, c.state}), c.connected) << c.name;
    }
    // An empty interface list is not connected.
    EXPECT_FALSE(AnyInterfaceConnected({}));
}

}  // namespace
}  // namespace parlan::desktop
