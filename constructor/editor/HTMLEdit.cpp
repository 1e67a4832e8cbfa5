// The WYSIWYG page editor's page handling: the web view in design mode, the scheme that serves
// pages and their pictures, loading, reading back and the commands sent to the page.
#include "constructor/editor/HTMLEdit.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonValue>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QRegularExpression>
#include <QStackedLayout>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <algorithm>
#include <climits>
#include <optional>
#include <stdexcept>

#include "constructor/editor/TableForm.h"
#include "constructor/project/html_constants.h"
#include "gui/Files.h"
#include "platform/text/convert.h"

namespace parlan::constructor {

namespace detail {

void EditorBridge::documentLoaded(int generation, const QJsonArray& blockTags,
                                  const QJsonObject& state) {
    editor_->OnDocumentLoaded(generation, blockTags, state);
}

void EditorBridge::edited(int generation, int version) {
    editor_->OnEdited(generation, version);
}

void EditorBridge::flushed(int generation, int request, int version, const QString& markup,
                           bool fresh) {
    editor_->OnFlushed(generation, request, version, markup, fresh);
}

void EditorBridge::stateChanged(int generation, const QJsonObject& state) {
    editor_->OnStateChanged(generation, state);
}

}  // namespace detail

namespace {

const QString kScriptName = QStringLiteral("parlan-editor");

// The engine learns custom schemes only before the application object exists; every program
// that holds the editor gets its scheme this way, before its main() runs.
[[maybe_unused]] const bool kPageSchemeRegistered = [] {
    QWebEngineUrlScheme scheme(THTMLEdit::kPageScheme);
    // Each page gets a host of its own and with it an origin of its own.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme | QWebEngineUrlScheme::LocalAccessAllowed);
    QWebEngineUrlScheme::registerScheme(scheme);
    return true;
}();

// What a page may read besides itself: its pictures, and the style sheet that shows it as the
// reader will see it.
QByteArray ResourceType(const QString& path) {
    static const QHash<QString, QByteArray> kTypes = {
        {QStringLiteral("png"), "image/png"},   {QStringLiteral("gif"), "image/gif"},
        {QStringLiteral("jpg"), "image/jpeg"},  {QStringLiteral("jpeg"), "image/jpeg"},
        {QStringLiteral("bmp"), "image/bmp"},   {QStringLiteral("ico"), "image/x-icon"},
        {QStringLiteral("webp"), "image/webp"}, {QStringLiteral("svg"), "image/svg+xml"},
        {QStringLiteral("css"), "text/css"},
    };
    return kTypes.value(QFileInfo(path).suffix().toLower());
}

// Serves the documents the editors show, each under a host of its own, and the pictures they
// name, relative to the page's folder or by absolute path. The document itself is the folder's
// address, so relative names resolve as they do for the file the page was loaded from.
class PageSchemeHandler final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;

    static PageSchemeHandler* For(QWebEngineProfile* profile) {
        const QByteArray scheme(THTMLEdit::kPageScheme);
        if (auto* installed = dynamic_cast<PageSchemeHandler*>(
                const_cast<QWebEngineUrlSchemeHandler*>(profile->urlSchemeHandler(scheme))))
            return installed;
        auto* handler = new PageSchemeHandler(profile);
        profile->installUrlSchemeHandler(scheme, handler);
        return handler;
    }

    // The host is "page" and a number that no other document had; the editor's script reads
    // its document's number from it.
    QUrl Add(const QString& html, const QString& folder) {
        const QString host = QStringLiteral("page%1").arg(++count_);
        // The byte-order mark decides the encoding before any charset the markup declares:
        // the text is already decoded.
        pages_.insert(host, Page{folder, QByteArrayLiteral("\xef\xbb\xbf") + html.toUtf8()});
        QUrl url;
        url.setScheme(QLatin1String(THTMLEdit::kPageScheme));
        url.setHost(host);
        url.setPath(folder);
        return url;
    }

    void Remove(const QString& host) { pages_.remove(host); }

    void requestStarted(QWebEngineUrlRequestJob* job) override {
        const QUrl url = job->requestUrl();
        const auto page = pages_.constFind(url.host());
        if (page == pages_.constEnd() || job->requestMethod() != "GET") {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        const QString path = url.path();
        if (path == page->folder && !url.hasQuery()) {
            auto* buffer = new QBuffer(job);
            buffer->setData(page->bytes);
            buffer->open(QIODevice::ReadOnly);
            job->reply(QByteArrayLiteral("text/html"), buffer);
            return;
        }
        const QByteArray type = ResourceType(path);
        if (type.isEmpty()) {
            job->fail(QWebEngineUrlRequestJob::RequestDenied);
            return;
        }
        auto* file = new QFile(path, job);
        if (!file->open(QIODevice::ReadOnly)) {
            job->fail(QWebEngineUrlRequestJob::UrlNotFound);
            return;
        }
        job->reply(type, file);
    }

private:
    struct Page {
        QString folder;
        QByteArray bytes;
    };
    QHash<QString, Page> pages_;
    int count_ = 0;
};

// Nothing a page names leaves the machine, and of the machine's files it reaches only
// pictures and style sheets; frames and objects of any origin stay empty.
class PageRequestFilter final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;

    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QUrl url = info.requestUrl();
        const QString scheme = url.scheme();
        const auto type = info.resourceType();
        bool allowed = false;
        if (scheme == QLatin1String(THTMLEdit::kPageScheme))
            allowed = type == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
                      type == QWebEngineUrlRequestInfo::ResourceTypeImage ||
                      type == QWebEngineUrlRequestInfo::ResourceTypeStylesheet ||
                      type == QWebEngineUrlRequestInfo::ResourceTypeFavicon;
        else if (scheme == QLatin1String("file"))
            allowed = (type == QWebEngineUrlRequestInfo::ResourceTypeImage ||
                       type == QWebEngineUrlRequestInfo::ResourceTypeStylesheet) &&
                      !ResourceType(url.path()).isEmpty();
        else
            allowed = scheme == QLatin1String("data") || scheme == QLatin1String("blob");
        info.block(!allowed);
    }
};

// The editor shows only the documents it was given, so the page never navigates away from
// them by itself.
class EditorPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

    QUrl expected;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType /*type*/,
                                 bool isMainFrame) override {
        return !isMainFrame || url == expected;
    }
};

QString ReadResource(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("missing resource " + path.toStdString());
    return QString::fromUtf8(file.readAll());
}

QString Json(const QJsonValue& value) {
    // A one-element array serialises any value; the brackets are cut off again.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

// Block formats are known to the page by their tags and to the author by these names.
struct BlockFormatEntry {
    const char* tag;
    const char* name;
};
constexpr BlockFormatEntry kBlockFormatNames[] = {
    {"p", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Normal")},
    {"pre", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Formatted")},
    {"address", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Address")},
    {"h1", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Heading 1")},
    {"h2", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Heading 2")},
    {"h3", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Heading 3")},
    {"h4", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Heading 4")},
    {"h5", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Heading 5")},
    {"h6", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Heading 6")},
    {"div", QT_TRANSLATE_NOOP("parlan::constructor::THTMLEdit", "Normal (DIV)")},
};

QString BlockFormatName(const QString& tag) {
    for (const auto& entry : kBlockFormatNames)
        if (tag.compare(QLatin1String(entry.tag), Qt::CaseInsensitive) == 0)
            return QCoreApplication::translate("parlan::constructor::THTMLEdit", entry.name);
    return tag;
}

QString BlockFormatTag(const QString& name) {
    for (const auto& entry : kBlockFormatNames)
        if (name == QCoreApplication::translate("parlan::constructor::THTMLEdit", entry.name))
            return QLatin1String(entry.tag);
    return name;
}

QString CssColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return QStringLiteral("rgb(%1, %2, %3)").arg(rgb.red()).arg(rgb.green()).arg(rgb.blue());
}

// The bytes of a page in the charset its markup declares, so that it reads back as it was
// written. A charset Qt does not know was read as Latin-1 and is written back the same way; a
// character the charset cannot hold makes the whole page UTF-8 rather than be lost.
QByteArray EncodePage(const QString& markup) {
    QByteArray utf8 = markup.toUtf8();
    const std::optional<QStringConverter::Encoding> declared =
        QStringConverter::encodingForHtml(utf8);
    const QStringConverter::Encoding encoding = declared.value_or(QStringConverter::Latin1);
    if (encoding == QStringConverter::Utf8) return utf8;
    const bool wide = encoding != QStringConverter::Latin1 && encoding != QStringConverter::System;
    QStringEncoder encoder(
        encoding, wide ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    QByteArray bytes = encoder.encode(markup);
    return encoder.hasError() ? utf8 : bytes;
}

// The family the engine shows text of the CSS family list families in: the first one that is
// installed, a generic family (or none) as the engine's settings name it. A list of which
// nothing is installed names its first family.
QString ShownFontFamily(const QString& families, const QWebEngineSettings* settings) {
    static const QHash<QString, QWebEngineSettings::FontFamily> kGeneric = {
        {QStringLiteral("serif"), QWebEngineSettings::SerifFont},
        {QStringLiteral("sans-serif"), QWebEngineSettings::SansSerifFont},
        {QStringLiteral("monospace"), QWebEngineSettings::FixedFont},
        {QStringLiteral("cursive"), QWebEngineSettings::CursiveFont},
        {QStringLiteral("fantasy"), QWebEngineSettings::FantasyFont},
        {QStringLiteral("-webkit-standard"), QWebEngineSettings::StandardFont},
        {QStringLiteral("-webkit-body"), QWebEngineSettings::StandardFont},
    };
    QString first;
    QStringList names = families.split(QLatin1Char(','));
    for (QString name : names) {
        name = name.trimmed();
        if (name.size() >= 2 &&
            (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('\'')))
            name = name.mid(1, name.size() - 2);
        const auto generic = kGeneric.constFind(name.toLower());
        if (generic != kGeneric.constEnd()) name = settings->fontFamily(*generic);
        if (name.isEmpty()) continue;
        if (QFontDatabase::hasFamily(name)) return name;
        if (first.isEmpty()) first = name;
    }
    if (first.isEmpty()) first = settings->fontFamily(QWebEngineSettings::StandardFont);
    return first;
}

// Whether a page shows the author nothing: no text in its body and no picture, table, rule or
// other object; replacing it loses nothing.
bool PageShowsNothing(const QString& markup) {
    static const QRegularExpression objects(
        QStringLiteral("<(img|table|hr|embed|object|iframe|input|select|textarea|video|audio|"
                       "svg|canvas)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    const qsizetype open = markup.indexOf(QLatin1String("<body"), 0, Qt::CaseInsensitive);
    const qsizetype start = open < 0 ? -1 : markup.indexOf(QLatin1Char('>'), open);
    QString body = start < 0 ? markup : markup.mid(start + 1);
    if (body.contains(objects)) return false;
    body.remove(tags);
    body.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    return body.trimmed().isEmpty();
}

}  // namespace

TableParameters MakeTableParameters(const TfrmTable& form) {
    TableParameters parameters;
    parameters.Rows = StrToInt(form.edRows->text().toStdU16String());
    parameters.Columns = StrToInt(form.edCols->text().toStdU16String());
    parameters.TableAttrs = QStringLiteral(" width=") + form.edWidth->text() + QStringLiteral("%") +
                            QStringLiteral(" Border=") + form.edTBorder->text() +
                            QStringLiteral(" cellPadding=") + form.edPad->text() +
                            QStringLiteral(" cellSpacing=") + form.edSpace->text();
    parameters.CellAttrs =
        QStringLiteral(" bgColor=") + form.cmbTableBGColor->currentText() +
        (form.chkWrap->isChecked() ? QStringLiteral(" noWrap") : QStringLiteral(" Wrap"));
    parameters.Caption = form.edCaption->text();
    return parameters;
}

THTMLEdit::THTMLEdit(QWidget* parent) : TPageEditor(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolBarSwitch(layout);
    CreatePageArea(layout);
    setFocusProxy(DHTML);
    // With its renderer the page is gone: nothing newer than the last copy exists anywhere.
    connect(DHTML->page(), &QWebEnginePage::renderProcessTerminated, this,
            [this] { AnswerFlushes(INT_MAX); });

    CreateToolBars();
    FillFontNames();

    connect(qApp, &QApplication::focusChanged, this, &THTMLEdit::OnFocusChanged);
    Clear();
}

void THTMLEdit::CreateToolBarSwitch(QVBoxLayout* layout) {
    auto* panel = new QWidget(this);
    auto* panelLayout = new QHBoxLayout(panel);
    panelLayout->setContentsMargins(4, 2, 4, 2);
    CheckBox1 = new QCheckBox(tr("Show HTML toolbars"), panel);
    panelLayout->addWidget(CheckBox1);
    panelLayout->addStretch(1);
    layout->addWidget(panel);

    CoolBar1 = new QWidget(this);
    CoolBar1->setVisible(false);
    layout->addWidget(CoolBar1);
    connect(CheckBox1, &QCheckBox::toggled, CoolBar1, &QWidget::setVisible);
}

void THTMLEdit::CreatePageArea(QVBoxLayout* layout) {
    auto* pageArea = new QWidget(this);
    auto* stack = new QStackedLayout(pageArea);
    stack->setStackingMode(QStackedLayout::StackAll);
    DHTML = new QWebEngineView(pageArea);
    auto* page = new EditorPage(DHTML);
    DHTML->setPage(page);
    ConfigurePage(page);
    connect(page, &QWebEnginePage::loadFinished, this, &THTMLEdit::RevealPage);
    DHTML->setAccessibleName(tr("Page"));
    stack->addWidget(DHTML);
    LoadingCover = new QLabel(tr("Loading the page\u2026"), pageArea);
    LoadingCover->setAlignment(Qt::AlignCenter);
    LoadingCover->setAutoFillBackground(true);
    LoadingCover->setFocusPolicy(Qt::NoFocus);
    stack->addWidget(LoadingCover);
    layout->addWidget(pageArea, 1);
}

void THTMLEdit::ConfigurePage(QWebEnginePage* page) {
    QWebEngineSettings* settings = page->settings();
    // The page's own scripts and handlers stay in its markup as written but never run; the
    // editor's script runs in a world of its own, which this does not touch.
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    page->setUrlRequestInterceptor(new PageRequestFilter(page));
    PageSchemeHandler::For(page->profile());
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("editorBridge"), &bridge_);
    page->setWebChannel(channel, kScriptWorld);
    scriptSource_ = ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                    QLatin1Char('\n') +
                    ReadResource(QStringLiteral(":/parlan/constructor/editor.js"));
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setWorldId(kScriptWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(scriptSource_);
    page->scripts().insert(script);
}

THTMLEdit::~THTMLEdit() {
    flushes_.clear();
    if (DHTML != nullptr)
        if (auto* handler =
                dynamic_cast<PageSchemeHandler*>(const_cast<QWebEngineUrlSchemeHandler*>(
                    DHTML->page()->profile()->urlSchemeHandler(QByteArray(kPageScheme)))))
            handler->Remove(pageHost_);
    // The page talks to the bridge until it is gone, and the bridge dies with this object.
    delete DHTML;
}

void THTMLEdit::Load(const QString& html, const QString& folder) {
    // Reads that wait are answered with the document they asked about, before it goes.
    QPointer<THTMLEdit> self(this);
    if (!AnswerFlushes(INT_MAX) || !self) return;
    ready_ = false;
    markup_ = html;
    markupVersion_ = 0;
    keysReleased_ = 0;
    LoadingCover->show();
    LoadingCover->raise();
    // A page that is drawn while it is parsed is laid out and painted again for every part
    // that arrives, so a large table took time growing with the square of its size. Hidden
    // under the cover until it has loaded, it is laid out once, complete.
    DHTML->page()->setVisible(false);
    PageSchemeHandler* handler = PageSchemeHandler::For(DHTML->page()->profile());
    handler->Remove(pageHost_);
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    const QUrl url = handler->Add(html, path);
    pageHost_ = url.host();
    generation_ = pageHost_.mid(4).toInt();
    static_cast<EditorPage*>(DHTML->page())->expected = url;
    DHTML->load(url);
}

void THTMLEdit::SetDocumentHTML(const QString& html) {
    Load(html, fileName_.isEmpty() ? QDir::currentPath() : QFileInfo(fileName_).absolutePath());
}

void THTMLEdit::Clear() {
    SetDocumentHTML(QString::fromStdU16String(std::u16string(kNewPageTemplate)));
}

void THTMLEdit::LoadFromFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error(
            tr("Cannot open %1: %2").arg(path, file.errorString()).toStdString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw std::runtime_error(
            tr("Cannot read %1: %2").arg(path, file.errorString()).toStdString());
    // A byte-order mark or the page's own charset decides; a charset Qt does not know is read
    // byte for byte as Latin-1, so no byte of the file is dropped.
    QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
    const QString html =
        decoder.isValid() ? QString(decoder.decode(bytes)) : QString::fromLatin1(bytes);
    fileName_ = QFileInfo(path).absoluteFilePath();
    Load(html, QFileInfo(fileName_).absolutePath());
}

void THTMLEdit::SaveToFile(const QString& path) {
    gui::WriteFileAtomically(path, EncodePage(markup_));
    fileName_ = QFileInfo(path).absoluteFilePath();
}

void THTMLEdit::RunScript(const QString& call) {
    if (!ready_) return;
    DHTML->page()->runJavaScript(call, kScriptWorld);
}

void THTMLEdit::SetBoolean(const QString& command, bool on) {
    RunScript(QStringLiteral("parlanEditor.set(%1, null, %2)")
                  .arg(Json(command), on ? QStringLiteral("true") : QStringLiteral("false")));
}

void THTMLEdit::SetValue(const QString& command, const QString& argument, const QString& wanted) {
    RunScript(QStringLiteral("parlanEditor.set(%1, %2, %3)")
                  .arg(Json(command), Json(argument), Json(wanted)));
}

void THTMLEdit::Execute(const QString& command) {
    static const QStringList custom = {QStringLiteral("insertRow"), QStringLiteral("insertColumn"),
                                       QStringLiteral("deleteRows"), QStringLiteral("mergeCells")};
    if (custom.contains(command))
        RunScript(QStringLiteral("parlanEditor.run(%1)").arg(Json(command)));
    else
        RunScript(QStringLiteral("parlanEditor.exec(%1)").arg(Json(command)));
}

void THTMLEdit::SetBold(bool on) {
    SetBoolean(QStringLiteral("bold"), on);
}

void THTMLEdit::SetItalic(bool on) {
    SetBoolean(QStringLiteral("italic"), on);
}

void THTMLEdit::SetUnderline(bool on) {
    SetBoolean(QStringLiteral("underline"), on);
}

void THTMLEdit::SetBullets(bool /*on*/) {
    // The list command switches the list on or off, whatever the button shows.
    Execute(QStringLiteral("insertUnorderedList"));
}

void THTMLEdit::SetNumbering(bool /*on*/) {
    Execute(QStringLiteral("insertOrderedList"));
}

void THTMLEdit::SetAlignment(int kind) {
    switch (kind) {
        case 1:
            SetBoolean(QStringLiteral("justifyRight"), true);
            break;
        case 2:
            SetBoolean(QStringLiteral("justifyCenter"), true);
            break;
        default:
            SetBoolean(QStringLiteral("justifyLeft"), true);
            break;
    }
}

void THTMLEdit::SetFontName(const QString& name) {
    SetValue(QStringLiteral("fontName"), name, name);
}

void THTMLEdit::SetFontSize(int size) {
    SetValue(QStringLiteral("fontSize"), QString::number(size), QString::number(size));
}

void THTMLEdit::SetForeColor(const QColor& color) {
    SetValue(QStringLiteral("foreColor"), ColorToHtml(color), CssColor(color));
}

void THTMLEdit::SetBlockFormat(const QString& name) {
    const QString tag = BlockFormatTag(name);
    SetValue(QStringLiteral("formatBlock"), QLatin1Char('<') + tag + QLatin1Char('>'), tag);
}

void THTMLEdit::InsertHyperlink(const QString& url) {
    if (url.isEmpty()) return;
    RunScript(QStringLiteral("parlanEditor.exec('createLink', %1)").arg(Json(url)));
}

void THTMLEdit::InsertImage(const QString& path) {
    if (path.isEmpty()) return;
    RunScript(QStringLiteral("parlanEditor.exec('insertImage', %1)")
                  .arg(Json(QFileInfo(path).absoluteFilePath())));
}

void THTMLEdit::InsertTable(const TableParameters& parameters) {
    const QJsonObject object{{QStringLiteral("rows"), parameters.Rows},
                             {QStringLiteral("columns"), parameters.Columns},
                             {QStringLiteral("tableAttrs"), parameters.TableAttrs},
                             {QStringLiteral("cellAttrs"), parameters.CellAttrs},
                             {QStringLiteral("caption"), parameters.Caption}};
    RunScript(QStringLiteral("parlanEditor.run('insertTable', %1)").arg(Json(object)));
}

void THTMLEdit::Find(const QString& text) {
    if (text.isEmpty()) return;
    RunScript(QStringLiteral("parlanEditor.find(%1)").arg(Json(text)));
}

QString THTMLEdit::ReplaceByFileQuestion() {
    return tr("Replace the page by the file? What it holds now cannot be brought back with Undo.");
}

bool THTMLEdit::MayReplaceDocument(const QString& question) {
    if (PageShowsNothing(markup_)) return true;
    QMessageBox box(QMessageBox::Question, tr("Page editor"), question,
                    QMessageBox::Yes | QMessageBox::No, this);
    box.setObjectName(QStringLiteral("ReplacePageBox"));
    box.setDefaultButton(QMessageBox::No);
    box.setEscapeButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

void THTMLEdit::ClearClick() {
    QPointer<THTMLEdit> self(this);
    FlushDocument([self] {
        if (self &&
            self->MayReplaceDocument(tr("Clear the page? What it holds cannot be brought back "
                                        "with Undo.")))
            self->Clear();
    });
}

void THTMLEdit::LoadClick() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Load from file"), QString(),
                                                      tr("Web pages (*.htm *.html)"));
    if (path.isEmpty()) return;
    QPointer<THTMLEdit> self(this);
    FlushDocument([self, path] {
        if (self && self->MayReplaceDocument(ReplaceByFileQuestion())) self->LoadFromFile(path);
    });
}

void THTMLEdit::SaveClick() {
    QString path = fileName_;
    if (path.isEmpty())
        path = QFileDialog::getSaveFileName(this, tr("Save to file"), QString(),
                                            tr("Web pages (*.htm *.html)"));
    if (!path.isEmpty()) SaveToFile(path);
}

void THTMLEdit::ColorClick() {
    const QColor color = QColorDialog::getColor(Qt::black, this, tr("Set color"));
    if (color.isValid()) SetForeColor(color);
}

void THTMLEdit::HyperlinkClick() {
    if (!ready_) return;
    bool ok = false;
    const QString url = QInputDialog::getText(this, tr("Insert hyperlink"), tr("Address:"),
                                              QLineEdit::Normal, QStringLiteral("http://"), &ok);
    if (ok) InsertHyperlink(url.trimmed());
}

void THTMLEdit::ImageClick() {
    if (!ready_) return;
    const QString path = QFileDialog::getOpenFileName(
        this, tr("Insert image"), QString(),
        tr("Pictures (*.gif *.jpg *.jpeg *.png *.bmp);;All files (*)"));
    if (!path.isEmpty()) InsertImage(path);
}

void THTMLEdit::TableClick() {
    TfrmTable* form = TfrmTable::Shared(this);
    if (form->exec() != QDialog::Accepted) return;
    InsertTable(MakeTableParameters(*form));
}

void THTMLEdit::FindClick() {
    if (!ready_) return;
    bool ok = false;
    const QString text = QInputDialog::getText(this, tr("Find"), tr("Find what:"),
                                               QLineEdit::Normal, QString(), &ok);
    if (ok) Find(text);
}

void THTMLEdit::FlushDocument(std::function<void()> done) {
    const int request = ++lastRequest_;
    flushes_.push_back(PendingFlush{request, std::move(done)});
    if (!ready_) {
        // The page has not been shown yet: the markup that was set is what it holds.
        AnswerFlushes(request);
        return;
    }
    AskForMarkup(keysReleased_);
    WaitForKeys(request, -1);
}

void THTMLEdit::AskForMarkup(int keys) {
    DHTML->page()->runJavaScript(QStringLiteral("parlanEditor.flush(%1, %2, %3)")
                                     .arg(lastRequest_)
                                     .arg(markupVersion_)
                                     .arg(keys),
                                 kScriptWorld);
}

void THTMLEdit::WaitForKeys(int request, int keysBefore) {
    const auto waiting = [this, request, generation = generation_] {
        return generation == generation_ && ready_ && !flushes_.empty() &&
               flushes_.back().request == request;
    };
    QTimer::singleShot(kKeyWaitMs, this, [this, waiting, request, keysBefore] {
        if (!waiting()) return;
        // The probe runs between the page's tasks: a page busy with the keys answers late,
        // and then tells that it has moved on.
        QPointer<THTMLEdit> self(this);
        DHTML->page()->runJavaScript(
            QStringLiteral("parlanEditor.progress()"), kScriptWorld,
            [self, waiting, request, keysBefore](const QVariant& answer) {
                if (!self || !waiting()) return;
                const QVariantMap progress = answer.toMap();
                const int keys = progress.value(QStringLiteral("keys")).toInt();
                if (progress.value(QStringLiteral("inputPending")).toBool() || keys != keysBefore)
                    self->WaitForKeys(request, keys);
                else
                    self->AskForMarkup(0);
            });
    });
}

bool THTMLEdit::AnswerFlushes(int request) {
    QPointer<THTMLEdit> self(this);
    while (!flushes_.empty() && flushes_.front().request <= request) {
        const std::function<void()> done = std::move(flushes_.front().done);
        flushes_.pop_front();
        if (done) done();
        if (!self) return false;
    }
    return true;
}

void THTMLEdit::OnDocumentLoaded(int generation, const QJsonArray& blockTags,
                                 const QJsonObject& state) {
    if (generation != generation_) return;
    ready_ = true;
    keysReleased_ = 0;
    LoadingCover->hide();
    RevealPage();
    WatchInput();
    if (blockFormats_.isEmpty()) {
        for (const auto& tag : blockTags) blockFormats_.append(BlockFormatName(tag.toString()));
        cbFontStyle->addItems(blockFormats_);
    }
    UpdateToolbar(state);
    emit DocumentComplete();
}

void THTMLEdit::RevealPage() {
    DHTML->page()->setVisible(DHTML->isVisible());
}

void THTMLEdit::OnEdited(int generation, int /*version*/) {
    if (generation != generation_) return;
    emit Edited();
}

void THTMLEdit::OnFlushed(int generation, int request, int version, const QString& markup,
                          bool fresh) {
    // An answer of a document that was replaced meanwhile: its reads were answered then.
    if (generation != generation_) return;
    if (fresh && version > markupVersion_) {
        markup_ = markup;
        markupVersion_ = version;
        emit MarkupChanged();
    }
    AnswerFlushes(request);
}

void THTMLEdit::WatchInput() {
    // The view makes the widget that takes its input with the first page.
    QWidget* input = DHTML->focusProxy();
    if (input == nullptr || input == watchedInput_) return;
    input->installEventFilter(this);
    watchedInput_ = input;
}

bool THTMLEdit::eventFilter(QObject* watched, QEvent* event) {
    if (watched != watchedInput_) return TPageEditor::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::InputMethod:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
            // While a document loads, input would go to the one being replaced and be lost.
            if (!ready_) return true;
            if (event->type() == QEvent::KeyRelease) ++keysReleased_;
            break;
        default:
            break;
    }
    return TPageEditor::eventFilter(watched, event);
}

void THTMLEdit::OnStateChanged(int generation, const QJsonObject& state) {
    if (generation != generation_ || !ready_) return;
    UpdateToolbar(state);
}

void THTMLEdit::UpdateToolbar(const QJsonObject& state) {
    // Showing the selection's state is no request to change it.
    showingState_ = true;
    btnCopy->setEnabled(state.value(QStringLiteral("copy")).toBool());
    btnCut->setEnabled(state.value(QStringLiteral("cut")).toBool());
    btnPaste->setEnabled(state.value(QStringLiteral("paste")).toBool());
    btnBold->setChecked(state.value(QStringLiteral("bold")).toBool());
    btnItalic->setChecked(state.value(QStringLiteral("italic")).toBool());
    btnUnderline->setChecked(state.value(QStringLiteral("underline")).toBool());
    btnNumList->setChecked(state.value(QStringLiteral("numbered")).toBool());
    btnBullet->setChecked(state.value(QStringLiteral("bullets")).toBool());
    if (state.value(QStringLiteral("justifyRight")).toBool())
        btnRight->setChecked(true);
    else if (state.value(QStringLiteral("justifyCenter")).toBool())
        btnCenter->setChecked(true);
    else
        btnLeft->setChecked(true);
    showingState_ = false;

    // The box names the family the text is shown in; a font that is not installed here is
    // still the selection's, and the box shows its name.
    const QString font = ShownFontFamily(state.value(QStringLiteral("fontName")).toString(),
                                         DHTML->page()->settings());
    cbFontName->setCurrentIndex(cbFontName->findText(font));
    cbFontName->setPlaceholderText(font);
    const QString size = state.value(QStringLiteral("fontSize")).toString();
    if (!size.isEmpty() && size != QLatin1String("0") && cbFontSize->findText(size) < 0)
        cbFontSize->addItem(size);
    cbFontSize->setCurrentIndex(cbFontSize->findText(size));
    if (state.value(QStringLiteral("blockFormatEnabled")).toBool())
        cbFontStyle->setCurrentIndex(cbFontStyle->findText(
            BlockFormatName(state.value(QStringLiteral("blockFormat")).toString())));
    emit ToolbarUpdated();
}

void THTMLEdit::OnFocusChanged(QWidget* old, QWidget* now) {
    // Only a move to another control of the same window leaves the editor: a dialog of its own,
    // a popup or another window getting the focus does not.
    if (old == nullptr || now == nullptr) return;
    const auto inside = [this](QWidget* widget) { return widget == this || isAncestorOf(widget); };
    if (inside(old) && !inside(now) && now->window() == window()) emit Exit();
}

}  // namespace parlan::constructor
