// The snippet aid's window: gathers a picture or a text and shows the XML item made of it.
#include "constructor/snippets/XmlForm.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QVBoxLayout>

#include "constructor/xmlsnippets/XmlSnippets.h"

namespace parlan::constructor {

namespace {

// A memo's text as the snippets expect it: its lines joined by CR LF. A line break typed
// inside a paragraph (U+2028) is a line break to the author too.
QString memoText(const QPlainTextEdit* memo) {
    // Each block of the document is one paragraph. The joined result has no CR LF after the last
    // line, so "a" and "b" as two paragraphs give "a\r\nb". An empty memo still holds one empty
    // block and so gives an empty string.
    QStringList lines;
    for (QTextBlock block = memo->document()->begin(); block.isValid(); block = block.next()) {
        lines << block.text().replace(QChar::LineSeparator, QStringLiteral("\r\n"));
    }
    return lines.join(QStringLiteral("\r\n"));
}

// The snippets are long single lines of markup: no wrapping, and a font in which the hex
// digits line up.
QPlainTextEdit* outputMemo(const QString& name, QWidget* parent) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(name);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    return memo;
}

// Labels that show markup or file names must not be read as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Puts the memo under an instruction label inside a box titled "XML code". The memo is reparented
// into the box, so the caller's layout only has to place the returned group.
QGroupBox* codeGroup(const QString& instruction, QPlainTextEdit* memo, QWidget* parent) {
    auto* group = new QGroupBox(TXMLform::tr("XML code"), parent);
    auto* layout = new QVBoxLayout(group);
    QLabel* label = plainLabel(instruction, group);
    // Makes the instruction label the buddy of the memo, tying the label to the memo it describes.
    label->setBuddy(memo);
    memo->setParent(group);
    layout->addWidget(label);
    layout->addWidget(memo, 1);
    return group;
}

}  // namespace

// Qt::Window keeps the form a separate top-level window even when it has a parent. PageControl1
// has to exist before the two build calls, because each page is created as its child.
TXMLform::TXMLform(QWidget* parent) : QWidget(parent, Qt::Window) {
    setWindowTitle(QStringLiteral("XMLform"));
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(buildImagePage(), tr("Image converter"));
    PageControl1->addTab(buildTextPage(), tr("Text converter"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1);

    // One file dialog is built here and reused by every "Load image" click. Its filters come once
    // from PictureFilters, so formats added later are not offered.
    TnTOpenPictureDialog1 = new QFileDialog(this);
    TnTOpenPictureDialog1->setObjectName(QStringLiteral("TnTOpenPictureDialog1"));
    TnTOpenPictureDialog1->setFileMode(QFileDialog::ExistingFile);
    TnTOpenPictureDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    TnTOpenPictureDialog1->setNameFilters(PictureFilters());

    resize(560, 480);
}

QWidget* TXMLform::buildImagePage() {
    auto* page = new QWidget(PageControl1);

    Memo1 = new QPlainTextEdit(page);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // The description box is fixed at four lines of the memo's own font, so it does not compete
    // with the preview and code rows for height.
    Memo1->setFixedHeight(Memo1->fontMetrics().lineSpacing() * 4);
    QLabel* description = plainLabel(tr("Description:"), page);
    description->setBuddy(Memo1);

    // Uses the same "image: %1" text that LoadImage fills in, here with an empty path, so the
    // label reads "image: " until a picture is chosen.
    ImageLabel = plainLabel(tr("image: %1").arg(QString()), page);
    ImageLabel->setObjectName(QStringLiteral("ImageLabel"));
    ImageLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);

    LoadImageButton = new QPushButton(tr("Load image"), page);
    LoadImageButton->setObjectName(QStringLiteral("LoadImageButton"));
    CreateXmlButton = new QPushButton(tr("Create XML"), page);
    CreateXmlButton->setObjectName(QStringLiteral("CreateXmlButton"));
    isflag = new QCheckBox(tr("Picture is flag"), page);
    isflag->setObjectName(QStringLiteral("isflag"));
    connect(LoadImageButton, &QPushButton::clicked, this, &TXMLform::TntBitBtn2Click);
    connect(CreateXmlButton, &QPushButton::clicked, this, &TXMLform::TntBitBtn1Click);
    connect(isflag, &QCheckBox::toggled, this, &TXMLform::isflagClick);

    // The preview keeps the picture at its own size; a large one scrolls instead of stretching
    // the window.
    previewArea_ = new QScrollArea(page);
    previewArea_->setFrameShape(QFrame::NoFrame);
    previewArea_->setWidgetResizable(false);
    previewArea_->viewport()->setAutoFillBackground(false);
    Image1 = new QLabel(previewArea_);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAccessibleName(tr("Preview"));
    previewArea_->setWidget(Image1);
    // Hidden until LoadImage reads a picture successfully.
    Image1->hide();

    Memo2 = outputMemo(QStringLiteral("Memo2"), page);
    // An empty item is shown as the starting XML, before any picture has been converted.
    Memo2->setPlainText(QStringLiteral("<item format=\"\" type=\"\" description=\"\"></item>"));
    QGroupBox* code = codeGroup(
        tr("Insert the following code under <languages><language><info><picture> element:"), Memo2,
        page);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(LoadImageButton);
    buttons->addWidget(CreateXmlButton);
    buttons->addWidget(isflag);
    buttons->addStretch(1);

    auto* layout = new QGridLayout(page);
    layout->addWidget(description, 0, 0, Qt::AlignTop);
    layout->addWidget(Memo1, 0, 1);
    layout->addWidget(ImageLabel, 1, 0, 1, 2);
    layout->addLayout(buttons, 2, 0, 1, 2);
    layout->addWidget(previewArea_, 3, 0, 1, 2);
    layout->addWidget(code, 4, 0, 1, 2);
    // The description column takes all spare width. Of the spare height, the code row gets twice
    // the share of the preview row.
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(3, 1);
    layout->setRowStretch(4, 2);
    return page;
}

QWidget* TXMLform::buildTextPage() {
    auto* page = new QWidget(PageControl1);

    auto* source = new QGroupBox(tr("Source text"), page);
    Edit1 = new QLineEdit(source);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    QLabel* header = plainLabel(tr("Header:"), source);
    header->setBuddy(Edit1);
    Memo3 = new QPlainTextEdit(source);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    Memo3->setAccessibleName(tr("Source text"));
    auto* sourceLayout = new QGridLayout(source);
    sourceLayout->addWidget(header, 0, 0);
    sourceLayout->addWidget(Edit1, 0, 1);
    sourceLayout->addWidget(Memo3, 1, 0, 1, 2);

    ConvertButton = new QPushButton(tr("Convert"), page);
    ConvertButton->setObjectName(QStringLiteral("ConvertButton"));
    connect(ConvertButton, &QPushButton::clicked, this, &TXMLform::TntBitBtn3Click);

    Memo4 = outputMemo(QStringLiteral("Memo4"), page);
    QGroupBox* code = codeGroup(
        tr("Insert the following code under <languages><language><info><extrainfo> element:"),
        Memo4, page);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(source, 1);
    layout->addWidget(ConvertButton, 0, Qt::AlignLeft);
    layout->addWidget(code, 1);
    return page;
}

// Builds one "All images" filter that joins every format, followed by one filter per format. For
// example, formats png and jpg give "All images (*.png *.jpg)", "PNG (*.png)" and "JPG (*.jpg)".
// The list depends on the image format plugins Qt finds at run time.
QStringList TXMLform::PictureFilters() {
    QStringList all;
    QStringList each;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString suffix = QString::fromLatin1(format).toLower();
        all << QStringLiteral("*.") + suffix;
        each << tr("%1 (*.%2)").arg(suffix.toUpper(), suffix);
    }
    return QStringList{tr("All images (%1)").arg(all.join(u' '))} + each;
}

void TXMLform::LoadImage(const QString& path) {
    imagePath_ = path;
    ImageLabel->setText(tr("image: %1").arg(path));
    // The extension names the format, as it does for the engine that reads the snippet; a file
    // whose content does not match its name shows no preview.
    QImageReader reader(path, FileExtension(path).mid(1).toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    // A failed load leaves no picture behind: the flag check must not measure the one before.
    picture_ = reader.read();
    // After a failed read, picture_ is a null image of size 0x0. The flag check then fails instead
    // of passing on a previous picture's size.
    if (picture_.isNull()) {
        Image1->clear();
        Image1->hide();
        return;
    }
    Image1->setPixmap(QPixmap::fromImage(picture_));
    Image1->resize(picture_.size());
    Image1->show();
}

void TXMLform::TntBitBtn2Click() {
    // The dialog is modal. Cancelling it leaves the path, the label and the preview unchanged.
    if (TnTOpenPictureDialog1->exec() != QDialog::Accepted) return;
    const QStringList files = TnTOpenPictureDialog1->selectedFiles();
    if (!files.isEmpty()) LoadImage(files.constFirst());
}

void TXMLform::TntBitBtn1Click() {
    // When FileToHex gives an empty string, Memo2 keeps its previous XML and nothing is reported.
    // This happens, for example, when no image has been loaded yet and imagePath_ is empty.
    const QString hex = FileToHex(imagePath_);
    if (hex.isEmpty()) return;
    Memo2->setPlainText(PictureSnippet(imagePath_, hex, isflag->isChecked(), memoText(Memo1)));
}

void TXMLform::isflagClick() {
    // Only checking the box is validated; unchecking it needs no test. The setChecked(false) below
    // emits toggled again and re-enters this method, which then returns here, so it does not loop.
    if (!isflag->isChecked()) return;
    if (IsFlagPicture(picture_.size(), imagePath_)) return;
    const QString message =
        tr("Flag size must not differ from 20x14 pixels.\r\nFlag must be a bitmap file (BMP)");
    // The translated text keeps CR LF, which is changed to a plain newline for the message box.
    QMessageBox box(QMessageBox::Information, tr("Information"),
                    QString(message).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                    QMessageBox::Ok, this);
    box.exec();
    isflag->setChecked(false);
}

void TXMLform::TntBitBtn3Click() {
    // Memo4 is replaced whole on each click, built from the header line and the source memo's
    // lines joined by CR LF. Editing the output by hand does not survive a new conversion.
    Memo4->setPlainText(ExtraInfoSnippet(Edit1->text(), memoText(Memo3)));
}

}  // namespace parlan::constructor
