#include "constructor/editor/HTMLEdit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFont>
#include <QFontDatabase>
#include <QIcon>
#include <QInputDialog>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <optional>
#include <stdexcept>

#include "constructor/editor/TableForm.h"
#include "constructor/project/html_constants.h"
#include "engine/common/Convert.h"
#include "gui/Files.h"

namespace parlan::constructor {

namespace detail {

void EditorBridge::documentLoaded(int generation, const QJsonArray& blockTags,
                                  const QJsonObject& state) {
    editor_->OnDocumentLoaded(generation, blockTags, state);
}

void EditorBridge::markupChanged(int generation, const QString& markup) {
    editor_->OnMarkupChanged(generation, markup);
}

void EditorBridge::stateChanged(int generation, const QJsonObject& state) {
    editor_->OnStateChanged(generation, state);
}

}  // namespace detail

namespace {

const QString kScriptName = QStringLiteral("parlan-editor");

// The page may hold links and scripts of its own; the editor shows only the documents it was
// given, so the page never navigates away from them by itself.
class EditorPage final : public QWebEnginePage {
public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType /*type*/,
                                 bool isMainFrame) override {
        return !isMainFrame || url.scheme() == QLatin1String("data");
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

// Without an icon theme a button shows its short text; the hint and the accessible name keep
// the whole one.
QAction* AddButton(QToolBar* toolbar, const QString& text, const char* icon,
                   const QString& shortText = QString()) {
    QAction* action = toolbar->addAction(QIcon::fromTheme(QLatin1String(icon)), text);
    if (!shortText.isEmpty()) action->setIconText(shortText);
    action->setToolTip(text);
    if (QWidget* button = toolbar->widgetForAction(action)) {
        button->setAccessibleName(text);
        // Pressing a button leaves the keyboard and the selection with the page.
        button->setFocusPolicy(Qt::NoFocus);
    }
    return action;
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

    DHTML = new QWebEngineView(this);
    auto* page = new EditorPage(DHTML);
    DHTML->setPage(page);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, true);
    page->settings()->setAttribute(QWebEngineSettings::JavascriptCanPaste, true);
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("editorBridge"), &bridge_);
    page->setWebChannel(channel, kScriptWorld);
    scriptSource_ = ReadResource(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                    QLatin1Char('\n') +
                    ReadResource(QStringLiteral(":/parlan/constructor/editor.js"));
    DHTML->setAccessibleName(tr("Page"));
    layout->addWidget(DHTML, 1);
    setFocusProxy(DHTML);

    CreateToolBars();
    QStringList families = QFontDatabase::families();
    families.sort(Qt::CaseInsensitive);
    cbFontName->addItems(families);

    connect(qApp, &QApplication::focusChanged, this, &THTMLEdit::OnFocusChanged);
    Clear();
}

THTMLEdit::~THTMLEdit() {
    // The page talks to the bridge until it is gone, and the bridge dies with this object.
    delete DHTML;
}

void THTMLEdit::CreateToolBars() {
    auto* layout = new QVBoxLayout(CoolBar1);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    const auto bar = [&](const QString& title) {
        auto* toolbar = new QToolBar(title, CoolBar1);
        toolbar->setAccessibleName(title);
        toolbar->setIconSize(QSize(16, 16));
        toolbar->setToolButtonStyle(Qt::ToolButtonFollowStyle);
        layout->addWidget(toolbar);
        return toolbar;
    };
    ToolBar1 = bar(tr("Standard"));
    ToolBar2 = bar(tr("Formatting"));
    ToolBar3 = bar(tr("Table"));
    ToolBar4 = bar(tr("User"));

    CreateStandardBar();
    CreateFormattingBar();
    CreateTableBar();
}

void THTMLEdit::Command(QAction* action, const QString& command) {
    connect(action, &QAction::triggered, this, [this, command] { Execute(command); });
}

void THTMLEdit::CreateStandardBar() {
    ToolButton1 = AddButton(ToolBar1, tr("Clear"), "document-new");
    ToolButton2 = AddButton(ToolBar1, tr("Load from file..."), "document-open");
    btnSave = AddButton(ToolBar1, tr("Save to file..."), "document-save");
    btnPrint = AddButton(ToolBar1, tr("Print..."), "document-print");
    btnPrint->setEnabled(false);
    ToolBar1->addSeparator();
    btnCut = AddButton(ToolBar1, tr("Cut"), "edit-cut");
    btnCopy = AddButton(ToolBar1, tr("Copy"), "edit-copy");
    btnPaste = AddButton(ToolBar1, tr("Paste"), "edit-paste");
    ToolBar1->addSeparator();
    ToolButton10 = AddButton(ToolBar1, tr("Undo"), "edit-undo");
    ToolButton11 = AddButton(ToolBar1, tr("Redo"), "edit-redo");
    ToolButton13 = AddButton(ToolBar1, tr("Find"), "edit-find");
    connect(ToolButton1, &QAction::triggered, this, &THTMLEdit::Clear);
    connect(ToolButton2, &QAction::triggered, this, &THTMLEdit::LoadClick);
    connect(btnSave, &QAction::triggered, this, &THTMLEdit::SaveClick);
    Command(btnCut, QStringLiteral("cut"));
    Command(btnCopy, QStringLiteral("copy"));
    Command(btnPaste, QStringLiteral("paste"));
    Command(ToolButton10, QStringLiteral("undo"));
    Command(ToolButton11, QStringLiteral("redo"));
    connect(ToolButton13, &QAction::triggered, this, &THTMLEdit::FindClick);
}

void THTMLEdit::CreateFormattingBar() {
    const auto box = [this](const QString& name) {
        auto* combo = new QComboBox(ToolBar2);
        combo->setAccessibleName(name);
        combo->setToolTip(name);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        ToolBar2->addWidget(combo);
        return combo;
    };
    cbFontName = box(tr("Font name"));
    cbFontName->setMinimumContentsLength(12);
    cbFontName->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    cbFontSize = box(tr("Font size"));
    for (int size = 1; size <= 7; ++size) cbFontSize->addItem(QString::number(size));
    cbFontStyle = box(tr("Paragraph style"));
    cbFontStyle->setMinimumContentsLength(10);
    cbFontStyle->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    connect(cbFontName, &QComboBox::textActivated, this, [this](const QString& name) {
        SetFontName(name);
        DHTML->setFocus(Qt::OtherFocusReason);
    });
    connect(cbFontSize, &QComboBox::textActivated, this, [this](const QString& size) {
        SetFontSize(size.toInt());
        DHTML->setFocus(Qt::OtherFocusReason);
    });
    connect(cbFontStyle, &QComboBox::textActivated, this, [this](const QString& name) {
        SetBlockFormat(name);
        DHTML->setFocus(Qt::OtherFocusReason);
    });
    ToolBar2->addSeparator();

    // The state buttons show the selection's state, and pressing one asks for that state: a
    // button that is down stays down, so pressing it again sends nothing.
    const auto state = [&](const QString& text, const char* icon, const QString& shortText,
                           auto set) {
        QAction* action = AddButton(ToolBar2, text, icon, shortText);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, [this, action, set] {
            action->setChecked(true);
            (this->*set)(true);
        });
        return action;
    };
    btnBold = state(tr("Bold"), "format-text-bold", tr("B"), &THTMLEdit::SetBold);
    btnItalic = state(tr("Italic"), "format-text-italic", tr("I"), &THTMLEdit::SetItalic);
    btnUnderline =
        state(tr("Underline"), "format-text-underline", tr("U"), &THTMLEdit::SetUnderline);
    QFont bold = btnBold->font();
    bold.setBold(true);
    btnBold->setFont(bold);
    QFont italic = btnItalic->font();
    italic.setItalic(true);
    btnItalic->setFont(italic);
    QFont underline = btnUnderline->font();
    underline.setUnderline(true);
    btnUnderline->setFont(underline);
    ToolBar2->addSeparator();
    auto* alignment = new QActionGroup(this);
    const auto align = [&](const QString& text, const char* icon, const QString& shortText,
                           int kind) {
        QAction* action = AddButton(ToolBar2, text, icon, shortText);
        action->setCheckable(true);
        alignment->addAction(action);
        connect(action, &QAction::triggered, this, [this, kind] { SetAlignment(kind); });
        return action;
    };
    btnLeft = align(tr("Left align"), "format-justify-left", tr("Left"), 0);
    btnCenter = align(tr("Justify"), "format-justify-center", tr("Centre"), 2);
    btnRight = align(tr("Right align"), "format-justify-right", tr("Right"), 1);
    btnLeft->setChecked(true);
    ToolBar2->addSeparator();
    btnNumList = AddButton(ToolBar2, tr("Numbered list"), "format-list-ordered", tr("1."));
    btnBullet = AddButton(ToolBar2, tr("Bullets"), "format-list-unordered", tr("\u2022"));
    btnNumList->setCheckable(true);
    btnBullet->setCheckable(true);
    connect(btnNumList, &QAction::triggered, this, &THTMLEdit::SetNumbering);
    connect(btnBullet, &QAction::triggered, this, &THTMLEdit::SetBullets);
    ToolButton25 = AddButton(ToolBar2, tr("Outdent"), "format-indent-less", tr("\u00ab"));
    ToolButton26 = AddButton(ToolBar2, tr("Indent"), "format-indent-more", tr("\u00bb"));
    Command(ToolButton25, QStringLiteral("outdent"));
    Command(ToolButton26, QStringLiteral("indent"));
    ToolBar2->addSeparator();
    btnColor = AddButton(ToolBar2, tr("Set color..."), "format-text-color", tr("Color..."));
    ToolButton15 = AddButton(ToolBar2, tr("Insert hyperlink..."), "insert-link", tr("Link..."));
    ToolButton16 = AddButton(ToolBar2, tr("Insert image..."), "insert-image", tr("Image..."));
    btnHR = AddButton(ToolBar2, tr("HR"), "");
    btnHR->setToolTip(tr("Insert horizontal rule"));
    if (QWidget* button = ToolBar2->widgetForAction(btnHR))
        button->setAccessibleName(tr("Insert horizontal rule"));
    connect(btnColor, &QAction::triggered, this, &THTMLEdit::ColorClick);
    connect(ToolButton15, &QAction::triggered, this, &THTMLEdit::HyperlinkClick);
    connect(ToolButton16, &QAction::triggered, this, &THTMLEdit::ImageClick);
    Command(btnHR, QStringLiteral("insertHorizontalRule"));
}

void THTMLEdit::CreateTableBar() {
    ToolButton14 = AddButton(ToolBar3, tr("Insert/edit table"), "insert-table");
    ToolButton8 = AddButton(ToolBar3, tr("Insert row"), "");
    ToolButton17 = AddButton(ToolBar3, tr("Delete rows"), "");
    ToolButton19 = AddButton(ToolBar3, tr("Insert column"), "");
    ToolButton24 = AddButton(ToolBar3, tr("Merge cells"), "");
    connect(ToolButton14, &QAction::triggered, this, &THTMLEdit::TableClick);
    Command(ToolButton8, QStringLiteral("insertRow"));
    Command(ToolButton17, QStringLiteral("deleteRows"));
    Command(ToolButton19, QStringLiteral("insertColumn"));
    Command(ToolButton24, QStringLiteral("mergeCells"));

    // Room for buttons of the author's own; none is defined, so none shows.
    for (int i = 1; i <= 4; ++i) AddButton(ToolBar4, tr("User %1").arg(i), "")->setVisible(false);
    // A band without a visible button would only be an empty strip.
    ToolBar4->setVisible(false);
}

void THTMLEdit::Load(const QString& html, const QUrl& base) {
    ready_ = false;
    markup_ = html;
    ++generation_;
    // Each document learns its number from its own copy of the script, so that what a page
    // that is being replaced still sends is told apart from what the new one sends.
    QWebEngineScriptCollection& scripts = DHTML->page()->scripts();
    for (const QWebEngineScript& old : scripts.find(kScriptName)) scripts.remove(old);
    QWebEngineScript script;
    script.setName(kScriptName);
    script.setWorldId(kScriptWorld);
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(QStringLiteral("const parlanGeneration = %1;\n").arg(generation_) +
                         scriptSource_);
    scripts.insert(script);
    DHTML->setHtml(html, base);
}

void THTMLEdit::SetDocumentHTML(const QString& html) {
    QUrl base;
    if (!fileName_.isEmpty())
        base = QUrl::fromLocalFile(QFileInfo(fileName_).absolutePath() + QLatin1Char('/'));
    else
        base = QUrl::fromLocalFile(QDir::currentPath() + QLatin1Char('/'));
    Load(html, base);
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
    Load(html, QUrl::fromLocalFile(QFileInfo(fileName_).absolutePath() + QLatin1Char('/')));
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

void THTMLEdit::LoadClick() {
    const QString path = QFileDialog::getOpenFileName(this, tr("Load from file"), QString(),
                                                      tr("Web pages (*.htm *.html)"));
    if (!path.isEmpty()) LoadFromFile(path);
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

void THTMLEdit::OnDocumentLoaded(int generation, const QJsonArray& blockTags,
                                 const QJsonObject& state) {
    if (generation != generation_) return;
    ready_ = true;
    if (blockFormats_.isEmpty()) {
        for (const auto& tag : blockTags) blockFormats_.append(BlockFormatName(tag.toString()));
        cbFontStyle->addItems(blockFormats_);
    }
    UpdateToolbar(state);
    emit DocumentComplete();
}

void THTMLEdit::OnMarkupChanged(int generation, const QString& markup) {
    if (generation != generation_) return;
    markup_ = markup;
    emit MarkupChanged();
}

void THTMLEdit::OnStateChanged(int generation, const QJsonObject& state) {
    if (generation != generation_ || !ready_) return;
    UpdateToolbar(state);
}

void THTMLEdit::UpdateToolbar(const QJsonObject& state) {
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

    // A font that is not installed here is still the selection's: the box shows its name.
    const QString font = state.value(QStringLiteral("fontName")).toString();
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
