// The box "Information in the web": asks the endpoint about a conjugated word and links its page.

#include "desktop/webinfo/WordInfoFrame.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <memory>

#include "desktop/core/settings/SettingsRecord.h"
#include "desktop/webinfo/WebLookup.h"
#include "parlan_version.h"

namespace parlan::desktop {

namespace {

/// How much of an answer waits in the reply between two reads.
constexpr qint64 kReadBufferBytes = 64 * 1024;
/// Redirects followed within the endpoint; the endpoint moving its page once or twice is all
/// that a lookup needs.
constexpr int kMaxRedirects = 5;

// The link as assistive tools meet it: a link named by its caption, whose action opens it.
class UrlLabelAccessible : public QAccessibleWidget {
public:
    explicit UrlLabelAccessible(TUrlLabel* label) : QAccessibleWidget(label, QAccessible::Link) {}

    QString text(QAccessible::Text kind) const override {
        switch (kind) {
            case QAccessible::Name:
                return label()->text();
            case QAccessible::Value:
                return label()->URL().toString();
            default:
                return QAccessibleWidget::text(kind);
        }
    }

    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.linked = true;
        state.traversed = false;
        return state;
    }

    QStringList actionNames() const override {
        if (!label()->isEnabled()) return {};
        return {pressAction(), setFocusAction()};
    }

    void doAction(const QString& name) override {
        if (name == pressAction()) {
            label()->Open();
            return;
        }
        QAccessibleWidget::doAction(name);
    }

    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    TUrlLabel* label() const { return static_cast<TUrlLabel*>(widget()); }
};

QAccessibleInterface* describeUrlLabel(const QString& className, QObject* object) {
    if (className != QLatin1String(TUrlLabel::staticMetaObject.className())) return nullptr;
    auto* label = qobject_cast<TUrlLabel*>(object);
    return label != nullptr ? new UrlLabelAccessible(label) : nullptr;
}

}  // namespace

TUrlLabel::TUrlLabel(const QString& caption, QWidget* parent) : QLabel(parent) {
    static const bool described = [] {
        QAccessible::installFactory(&describeUrlLabel);
        return true;
    }();
    (void)described;
    // The caption carries the user's word: shown as it is, never read as markup.
    setTextFormat(Qt::PlainText);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setText(caption);
    QFont underlined = font();
    underlined.setUnderline(true);
    setFont(underlined);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TUrlLabel::SetURL(const QUrl& url) {
    url_ = url;
    setToolTip(url.toDisplayString());
}

void TUrlLabel::Open() {
    if (isEnabled() && url_.isValid()) QDesktopServices::openUrl(url_);
}

void TUrlLabel::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        Open();
        event->accept();
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

void TUrlLabel::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            Open();
            event->accept();
            return;
        default:
            QLabel::keyPressEvent(event);
    }
}

TWordInfoFrame::TWordInfoFrame(const TParlanSettings& settings, QWidget* parent)
    : QWidget(parent), settings_(settings), network_(new QNetworkAccessManager(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WebInfoGroup = new QGroupBox(tr("Information in the web"), this);
    layout->addWidget(WebInfoGroup);
    auto* row = new QHBoxLayout(WebInfoGroup);
    row->setContentsMargins(4, 2, 4, 2);
    Image1 = new QLabel(WebInfoGroup);
    Image1->setPixmap(QIcon::fromTheme(QStringLiteral("internet-web-browser"),
                                       style()->standardIcon(QStyle::SP_MessageBoxInformation))
                          .pixmap(32, 32));
    Image1->setFixedSize(32, 32);
    row->addWidget(Image1);
    // No accessible name of its own: a screen reader reads the caption, which names the word
    // and says whether there is information on it.
    WordLink = new TUrlLabel(tr("Click for more information..."), WebInfoGroup);
    WordLink->setEnabled(false);
    row->addWidget(WordLink, 1);
}

TWordInfoFrame::~TWordInfoFrame() {
    if (QNetworkReply* reply = running_.data()) {
        reply->disconnect(this);
        reply->abort();
    }
}

void TWordInfoFrame::LookupWord(const QString& code, const QString& word) {
    url_ = MoreInfoUrl(WebEndpoint(), code, word);
    word_ = word;
    WordLink->setEnabled(false);
    // The box speaks of this lookup from now on; an earlier answer would be about another word.
    if (QNetworkReply* earlier = running_.data()) {
        running_.clear();
        earlier->disconnect(this);
        earlier->abort();
        earlier->deleteLater();
    }
    if (!settings_.onlineOptions) return;

    QNetworkRequest request(url_);
    request.setHeader(QNetworkRequest::UserAgentHeader,
                      QStringLiteral("freeparlan/" PARLAN_VERSION_STRING));
    // The word goes to the endpoint the user's settings name and to no other host: a redirect
    // elsewhere ends the lookup as "no information".
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::SameOriginRedirectPolicy);
    request.setMaximumRedirectsAllowed(kMaxRedirects);
    QNetworkReply* reply = network_->get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    running_ = reply;

    // The answer is only searched for the marker: nothing of it is shown, stored or run.
    auto scan = std::make_shared<AnswerScan>();
    // A whole-request deadline: a server that trickles bytes never lets an idle timer fire.
    auto* deadline = new QTimer(reply);
    deadline->setSingleShot(true);
    connect(deadline, &QTimer::timeout, reply, &QNetworkReply::abort);
    deadline->start(timeout_);
    connect(reply, &QNetworkReply::readyRead, this, [reply, scan] {
        scan->Feed(reply->readAll());
        if (scan->Settled()) reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, scan] {
        if (reply->isOpen()) scan->Feed(reply->readAll());
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const bool found = reply->error() == QNetworkReply::NoError && status >= 200 &&
                           status < 300 && !scan->Settled();
        reply->deleteLater();
        if (reply != running_) return;
        running_.clear();
        LookupDone(found);
    });
}

void TWordInfoFrame::LookupDone(bool found) {
    WordLink->SetURL(url_);
    WordLink->setText(found ? tr("Click for more information on '%1' ").arg(word_)
                            : tr("No information on '%1' ").arg(word_));
    WordLink->setEnabled(found);
    emit LookupFinished(found);
}

}  // namespace parlan::desktop
